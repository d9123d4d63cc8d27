// Bounded text formatting: every formatted text of the library goes through
// here, so no text can run past its buffer.
#pragma once

#include <cstddef>

// printf-style formatting into buffer of size bytes. The text is cut to
// size - 1 characters and always NUL-terminated (nothing is written when
// size is 0). Returns the length of the text stored.
int formatText(char *buffer, std::size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
