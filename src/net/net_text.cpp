#include "net/net_text.h"

#include "frame/format.h"

#include <cstring>

int formatDiagnosticLine(char *buffer, std::size_t size, const char *text, const char *tag)
{
    static const char lineEnd[] = "\n\r";
    const std::size_t endLength = sizeof lineEnd - 1;
    if (!text)
        text = "";
    if (!tag)
        tag = "";
    if (size <= endLength)
        return formatText(buffer, size, "%s-%s\n\r", tag, text);
    // The body gets what the line end leaves; formatText cuts it there.
    int length = formatText(buffer, size - endLength, "%s-%s", tag, text);
    std::memcpy(buffer + length, lineEnd, sizeof lineEnd);
    return length + static_cast<int>(endLength);
}

int formatSocketErrorText(char *buffer, std::size_t size, int code)
{
    return formatText(buffer, size, "%d is the error", code);
}

int formatAddressFailureText(char *buffer, std::size_t size, const char *hostName, int code)
{
    return formatText(buffer, size,
                      " Make sure '%s' is listed in your hosts file.  %d is the error.",
                      hostName ? hostName : "", code);
}

int formatSelectResultTag(char *buffer, std::size_t size, int result)
{
    return formatText(buffer, size, "%d (0x%x)", result, static_cast<unsigned>(result));
}
