// The rules of device names that a host sets and of the list of serial
// ports present, kept free of Win32 so that tests can check them without a
// port or a registry.
#pragma once

#include <cstddef>

#include "telnet_codec.h"

// The longest device name a window takes, in characters ("\\.\" included).
constexpr std::size_t kDeviceNameMax = 63;
// Room for such a name with its NUL.
constexpr std::size_t kDeviceNameTextSize = kDeviceNameMax + 1;
// Room for the path such a name opens as, with the prefix it may get.
constexpr std::size_t kDevicePathSize = kDeviceNameTextSize + 4;

// True for a device name with or without the "\\.\" prefix ("COM7",
// "CNCA0", "COM0", "COM300", "\\.\COM17"): at least one character after
// the prefix and none that would make it a path, a wildcard or a name the
// system cuts (a separator, colon, blank or control character), at most
// kDeviceNameMax characters in all. Every name of the serial-device map
// that passes is listed, and so every listed name can be set. True too for
// a device server's port (parseRemoteName).
bool isDeviceName(const char *name);

// Room for a device server's host name with its NUL.
constexpr std::size_t kRemoteHostTextSize = kDeviceNameTextSize;

// A serial port behind a device server: "socket://HOST:PORT" (raw TCP),
// "telnet://HOST:PORT" or "rfc2217://HOST:PORT", the scheme in any case;
// HOST of letters, digits, '.', '-' and '_' (a name or a dotted IPv4
// address), PORT 1 to 65535 without a leading zero. Fills kind, host (of
// size bytes) and port; false for every other name.
bool parseRemoteName(const char *name, RemoteKind *kind, char *host, std::size_t size,
                     unsigned *port);

// The name handed to the system for a device name that passed isDeviceName
// and is no device server's port: a name without the "\\.\" prefix gets
// it (COM10 and above, and names other than COMn, open only so), a name
// with it is used as it stands. Returns the length stored.
int devicePathOf(char *path, std::size_t size, const char *name);

// Natural order of port names: runs of digits compare by their value
// ("COM2" before "COM10"), other characters without regard to case; names
// equal so far compare as text without regard to case, then byte by byte.
// Below 0, 0 or above 0 as strcmp.
int comparePortNames(const char *a, const char *b);

// Sorts names in natural order and drops names that equal another without
// regard to case; returns the count kept, at the front of names.
int sortPortNames(const char **names, int count);

// Writes the names, each with its NUL, and one more NUL after the last,
// into buffer of size bytes. Only whole names are written, in order: the
// first that does not fit with the closing NUL ends the list. A buffer of
// size 0 (or none) gets nothing. Returns the count of names written.
int packPortList(char *buffer, int size, const char *const *names, int count);
