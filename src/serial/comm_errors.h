// The text by which a device error mask is shown on a window's screen, and
// the errors by which a device is known to be gone, with their line.
#pragma once

#include "frame/win32_types.h"

#include <cstddef>

// Formats mask as "<CE-n>" into text when it is to be shown (a non-zero
// mask and displayErrors set). Returns the length stored, 0 when nothing
// is to be shown (text is then empty).
int formatCommErrors(char *text, std::size_t size, DWORD mask, BOOL displayErrors);

// True for the errors by which Windows reports that the device behind an
// open handle is gone (a USB adapter unplugged, a virtual port removed).
bool deviceGone(DWORD error);

// True for the errors with which a request ends that the device itself
// ended, which shows that it still answers: cancelled or purged, or given
// up at its time-out (what Wine reports for a write held by flow control).
bool endedByDevice(DWORD error);

// The diagnostic line's parts for a device found gone: the tag "<device>
// lost" and the text "<error> is the error".
void formatDeviceLost(char *tag, std::size_t tagSize, char *text, std::size_t textSize,
                      const char *device, DWORD error);
