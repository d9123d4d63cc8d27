// The text by which a device error mask is shown on a window's screen.
#pragma once

#include "frame/win32_types.h"

#include <cstddef>

// Formats mask as "<CE-n>" into text when it is to be shown (a non-zero
// mask and displayErrors set). Returns the length stored, 0 when nothing
// is to be shown (text is then empty).
int formatCommErrors(char *text, std::size_t size, DWORD mask, BOOL displayErrors);
