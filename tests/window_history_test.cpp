// The history of what scrolled off the top and the window's text as a
// host reads it with ttyGetScreenText: rows kept after thousands of lines,
// the size, wrapped rows, a small buffer, bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct HistoryWindow : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        zt::setLocalEcho(window, true);
    }
    void TearDown() override { DestroyWindow(window); }
    void show(const std::string &text) { zt::showText(window, text); }
    std::string text(int firstRow, int size = 1 << 20)
    {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
        int length = ttyGetScreenText(window, firstRow, buffer.data(), size);
        std::string result(buffer.data());
        EXPECT_EQ(static_cast<size_t>(length), result.size());
        EXPECT_EQ('#', buffer[static_cast<size_t>(size)]) << "written past the buffer";
        return result;
    }
};

using zt::numberedLines;

// The text of lines first..last as ttyGetScreenText gives them, each
// followed by its break (the cursor's empty last row ends the screen).
std::string expectedLines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(HistoryWindow, KeepsTheLast2000RowsAfter5000Lines)
{
    show(numberedLines(0, 4999));
    // Lines 4981..4999 on rows 0..18, the cursor on row 19; 4981 rows left
    // the top, of which the newest 2000 are kept.
    EXPECT_EQ(expectedLines(4981, 4999), text(0));
    EXPECT_EQ(expectedLines(4980, 4999), text(-1));
    EXPECT_EQ(expectedLines(2981, 4999), text(-2000));
    EXPECT_EQ(expectedLines(2981, 4999), text(-100000)) << "older rows than are kept";
    EXPECT_EQ("", text(19));
    EXPECT_EQ("line 4999\r\n", text(18));
}

TEST_F(HistoryWindow, SizeIsSetWithinItsRange)
{
    show(numberedLines(0, 99));
    ASSERT_EQ(1, ttySetHistorySize(window, 10));
    EXPECT_EQ(expectedLines(71, 99), text(-100));
    ASSERT_EQ(1, ttySetHistorySize(window, 0));
    show(numberedLines(100, 101));
    EXPECT_EQ(expectedLines(83, 101), text(-100)) << "a history of 0 keeps nothing";
    EXPECT_EQ(0, ttySetHistorySize(window, -1));
    EXPECT_EQ(0, ttySetHistorySize(window, 100001));
    ASSERT_EQ(1, ttySetHistorySize(window, 100000));
    show(numberedLines(102, 103));
    EXPECT_EQ(expectedLines(83, 103), text(-100));
}

std::string breaks(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\r\n";
    return text;
}

TEST_F(HistoryWindow, WrappedRowsJoinAndTrailingBlanksGo)
{
    // 50 cells wrap into a second row (and an empty one: new-line is on).
    const std::string longLine(50, 'w');
    show("short   \r" + longLine + "\r");
    // Rows: "short", 40 cells that wrapped, the empty row of the wrap, 10
    // cells, then 16 empty rows, each but the last with its break.
    EXPECT_EQ("short\r\n" + longLine + breaks(16), text(0));
    // Wrapped rows keep joining once they scrolled into the history.
    show(numberedLines(0, 19));
    EXPECT_EQ("short\r\n" + longLine + "\r\n" + expectedLines(0, 19), text(-30));
    // Without auto-wrap nothing joins: the last column is written over.
    {
        zt::LockedRecord record(window);
        record->autoWrap = 0;
    }
    zt::clearScreen(window);
    show(longLine + "\r");
    EXPECT_EQ(std::string(ZOTTA_COLUMNS, 'w') + breaks(19), text(0));
}

TEST_F(HistoryWindow, SmallBufferGetsWholeRowsAndBadArgumentsFail)
{
    show("first\rsecond\r");
    EXPECT_EQ("first\r\nsecond", text(0, 14));
    EXPECT_EQ("first", text(0, 12));
    EXPECT_EQ("", text(0, 5));
    char buffer[16] = "untouched";
    EXPECT_EQ(0, ttyGetScreenText(window, 0, nullptr, 16));
    EXPECT_EQ(0, ttyGetScreenText(window, 0, buffer, 0));
    EXPECT_EQ(0, ttyGetScreenText(window, 0, buffer, -5));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(0, ttyGetScreenText(window, ZOTTA_ROWS, buffer, sizeof buffer));
}

} // namespace
