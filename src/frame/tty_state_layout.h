/*
 * The layout of TtyState as include/zotta.h documents it, one table for
 * the library and for the hosts' layout test: field, offset in the 32-bit
 * build, offset in the 64-bit build. Plain C, so that C hosts and every
 * compiler a host may use can check it.
 */
#ifndef ZOTTA_TTY_STATE_LAYOUT_H
#define ZOTTA_TTY_STATE_LAYOUT_H

#include <stddef.h>

#define ZOTTA_TTY_STATE_FIELDS(FIELD)                                                              \
    FIELD(commHandle, 0, 0)                                                                        \
    FIELD(port, 4, 8)                                                                              \
    FIELD(screen, 5, 9)                                                                            \
    FIELD(connected, 808, 812)                                                                     \
    FIELD(localEcho, 812, 816)                                                                     \
    FIELD(newLine, 816, 820)                                                                       \
    FIELD(autoWrap, 820, 824)                                                                      \
    FIELD(displayErrors, 824, 828)                                                                 \
    FIELD(byteSize, 828, 832)                                                                      \
    FIELD(flowControl, 829, 833)                                                                   \
    FIELD(parity, 830, 834)                                                                        \
    FIELD(stopBits, 831, 835)                                                                      \
    FIELD(baudRate, 832, 836)                                                                      \
    FIELD(caretVisible, 836, 840)                                                                  \
    FIELD(font, 840, 848)                                                                          \
    FIELD(logFont, 844, 856)                                                                       \
    FIELD(textColor, 904, 916)                                                                     \
    FIELD(clientWidth, 908, 920)                                                                   \
    FIELD(clientHeight, 912, 924)                                                                  \
    FIELD(maxScrollX, 916, 928)                                                                    \
    FIELD(maxScrollY, 920, 932)                                                                    \
    FIELD(scrollX, 924, 936)                                                                       \
    FIELD(scrollY, 928, 940)                                                                       \
    FIELD(column, 932, 944)                                                                        \
    FIELD(row, 936, 948)                                                                           \
    FIELD(charWidth, 940, 952)                                                                     \
    FIELD(lineHeight, 944, 956)                                                                    \
    FIELD(writeOverlapped, 948, 960)                                                               \
    FIELD(readOverlapped, 968, 992)                                                                \
    FIELD(networkMode, 988, 1024)                                                                  \
    FIELD(winsockData, 992, 1032)                                                                  \
    FIELD(hostName, 1392, 1440)                                                                    \
    FIELD(socket, 1432, 1480)                                                                      \
    FIELD(tcpPort, 1436, 1488)                                                                     \
    FIELD(listening, 1440, 1492)

#ifdef _WIN64
#define ZOTTA_TTY_STATE_OFFSET(offset32, offset64) (offset64)
#define ZOTTA_TTY_STATE_SIZE 1496
#else
#define ZOTTA_TTY_STATE_OFFSET(offset32, offset64) (offset32)
#define ZOTTA_TTY_STATE_SIZE 1444
#endif

#ifdef __cplusplus
#define ZOTTA_LAYOUT_ASSERT(condition, text) static_assert(condition, text)
#else
#define ZOTTA_LAYOUT_ASSERT(condition, text) _Static_assert(condition, text)
#endif

#define ZOTTA_CHECK_FIELD(field, offset32, offset64)                                               \
    ZOTTA_LAYOUT_ASSERT(offsetof(TtyState, field) == ZOTTA_TTY_STATE_OFFSET(offset32, offset64),   \
                        "TtyState." #field " is not at its documented offset");

/* Every offset and the size, as compile-time checks at file scope. */
#define ZOTTA_CHECK_TTY_STATE_LAYOUT                                                               \
    ZOTTA_TTY_STATE_FIELDS(ZOTTA_CHECK_FIELD)                                                      \
    ZOTTA_LAYOUT_ASSERT(sizeof(TtyState) == ZOTTA_TTY_STATE_SIZE,                                  \
                        "TtyState is not of its documented size");

#endif
