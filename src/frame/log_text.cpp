#include "log_text.h"

#include "format.h"

#include <cstring>

namespace {

const unsigned char kTab = 9;
const unsigned char kLineFeed = 10;
const unsigned char kCarriageReturn = 13;
const unsigned char kEscape = 27;
const char kLineEnd[] = "\r\n";
const char kSentMark[] = "> ";

// Gathers the text of one call so that emit is called once per buffer.
struct Output {
    void (*emit)(void *, const char *, std::size_t);
    void *context;
    char text[4096];
    std::size_t used = 0;

    void put(const char *bytes, std::size_t length)
    {
        while (length > 0) {
            if (used == sizeof text)
                flush();
            std::size_t room = sizeof text - used;
            std::size_t part = length < room ? length : room;
            std::memcpy(text + used, bytes, part);
            used += part;
            bytes += part;
            length -= part;
        }
    }
    void flush()
    {
        if (used > 0)
            emit(context, text, used);
        used = 0;
    }
};

} // namespace

int logTimeStamp(char *buffer, std::size_t size, int year, int month, int day, int hour, int minute,
                 int second, int millisecond)
{
    return formatText(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", year, month, day, hour,
                      minute, second, millisecond);
}

void logTextAppend(LogTextState &state, const unsigned char *bytes, std::size_t length, bool sent,
                   const char *stamp, void (*emit)(void *, const char *, std::size_t),
                   void *context)
{
    Output out{emit, context, {}};
    const std::size_t stampLength = std::strlen(stamp);
    auto endLine = [&] {
        out.put(kLineEnd, 2);
        state.midLine = false;
    };
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = bytes[i];
        bool joinsReturn = state.afterCarriageReturn && byte == kLineFeed && state.lineSent == sent;
        state.afterCarriageReturn = false;
        if (joinsReturn)
            continue;
        if (state.midLine && state.lineSent != sent)
            endLine();
        if (byte == kCarriageReturn || byte == kLineFeed) {
            // An empty line is a line too: it gets its stamp.
            if (!state.midLine) {
                out.put(stamp, stampLength);
                if (sent)
                    out.put(kSentMark, 2);
            }
            endLine();
            state.lineSent = sent;
            state.afterCarriageReturn = byte == kCarriageReturn;
            continue;
        }
        if (byte < 0x20 && byte != kTab && byte != kEscape)
            continue;
        if (!state.midLine) {
            out.put(stamp, stampLength);
            if (sent)
                out.put(kSentMark, 2);
            state.midLine = true;
            state.lineSent = sent;
        }
        out.put(reinterpret_cast<const char *>(&byte), 1);
    }
    out.flush();
}
