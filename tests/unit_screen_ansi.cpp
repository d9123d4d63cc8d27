// The ANSI rules of the screen, without a window: input bytes against the
// cells, attributes, cursor, replies and reports they give. The rules come
// from the VT100 user guide's chapter 3 and xterm's "Control Sequences";
// a case names its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/ansi_screen.h"
#include "screen/cell_colours.h"

namespace {

using namespace ansi_colour;
using namespace ansi_flag;

// A terminal on a screen of its own (a block of exactly 800 cells, so that
// the sanitizers see a byte outside) and a sink that records everything.
struct Terminal {
    std::vector<char> cellBlock = std::vector<char>(kScreenCells, ' ');
    char *cells = cellBlock.data();
    int column = 0;
    int row = 0;
    std::unique_ptr<AnsiTerminal> state{new AnsiTerminal{}};
    std::string replies;
    int bells = 0;
    int scrolls = 0;
    std::vector<std::string> scrolledOff;
    std::vector<bool> scrolledOffWrapped;
    std::vector<CellAttributes> scrolledOffFirst;
    std::vector<int> changedRows; // rows of cell reports, in order
    bool caretReported = false;
    int caretColumn = -1;
    int caretRow = -1;

    explicit Terminal(bool autoWrap = true)
    {
        // A code page with a few line characters and a degree sign, as
        // code page 437 has them.
        state->codePage.high[0xC4 - 0x80] = 0x2500;
        state->codePage.high[0xB3 - 0x80] = 0x2502;
        state->codePage.high[0xDA - 0x80] = 0x250C;
        state->codePage.high[0xD9 - 0x80] = 0x2518;
        state->codePage.high[0xCD - 0x80] = 0x2550;
        state->codePage.high[0xF8 - 0x80] = 0x00B0;
        state->codePage.high[0x82 - 0x80] = 0x00E9;
        ansiReset(*state, autoWrap);
    }

    static Terminal &of(void *context) { return *static_cast<Terminal *>(context); }
    static void onCells(void *context, int r, int, int) { of(context).changedRows.push_back(r); }
    static void onScroll(void *context) { ++of(context).scrolls; }
    static void onCaret(void *context, int c, int r)
    {
        Terminal &t = of(context);
        t.caretReported = true;
        t.caretColumn = c;
        t.caretRow = r;
    }
    static void onScrolledOff(void *context, const char *rowCells, const CellAttributes *attributes,
                              bool wrapped)
    {
        Terminal &t = of(context);
        t.scrolledOff.emplace_back(rowCells, kScreenColumns);
        t.scrolledOffWrapped.push_back(wrapped);
        t.scrolledOffFirst.push_back(attributes[0]);
    }
    static void onReply(void *context, const char *bytes, int length)
    {
        of(context).replies.append(bytes, static_cast<std::size_t>(length));
    }
    static void onBell(void *context) { ++of(context).bells; }

    void write(const std::string &bytes)
    {
        AnsiSink sink{{this, onCells, onScroll, onCaret, onScrolledOff, nullptr}, onReply, onBell};
        // Each write gets its bytes in a block of exactly their length.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        ansiWrite(*state, {cells, &column, &row}, copy.get(), static_cast<int>(bytes.size()), sink);
    }
    std::string rowText(int r) const
    {
        std::string text(cells + r * kScreenColumns, kScreenColumns);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    const CellAttributes &at(int c, int r) const { return state->attributes[r * kScreenColumns + c]; }
};

std::string fill(int count, char first = 'a')
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(first + i % 26);
    return text;
}

// ---- Cells and cursor ----

struct RowCase {
    const char *name;
    std::string input;
    std::vector<std::pair<int, std::string>> rows; // row: its text, trailing blanks cut
    int column;
    int row;
};

class AnsiRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(AnsiRows, GiveTheirCellsAndCursor)
{
    const RowCase &c = GetParam();
    Terminal t;
    t.write(c.input);
    for (const auto &expected : c.rows)
        EXPECT_EQ(t.rowText(expected.first), expected.second) << "row " << expected.first;
    EXPECT_EQ(t.column, c.column);
    EXPECT_EQ(t.row, c.row);
}

const std::string kForty = fill(40);

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiRows,
    ::testing::Values(
        RowCase{"PlainText", "hello", {{0, "hello"}}, 5, 0},
        // CR only returns, LF only feeds, whatever New Line says.
        RowCase{"CrReturnsLfFeeds", "ab\rc\nd", {{0, "cb"}, {1, " d"}}, 2, 1},
        RowCase{"VtAndFfFeedToo", "a\vb\fc", {{1, " b"}, {2, "  c"}}, 3, 2},
        RowCase{"NulAndDelIgnored", std::string("a\0b\x7f" "c", 5), {{0, "abc"}}, 3, 0},
        RowCase{"BackspaceStopsAtTheEdge", "\b\bab\bc", {{0, "ac"}}, 2, 0},
        RowCase{"CsiSequenceLeavesNoTrace", "\x1b[1;31mRED\x1b[0m", {{0, "RED"}}, 3, 0},
        RowCase{"UnknownCsiSwallowed", "a\x1b[?2004hb\x1b[>4;1mc", {{0, "abc"}}, 3, 0},
        RowCase{"ColonParametersSwallowed", "a\x1b[38:2:1:2:3mb", {{0, "ab"}}, 2, 0},
        RowCase{"OscEndedByBel", "\x1b]0;title\x07ok", {{0, "ok"}}, 2, 0},
        RowCase{"OscEndedBySt", "\x1b]2;t\x1b\\ok", {{0, "ok"}}, 2, 0},
        RowCase{"DcsSwallowedWhole", "\x1bP1;2|secret\x1b\\ok", {{0, "ok"}}, 2, 0},
        RowCase{"ApcPmSosSwallowed", "\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\ok", {{0, "ok"}}, 2, 0},
        // CAN and SUB abort a sequence: its rest is text.
        RowCase{"CanAborts", "\x1b[1\x18" "2m", {{0, "2m"}}, 2, 0},
        RowCase{"SubAborts", "\x1b[3\x1a" "4A", {{0, "4A"}}, 2, 0},
        RowCase{"EscRestartsASequence", "\x1b[1\x1b[2Cx", {{0, "  x"}}, 3, 0},
        // C0 controls act inside a sequence (the parser's "execute").
        RowCase{"ControlInsideCsi", "ab\x1b[\r2Cx", {{0, "abx"}}, 3, 0},
        RowCase{"ManyParametersBounded",
                "\x1b[" + std::string(300, ';') + "1;2;99999999999999Hx", {{0, "x"}}, 1, 0},
        RowCase{"HugeCountClamped", "\x1b[99999999999Cx\x1b[99999999B", {{0, std::string(39, ' ') + "x"}},
                39, 19},
        RowCase{"CupClampedToTheScreen", "\x1b[50;70Hx", {{19, std::string(39, ' ') + "x"}}, 39, 19},
        RowCase{"CupAndHvp", "\x1b[3;5Ha\x1b[2;2fb", {{2, "    a"}, {1, " b"}}, 2, 1},
        RowCase{"RelativeMoves", "\x1b[5;5H\x1b[2A\x1b[3D\x1b[B\x1b[4Cx", {{3, "     x"}}, 6, 3},
        RowCase{"CnlCplChaHpaVpa", "\x1b[3E\x1b[10Ga\x1b[F\x1b[5`b\x1b[7dc",
                {{3, "         a"}, {2, "    b"}, {6, "     c"}}, 6, 6},
        RowCase{"TabsEveryEight", "a\tb\tc", {{0, "a       b       c"}}, 17, 0},
        RowCase{"TabStopsSetAndCleared", "\x1b[3g   \x1bH\r\tx\x1b[2I",
                {{0, "   x"}}, 39, 0},
        RowCase{"ChtAndCbt", "\x1b[2Ix\x1b[2Zy", {{0, "        y       x"}}, 9, 0},
        RowCase{"TabStopsAtTheLastColumn", "\x1b[9Ix", {{0, std::string(39, ' ') + "x"}}, 39, 0},
        RowCase{"EraseLine", "abcdef\x1b[3D\x1b[K", {{0, "abc"}}, 3, 0},
        RowCase{"EraseLineStart", "abcdef\x1b[3D\x1b[1K", {{0, "    ef"}}, 3, 0},
        RowCase{"EraseWholeLine", "abcdef\x1b[2K", {{0, ""}}, 6, 0},
        RowCase{"EraseDisplayBelow", "ab\r\ncd\r\nef\x1b[2;2H\x1b[J", {{0, "ab"}, {1, "c"}, {2, ""}},
                1, 1},
        RowCase{"EraseDisplayAbove", "ab\r\ncd\r\nef\x1b[2;1H\x1b[1J",
                {{0, ""}, {1, " d"}, {2, "ef"}}, 0, 1},
        // "clear" as terminal descriptions send it, NUL padding included.
        RowCase{"Clear", std::string("junk\x1b[H\x1b[2J\0\0\0$ ", 16), {{0, "$"}}, 2, 0},
        RowCase{"EraseCharacters", "abcdef\r\x1b[2C\x1b[2X", {{0, "ab  ef"}}, 2, 0},
        RowCase{"InsertCharacters", "abcdef\r\x1b[2C\x1b[2@", {{0, "ab  cdef"}}, 2, 0},
        RowCase{"InsertPushesOffTheEnd", kForty + "\r\x1b[@", {{0, " " + kForty.substr(0, 39)}}, 0,
                0},
        RowCase{"DeleteCharacters", "abcdef\r\x1b[2C\x1b[2P", {{0, "abef"}}, 2, 0},
        RowCase{"InsertLines", "a\r\nb\r\nc\x1b[2;3H\x1b[L", {{0, "a"}, {1, ""}, {2, "b"}, {3, "c"}},
                0, 1},
        RowCase{"DeleteLines", "a\r\nb\r\nc\x1b[1;1H\x1b[2M", {{0, "c"}, {1, ""}}, 0, 0},
        RowCase{"ScrollUpAndDown", "a\r\nb\x1b[S", {{0, "b"}, {1, ""}}, 1, 1},
        RowCase{"ScrollDown", "a\x1b[2T", {{0, ""}, {2, "a"}}, 1, 0},
        RowCase{"IndexNextLineReverseIndex", "ab\x1b" "Dc\x1b" "Ed\x1bM\x1bMe",
                {{0, "ae"}, {1, "  c"}, {2, "d"}}, 2, 0},
        RowCase{"ReverseIndexAtTheTopScrollsDown", "a\r\x1bMb", {{0, "b"}, {1, "a"}}, 1, 0},
        // A region: LF at its bottom scrolls only its rows.
        RowCase{"ScrollRegion", "top\x1b[2;3r\x1b[3;1Hx\ny\nz",
                {{0, "top"}, {1, " y"}, {2, "  z"}, {3, ""}}, 3, 2},
        RowCase{"RegionHomesTheCursor", "\x1b[5;5Hx\x1b[2;10r", {}, 0, 0},
        RowCase{"BadRegionIgnored", "\x1b[5;5H\x1b[9;3r", {}, 4, 4},
        RowCase{"CursorUpStopsAtTheMargin", "\x1b[4;8r\x1b[6;1H\x1b[20A", {}, 0, 3},
        RowCase{"CursorDownStopsAtTheMargin", "\x1b[4;8r\x1b[6;1H\x1b[20B", {}, 0, 7},
        RowCase{"OutsideTheRegionMovesToTheEdge", "\x1b[4;8r\x1b[10;1H\x1b[20B\n", {}, 0, 19},
        RowCase{"OriginMode", "\x1b[5;10r\x1b[?6h\x1b[1;1Hx\x1b[99;1Hy", {{4, "x"}, {9, "y"}}, 1, 9},
        // Autowrap with the VT100's pending wrap at the last column.
        RowCase{"PendingWrapWaits", kForty, {{0, kForty}, {1, ""}}, 39, 0},
        RowCase{"PendingWrapTheNextWraps", kForty + "x", {{0, kForty}, {1, "x"}}, 1, 1},
        RowCase{"PendingWrapCrLfAddsNoRow", kForty + "\r\nx", {{1, "x"}, {2, ""}}, 1, 1},
        RowCase{"NoAutowrapOverwrites", "\x1b[?7l" + kForty + "XY", {{0, kForty.substr(0, 39) + "Y"}},
                39, 0},
        RowCase{"WrapAtTheBottomScrolls", "\x1b[20;1H" + kForty + "x", {{18, kForty}, {19, "x"}},
                1, 19},
        RowCase{"SaveAndRestore", "\x1b[3;4H\x1b" "7\x1b[H\x1b" "8x\x1b[10;10H\x1b[s\x1b[H\x1b[ux",
                {{2, "   x"}, {9, "         x"}}, 10, 9},
        RowCase{"Alignment", "\x1b#8", {{0, std::string(40, 'E')}, {19, std::string(40, 'E')}}, 0, 0},
        RowCase{"FullReset", "abc\x1b[5;10r\x1b" "c", {{0, ""}}, 0, 0},
        RowCase{"SoftResetKeepsTheCells", "abc\x1b[!p", {{0, "abc"}}, 3, 0},
        // DEC special graphics and UTF-8.
        RowCase{"SpecialGraphics", "\x1b(0lqk\x1b(Bq", {{0, "\xda\xc4+q"}}, 4, 0},
        RowCase{"ShiftOutToG1", "\x1b)0\x0eq\x0fq", {{0, "\xc4q"}}, 2, 0},
        RowCase{"GraphicsOutsideTheCodePage", "\x1b(0`\x7c", {{0, "??"}}, 2, 0},
        RowCase{"Utf8InTheCodePage", "caf\xc3\xa9 \xc2\xb0", {{0, "caf\x82 \xf8"}}, 6, 0},
        RowCase{"Utf8BoxDrawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x95\x90\xe2\x94\x81\xe2\x95\xad\xe2\x94\xbc\xe2\x95\x8e",
                {{0, "\xda\xc4\xcd\xc4\xda+\xb3"}}, 7, 0},
        RowCase{"Utf8OutsideTheCodePage", "\xe2\x82\xac\xf0\x9f\x98\x80x", {{0, "??x"}}, 3, 0},
        RowCase{"Utf8Malformed", "a\xc3(b\xe2\x82z\xff\x80\xed\xa0\x80q",
                {{0, "a?(b?z?????q"}}, 12, 0},
        RowCase{"Utf8CutByASequence", "\xc3\x1b[2Cx", {{0, "?  x"}}, 4, 0},
        RowCase{"Utf8OverlongRejected", "\xc0\xaf\xe0\x80\xaf", {{0, "?????"}}, 5, 0}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// ---- Attributes ----

struct AttributeCase {
    const char *name;
    std::string input; // then "x" is written at the cursor
    CellAttributes expected;
};

class AnsiAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AnsiAttributes, PenGoesIntoTheCell)
{
    const AttributeCase &c = GetParam();
    Terminal t;
    t.write(c.input);
    const int column = t.column;
    const int row = t.row;
    t.write("x");
    const CellAttributes &got = t.at(column, row);
    EXPECT_EQ(got.foreground, c.expected.foreground);
    EXPECT_EQ(got.background, c.expected.background);
    EXPECT_EQ(got.flags, c.expected.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiAttributes,
    ::testing::Values(
        AttributeCase{"Plain", "", {kDefault, kDefault, 0}},
        AttributeCase{"BoldRed", "\x1b[1;31m", {kIndexed | 1, kDefault, kBold}},
        AttributeCase{"ResetByEmptySgr", "\x1b[1;4;7;32;44m\x1b[m", {kDefault, kDefault, 0}},
        AttributeCase{"AllRenditions", "\x1b[1;2;4;7m", {kDefault, kDefault, kBold | kFaint | kUnderline | kInverse}},
        AttributeCase{"RenditionsOff", "\x1b[1;2;4;7m\x1b[22;24;27m", {kDefault, kDefault, 0}},
        AttributeCase{"Backgrounds", "\x1b[47m", {kDefault, kIndexed | 7, 0}},
        AttributeCase{"Brights", "\x1b[97;101m", {kIndexed | 15, kIndexed | 9, 0}},
        AttributeCase{"DefaultsBack", "\x1b[31;41m\x1b[39;49m", {kDefault, kDefault, 0}},
        AttributeCase{"Indexed256", "\x1b[38;5;196;48;5;21m", {kIndexed | 196, kIndexed | 21, 0}},
        AttributeCase{"Rgb", "\x1b[38;2;1;2;3;48;2;255;128;0m", {kRgb | 0x010203, kRgb | 0xFF8000, 0}},
        AttributeCase{"RgbOutOfRangeIgnored", "\x1b[32m\x1b[38;2;300;2;3m", {kIndexed | 2, kDefault, 0}},
        AttributeCase{"TruncatedExtendedIgnored", "\x1b[32m\x1b[38;5m", {kIndexed | 2, kDefault, 0}},
        AttributeCase{"AfterAnExtendedColour", "\x1b[38;5;9;4m", {kIndexed | 9, kDefault, kUnderline}},
        AttributeCase{"SavedPenRestored", "\x1b[31m\x1b" "7\x1b[32m\x1b" "8", {kIndexed | 1, kDefault, 0}}),
    [](const ::testing::TestParamInfo<AttributeCase> &info) { return info.param.name; });

TEST(AnsiErase, TakesTheBackgroundAndDropsTheRest)
{
    Terminal t;
    t.write("abc\x1b[1;4;31;44m\r\x1b[K");
    for (int c : {0, 39}) {
        EXPECT_EQ(t.at(c, 0).background, kIndexed | 4) << c;
        EXPECT_EQ(t.at(c, 0).foreground, kDefault) << c;
        EXPECT_EQ(t.at(c, 0).flags, 0) << c;
    }
    // A scroll's new row is erased with the pen too.
    t.write("\x1b[20;1H\n");
    EXPECT_EQ(t.at(5, 19).background, kIndexed | 4);
}

TEST(AnsiScroll, AttributesMoveWithTheirCells)
{
    Terminal t;
    t.write("\x1b[32ma\x1b[m\r\nb\x1b[20;1H\n");
    EXPECT_EQ(t.rowText(0), "b");
    EXPECT_EQ(t.at(0, 0).foreground, kDefault);
    t.write("\x1b[H\x1b[L");
    EXPECT_EQ(t.rowText(1), "b");
}

// ---- Colours ----

TEST(AnsiColours, CellsResolveToXtermsPaletteAndTheWindowsDefaults)
{
    const std::uint32_t text = 0x111111, window = 0xEEEEEE;
    const struct {
        const char *name;
        CellAttributes attributes;
        CellColours expected;
    } cases[] = {
        {"defaults", {kDefault, kDefault, 0}, {text, window, false, false}},
        {"red", {kIndexed | 1, kDefault, 0}, {0x0000CD, window, false, false}},
        // Bold brightens the eight; other colours get the bold face.
        {"bold red", {kIndexed | 1, kDefault, kBold}, {0x0000FF, window, false, false}},
        {"bold default", {kDefault, kDefault, kBold}, {text, window, true, false}},
        {"bold bright", {kIndexed | 9, kDefault, kBold}, {0x0000FF, window, true, false}},
        {"cube", {kIndexed | 196, kIndexed | 21, 0}, {0x0000FF, 0xFF0000, false, false}},
        {"cube mid", {kIndexed | (16 + 36 * 1 + 6 * 2 + 3), kDefault, 0}, {0xAF875F, window, false, false}},
        {"grey", {kIndexed | 232, kIndexed | 255, 0}, {0x080808, 0xEEEEEE, false, false}},
        {"rgb", {kRgb | 0x102030, kRgb | 0xA0B0C0, 0}, {0x302010, 0xC0B0A0, false, false}},
        {"inverse", {kIndexed | 2, kDefault, kInverse}, {window, 0x00CD00, false, false}},
        {"faint", {kRgb | 0x000000, kRgb | 0xFEFEFE, kFaint}, {0x7F7F7F, 0xFEFEFE, false, false}},
        {"underline", {kDefault, kDefault, kUnderline}, {text, window, false, true}},
    };
    for (const auto &c : cases) {
        const CellColours got = cellColours(c.attributes, text, window);
        EXPECT_EQ(got.text, c.expected.text) << c.name;
        EXPECT_EQ(got.background, c.expected.background) << c.name;
        EXPECT_EQ(got.boldFace, c.expected.boldFace) << c.name;
        EXPECT_EQ(got.underline, c.expected.underline) << c.name;
    }
}

// ---- Replies and the bell ----

struct ReplyCase {
    const char *name;
    std::string input;
    std::string replies;
};

class AnsiReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(AnsiReplies, AnswerAsATerminal)
{
    const ReplyCase &c = GetParam();
    Terminal t;
    t.write(c.input);
    EXPECT_EQ(t.replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiReplies,
    ::testing::Values(ReplyCase{"StatusOk", "\x1b[5n", "\x1b[0n"},
                      ReplyCase{"CursorPositionHome", "\x1b[6n", "\x1b[1;1R"},
                      // How a shell learns the screen size.
                      ReplyCase{"CursorPositionFar", "\x1b[999;999H\x1b[6n", "\x1b[20;40R"},
                      ReplyCase{"PendingWrapReportsTheLastColumn", std::string(40, 'a') + "\x1b[6n",
                                "\x1b[1;40R"},
                      ReplyCase{"OriginModeCountsFromTheMargin", "\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n",
                                "\x1b[2;3R"},
                      ReplyCase{"DeviceAttributes", "\x1b[c\x1b[0c", "\x1b[?1;2c\x1b[?1;2c"},
                      ReplyCase{"NothingForTheUnknown", "\x1b[>c\x1b[1c\x1b[7n\x1b[?6n\x1b[=c", ""}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return info.param.name; });

TEST(AnsiBell, RingsForBelOutsideAStringOnly)
{
    Terminal t;
    t.write("\x07\x1b[\x07m\x1b]0;t\x07");
    EXPECT_EQ(t.bells, 2);
    EXPECT_EQ(t.rowText(0), "");
}

// ---- Modes ----

TEST(AnsiModes, PrivateModesSetAndReset)
{
    Terminal t;
    EXPECT_TRUE(t.state->cursorVisible);
    t.write("\x1b[?25l\x1b[?1h");
    EXPECT_FALSE(t.state->cursorVisible);
    EXPECT_TRUE(t.state->cursorKeysApp);
    t.write("\x1b[?25;1l\x1b[?25h");
    EXPECT_TRUE(t.state->cursorVisible);
    EXPECT_FALSE(t.state->cursorKeysApp);
    t.write("\x1b[?1h\x1b[?25l\x1b" "c");
    EXPECT_TRUE(t.state->cursorVisible);
    EXPECT_FALSE(t.state->cursorKeysApp);
}

TEST(AnsiModes, AutowrapStartsAsTheWindowSays)
{
    Terminal off(false);
    off.write(kForty + "x");
    EXPECT_EQ(off.rowText(0), kForty.substr(0, 39) + "x");
    off.write("\x1b[?7h\r" + kForty + "y");
    EXPECT_EQ(off.rowText(1), "y");
    // RIS and DECSTR go back to the window's starting state.
    off.write("\x1b" "c" + kForty + "z");
    EXPECT_EQ(off.rowText(0), kForty.substr(0, 39) + "z");
}

// ---- Reports ----

TEST(AnsiReports, RowsScrolledOffTheTopArriveBeforeTheyGo)
{
    Terminal t;
    t.write("\x1b[31mfirst\x1b[m\r\n" + kForty + "x\x1b[20;1H\n");
    ASSERT_EQ(t.scrolledOff.size(), 1u);
    EXPECT_EQ(t.scrolledOff[0].substr(0, 5), "first");
    EXPECT_EQ(t.scrolledOffFirst[0].foreground, kIndexed | 1);
    EXPECT_FALSE(t.scrolledOffWrapped[0]);
    EXPECT_EQ(t.scrolls, 1);
    // The row autowrap continued says so.
    t.write("\n");
    ASSERT_EQ(t.scrolledOff.size(), 2u);
    EXPECT_EQ(t.scrolledOff[1], kForty);
    EXPECT_TRUE(t.scrolledOffWrapped[1]);
    // A region from the top row loses its rows too; one below it does not,
    // nor do deleted lines.
    t.write("\x1b[1;5r\x1b[5;1H\n\x1b[3S");
    EXPECT_EQ(t.scrolledOff.size(), 6u);
    t.write("\x1b[2;5r\x1b[5;1H\n\x1b[3S\x1b[r\x1b[H\x1b[M");
    EXPECT_EQ(t.scrolledOff.size(), 6u);
}

TEST(AnsiReports, EveryChangedRowIsReportedAndTheCaretAtTheEnd)
{
    Terminal t;
    t.write("ab\x1b[3;1Hc\x1b[5;1H\x1b[K\x1b[2;5r\x1b[5;1H\n");
    std::vector<int> expected = {0, 2, 4, 1, 2, 3, 4};
    EXPECT_EQ(t.changedRows, expected);
    EXPECT_TRUE(t.caretReported);
    EXPECT_EQ(t.caretColumn, 0);
    EXPECT_EQ(t.caretRow, 4);
    // Text alone moves no caret (the paint places it).
    Terminal text;
    text.write("abc");
    EXPECT_FALSE(text.caretReported);
}

TEST(AnsiCursor, ARecordCursorOffTheScreenIsTakenOnIt)
{
    Terminal t;
    t.column = 500;
    t.row = -3;
    t.write("x");
    EXPECT_EQ(t.rowText(0), std::string(39, ' ') + "x");
    EXPECT_EQ(t.row, 0);
}

// ---- Cut anywhere ----

TEST(AnsiChunks, AStreamCutAtEveryByteGivesOneWritesResult)
{
    const std::string stream =
        "\x1b[1;32mzotta@peers\x1b[0m:\x1b[1;34m~\x1b[0m$ \x1b[?2004h\x1b]0;title\x07"
        "\xe2\x94\x8c\xc3\xa9\x1b(0q\x1b(B\x1b[5;10r\x1b[6n\x1b[38;2;1;2;3mrgb\x1bP1|x\x1b\\\x1b[H"
        "\x1b[2J\x1b[3;4Hend" + kForty + "\x1b" "7\x1b[20;1H\n\n\x1b" "8\xf0\x9f\x98";
    Terminal whole;
    whole.write(stream);
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        Terminal parts;
        parts.write(stream.substr(0, cut));
        parts.write(stream.substr(cut));
        ASSERT_EQ(std::memcmp(parts.cells, whole.cells, kScreenCells), 0) << "cut at " << cut;
        ASSERT_TRUE(std::equal(parts.state->attributes, parts.state->attributes + kScreenCells,
                               whole.state->attributes))
            << "cut at " << cut;
        ASSERT_EQ(parts.column, whole.column) << cut;
        ASSERT_EQ(parts.row, whole.row) << cut;
        ASSERT_EQ(parts.replies, whole.replies) << cut;
    }
}

} // namespace
