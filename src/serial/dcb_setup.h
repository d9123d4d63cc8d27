// The line settings of a window as the device sees them: the device name
// chosen by the port number, the device control block built from the
// record's fields, and the device's time-outs. Plain functions, so tests can
// check them without a port.
#pragma once

#include <windows.h>

#include <cstddef>

// Writes the device name for port into name: comText followed by the port
// number for 0..4, "\\.\TELNET" for 5..255. Returns the length stored.
int buildDeviceName(char *name, std::size_t size, const char *comText, BYTE port);

// Gives every field of block a value: the fields the line settings decide
// from them, every other field a fixed neutral value, whatever block held
// (it is read back from the device, which keeps a former user's settings).
void applyLineSettings(DCB *block, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits,
                       BYTE flowControl);

// The device's time-outs for a line at baudRate: reads return at once;
// a write gives up after 5000 ms plus a whole number of milliseconds per
// byte that covers a byte's line time (12 bits) at that rate.
void lineTimeouts(COMMTIMEOUTS *timeouts, DWORD baudRate);

// How long a write of length bytes may take under timeouts before the
// device gives it up, in ms; INFINITE when the device sets no limit.
DWORD writeTimeLimit(const COMMTIMEOUTS &timeouts, DWORD length);
