// The text form of the session log, without a window or a file: where lines
// end, what each starts with, what is dropped, and how writes that split a
// line or change direction join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/log_text.h"

namespace {

void collect(void *context, const char *text, std::size_t length)
{
    static_cast<std::string *>(context)->append(text, length);
}

struct Write {
    const char *bytes;
    bool sent;
};

std::string logOf(const std::vector<Write> &writes)
{
    LogTextState state;
    std::string out;
    for (const Write &w : writes) {
        std::string bytes = w.bytes;
        logTextAppend(state, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                      w.sent, "T ", collect, &out);
    }
    return out;
}

TEST(LogText, LinesAndDirections)
{
    struct Case {
        const char *what;
        std::vector<Write> writes;
        const char *expected;
    };
    const Case cases[] = {
        {"one line", {{"abc\r\n", false}}, "T abc\r\n"},
        {"LF and lone CR end lines too", {{"a\nb\rc\r\n", false}}, "T a\r\nT b\r\nT c\r\n"},
        {"an open line stays open", {{"ab", false}, {"c\r\nd", false}}, "T abc\r\nT d"},
        {"CR LF split across writes", {{"a\r", false}, {"\nb", false}}, "T a\r\nT b"},
        {"empty lines get their stamp", {{"\r\n\n", false}}, "T \r\nT \r\n"},
        {"controls dropped, tab and escape kept", {{"a\x07\t\x1b[m\x08z", false}}, "T a\t\x1b[mz"},
        {"a sent line is marked", {{"ls\r", true}}, "T > ls\r\n"},
        {"a change of direction ends the line",
         {{"prompt> ", false}, {"x", true}, {"y\r\n", false}},
         "T prompt> \r\nT > x\r\nT y\r\n"},
        {"the echo's LF after a sent CR is a line of its own",
         {{"ls\r", true}, {"\n", false}},
         "T > ls\r\nT \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::string(c.expected), logOf(c.writes));
    }
}

TEST(LogText, NulIsDroppedAndLongWritesComeWhole)
{
    LogTextState state;
    std::string out;
    const unsigned char withNul[] = {'a', 0, 'b'};
    logTextAppend(state, withNul, sizeof withNul, false, "T ", collect, &out);
    EXPECT_EQ("T ab", out);

    // More than the formatter's buffer in one write; the open line goes on.
    std::string lines;
    std::string expected = "T abline\r\n";
    for (int i = 0; i < 3000; ++i) {
        lines += "line\n";
        if (i > 0)
            expected += "T line\r\n";
    }
    out.clear();
    logTextAppend(state, reinterpret_cast<const unsigned char *>(lines.data()), lines.size(), false,
                  "T ", collect, &out);
    EXPECT_EQ(expected.substr(4), out);
}

TEST(LogText, StampForm)
{
    char stamp[kLogStampSize];
    EXPECT_EQ(24, logTimeStamp(stamp, sizeof stamp, 2027, 1, 2, 3, 4, 5, 6));
    EXPECT_STREQ("2027-01-02 03:04:05.006 ", stamp);
}

} // namespace
