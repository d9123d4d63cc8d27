// The network diagnostic texts: line form, cutting at the buffer, and the
// fixed texts with their blanks.
#include <gtest/gtest.h>

#include <string>

#include "net/net_text.h"

namespace {

std::string line(const char *text, const char *tag, std::size_t size = kDiagnosticBufferSize)
{
    char buffer[512];
    int length = formatDiagnosticLine(buffer, size, text, tag);
    EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
    return std::string(buffer, length);
}

TEST(DiagnosticLine, TagFirstThenTextThenLineFeedCarriageReturn)
{
    struct Case {
        const char *text, *tag, *expected;
    } cases[] = {
        {"connect() worked!", "Success!", "Success!-connect() worked!\n\r"},
        {"WinSock 2.0", "Running", "Running-WinSock 2.0\n\r"},
        {"", "", "-\n\r"},
        {"text", "", "-text\n\r"},
        {"", "tag", "tag-\n\r"},
        {nullptr, nullptr, "-\n\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(line(c.text, c.tag), c.expected) << c.expected;
}

TEST(DiagnosticLine, LongLineIsCutTo199KeepingTheLineEnd)
{
    std::string description(256, 'd');
    std::string status(128, 's');
    std::string cut = line(description.c_str(), status.c_str());
    ASSERT_EQ(cut.size(), 199u);
    EXPECT_EQ(cut.substr(197), "\n\r");
    EXPECT_EQ(cut.substr(0, 129), status + "-");
    EXPECT_EQ(cut.substr(129, 68), std::string(68, 'd'));

    // Exactly 199 characters fit whole; one more is cut in the body.
    std::string fits = line(std::string(197 - 4, 't').c_str(), "tag");
    EXPECT_EQ(fits, "tag-" + std::string(193, 't') + "\n\r");
    std::string over = line(std::string(194, 't').c_str(), "tag");
    EXPECT_EQ(over, "tag-" + std::string(193, 't') + "\n\r");
}

TEST(DiagnosticLine, TinyBuffersStayTerminated)
{
    EXPECT_EQ(line("text", "tag", 2), "t");
    EXPECT_EQ(line("text", "tag", 3), "\n\r");
    EXPECT_EQ(line("text", "tag", 4), "t\n\r");
    char untouched = 'x';
    EXPECT_EQ(formatDiagnosticLine(&untouched, 0, "text", "tag"), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(DiagnosticTexts, FixedWordingAndBlanks)
{
    char buffer[kDiagnosticBufferSize];
    formatSocketErrorText(buffer, sizeof buffer, 10061);
    EXPECT_STREQ(buffer, "10061 is the error");
    formatAddressFailureText(buffer, sizeof buffer, "UNKNOWN", 11001);
    EXPECT_STREQ(buffer, " Make sure 'UNKNOWN' is listed in your hosts file.  11001 is the error.");
    formatSelectResultTag(buffer, sizeof buffer, -1);
    EXPECT_STREQ(buffer, "-1 (0xffffffff)");
    formatSelectResultTag(buffer, sizeof buffer, 10038);
    EXPECT_STREQ(buffer, "10038 (0x2736)");
}

} // namespace
