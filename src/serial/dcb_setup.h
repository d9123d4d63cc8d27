// The line settings of a window as the device sees them: the device name
// chosen by the port number and the device control block built from the
// record's fields. Plain functions, so tests can check them without a port.
#pragma once

#include <windows.h>

#include <cstddef>

// Writes the device name for port into name: comText followed by the port
// number for 0..4, "\\.\TELNET" for 5..255. Returns the length stored.
int buildDeviceName(char *name, std::size_t size, const char *comText, BYTE port);

// Changes the fields of block (as read back from the device) that the line
// settings decide; every other field keeps what the device reported.
void applyLineSettings(DCB *block, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits,
                       BYTE flowControl);
