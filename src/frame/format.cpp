#include "format.h"

#include <cstdarg>
#include <cstdio>

// The one printf-style formatter: its format attribute has the compiler
// check every call's arguments against its format.
int formatText(char *buffer, std::size_t size, const char *format, ...) // NOLINT(cert-dcl50-cpp)
{
    if (!buffer || size == 0)
        return 0;
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (wanted < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(wanted) < size ? wanted : static_cast<int>(size - 1);
}
