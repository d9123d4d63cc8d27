// The text form of a session log, free of the window system: lines of what
// came and went, each starting with the time it began.
#pragma once

#include <cstddef>

// Room for a stamp as logTimeStamp forms it, NUL included.
constexpr std::size_t kLogStampSize = 32;

// "2027-01-02 03:45:12.345 ": the stamp that starts a line of the log.
int logTimeStamp(char *buffer, std::size_t size, int year, int month, int day, int hour, int minute,
                 int second, int millisecond);

// Where a text log stands between writes: mid-line or at a line's start, a
// carriage return that a line feed may still join, and whose bytes the
// line holds.
struct LogTextState {
    bool midLine = false;
    bool afterCarriageReturn = false;
    bool lineSent = false;
};

// Turns length bytes that went one way (sent: the window sent them) into
// log text, handed to emit in pieces. A line ends at CR LF, LF or a lone CR
// and is written with CR LF; the next byte starts a new line with stamp,
// and a sent line has "> " after its stamp. A change of direction ends
// the line it interrupts. Other control bytes than tab and escape are
// dropped: the text stays readable, the raw log keeps everything.
void logTextAppend(LogTextState &state, const unsigned char *bytes, std::size_t length, bool sent,
                   const char *stamp,
                   void (*emit)(void *context, const char *text, std::size_t length),
                   void *context);
