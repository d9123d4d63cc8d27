// Diagnostic lines shared by the client and the server.
#pragma once

#include "frame/internal.h"

// "<tag>-<code> is the error" for a failed socket call.
void socketErrorDiagnostic(HWND window, const char *tag, int code);
// The line for a notification registration that failed with result.
void selectFailureDiagnostic(HWND window, int result);
