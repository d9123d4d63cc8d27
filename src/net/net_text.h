// The texts of the network diagnostics, kept free of Win32 so that tests
// can check them without a window or a socket.
//
// A diagnostic line is the tag, a hyphen, the text and then "\n\r". It is
// formed in a buffer of kDiagnosticBufferSize bytes, so it holds at most 199
// characters. A line that would be longer (only the socket library's
// start-up line can be, when its status and description texts are long) is
// shortened by cutting the tag-hyphen-text part to 197 characters and
// keeping the line end, so the next line still starts on a fresh row.
#pragma once

#include <cstddef>

constexpr std::size_t kDiagnosticBufferSize = 200;

// Forms the diagnostic line into buffer (size bytes) and returns its length
// without the NUL. Null texts count as empty. Buffers too small for the line
// end (size < 3) get as much of the plain line as fits.
int formatDiagnosticLine(char *buffer, std::size_t size, const char *text, const char *tag);

// "%d is the error": the text for a failed socket call.
int formatSocketErrorText(char *buffer, std::size_t size, int code);

// The text for a host name that could not be looked up or read.
int formatAddressFailureText(char *buffer, std::size_t size, const char *hostName, int code);

// "%d (0x%x)": the tag for a failed notification registration.
int formatSelectResultTag(char *buffer, std::size_t size, int result);
