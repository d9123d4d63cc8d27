/*
 * zottaterm_options.h - the sample host's command line, read without any
 * window so that a test can check every accepted and refused form.
 */
#ifndef ZOTTATERM_OPTIONS_H
#define ZOTTATERM_OPTIONS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the first terminal does once it is open. */
enum ZtOpenKind {
    ZT_OPEN_NONE = 0,   /* an unconnected serial terminal on COM1 */
    ZT_OPEN_SERIAL,     /* --com N or --port NAME [--baud B] */
    ZT_OPEN_CONNECT,    /* --connect HOST:PORT */
    ZT_OPEN_LISTEN      /* --listen [ADDRESS:]PORT */
};

/* Longest host name a TTY window keeps (its hostName field holds 40 bytes). */
#define ZT_HOST_MAX 39
#define ZT_TYPE_MAX 200
/* Longest serial device name a TTY window takes ("\\.\" included). */
#define ZT_DEVICE_MAX 63
/* Longest dotted IPv4 address, "255.255.255.255". */
#define ZT_ADDRESS_MAX 15

typedef struct ZtOptions {
    int openKind;               /* ZtOpenKind */
    int comPort;                /* 1..255; 5 and above open "\\.\TELNET" */
    char device[ZT_DEVICE_MAX + 1]; /* --port: "COM17", "\\.\COM17"; "" by comPort */
    unsigned long baudRate;
    char host[ZT_HOST_MAX + 1];
    unsigned short tcpPort;
    char listenAddress[ZT_ADDRESS_MAX + 1]; /* --listen ADDRESS:PORT; "" every interface */
    int topLevel;               /* --window: a top-level TTY window, not an MDI child */
    int teletype;               /* --teletype: terminals keep the teletype's rules, not ANSI */
    char typeText[ZT_TYPE_MAX + 1]; /* --type: typed once the terminal is open */
    int hasTypeText;
    unsigned pollMs;            /* --poll: period of the polling timer */
    int hasGeometry;            /* --geometry WxH+X+Y of the frame */
    int width, height, x, y;
} ZtOptions;

/* Results of ztParseOptions. */
#define ZT_PARSE_OK 0
#define ZT_PARSE_HELP 1
#define ZT_PARSE_ERROR (-1)

/* Reads argv[1..argc-1] into options (defaults first). On ZT_PARSE_ERROR,
   error holds one line saying which argument is wrong and why. */
int ztParseOptions(int argc, char **argv, ZtOptions *options, char *error, size_t errorSize);

/* Size of an error buffer that holds, uncut, any message ztParseOptions can
   write for these arguments (the messages quote one argument in full). */
size_t ztErrorSize(int argc, char **argv);

/* The usage text shown for --help and after an error. */
const char *ztUsageText(void);

#ifdef __cplusplus
}
#endif

#endif /* ZOTTATERM_OPTIONS_H */
