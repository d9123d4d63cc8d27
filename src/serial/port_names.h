// The rules of device names that a host sets and of the list of serial
// ports present, kept free of Win32 so that tests can check them without a
// port or a registry.
#pragma once

#include <cstddef>

// The longest device name a window takes, in characters ("\\.\" included).
constexpr std::size_t kDeviceNameMax = 63;
// Room for such a name with its NUL.
constexpr std::size_t kDeviceNameTextSize = kDeviceNameMax + 1;
// The highest port number a COM name may carry.
constexpr unsigned kHighestComNumber = 256;

// True for "COMn" (any case; n from 1 to 256, no leading zero) and for
// "\\.\" followed by a device name (no path separator, colon, wildcard or
// blank in it), at most kDeviceNameMax characters in all.
bool isDeviceName(const char *name);

// The name handed to the system for a name that passed isDeviceName: a COM
// name gets the "\\.\" prefix whatever its number (COM10 and above open
// only so), any other name is used as it stands. Returns the length stored.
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
