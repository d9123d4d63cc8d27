// The teletype rules of the screen, without a window: what bytes do to the
// cells and the cursor, and what they report for redrawing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screen/screen_buffer.h"
#include "screen/screen_damage.h"

namespace {

struct Event {
    char kind; // 'c' cells, 's' scroll, 'm' caret move
    int a, b, c;
    bool operator==(const Event &other) const
    {
        return kind == other.kind && a == other.a && b == other.b && c == other.c;
    }
};

std::ostream &operator<<(std::ostream &out, const Event &e)
{
    return out << e.kind << "(" << e.a << "," << e.b << "," << e.c << ")";
}

Event cells(int row, int first, int last) { return {'c', row, first, last}; }
Event scroll() { return {'s', 0, 0, 0}; }
Event caret(int column, int row) { return {'m', column, row, 0}; }

// A screen with the record's defaults and a sink that records every report.
// The cells are a block of their own, so that the sanitizers of the native
// build see a byte written or read outside them.
struct Screen {
    std::vector<char> cellBlock = std::vector<char>(kScreenRows * kScreenColumns, ' ');
    char *cells = cellBlock.data();
    int column = 0;
    int row = 0;
    bool newLine = true;
    bool autoWrap = true;
    std::vector<Event> events;

    static void onCells(void *context, int row, int first, int last)
    {
        static_cast<Screen *>(context)->events.push_back(::cells(row, first, last));
    }
    static void onScroll(void *context) { static_cast<Screen *>(context)->events.push_back(::scroll()); }
    static void onCaret(void *context, int column, int row)
    {
        static_cast<Screen *>(context)->events.push_back(::caret(column, row));
    }
    // The row about to go, read while its cells are still in place.
    static void onScrolledOff(void *context, const char *cells, const CellAttributes *attributes,
                              bool wrapped)
    {
        auto *screen = static_cast<Screen *>(context);
        screen->scrolledOff.emplace_back(cells, kScreenColumns);
        screen->scrolledOffExtras += attributes != nullptr || wrapped;
    }
    std::vector<std::string> scrolledOff;
    int scrolledOffExtras = 0;

    void write(const std::string &bytes)
    {
        TeletypeSink sink{this, onCells, onScroll, onCaret, onScrolledOff, nullptr};
        teletypeWrite({cells, &column, &row, newLine, autoWrap},
                      reinterpret_cast<const unsigned char *>(bytes.data()),
                      static_cast<int>(bytes.size()), sink);
    }
    std::string rowText(int r, int count = kScreenColumns) const
    {
        return std::string(cells + r * kScreenColumns, count);
    }
};

struct Case {
    const char *name;
    bool newLine;
    bool autoWrap;
    std::string input;
    int row;         // a row to check
    std::string text; // its first cells
    int cursorColumn;
    int cursorRow;
};

std::string letters(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

TEST(TeletypeRules, BytesGiveCellsAndCursor)
{
    const Case cases[] = {
        {"backspace moves back without erasing", true, true, "PQ\bR", 0, "PR  ", 2, 0},
        {"backspace at column 0 stays", true, true, "\b\b", 0, "    ", 0, 0},
        {"CR without newLine stays on the row", false, true, "xyz\rW", 0, "Wyz ", 1, 0},
        {"LF alone keeps the column", true, true, "xy\nz", 1, "  z ", 3, 1},
        {"CR with newLine also feeds", true, true, "x\ry", 1, "y   ", 1, 1},
        {"CR LF with newLine advances two rows", true, true, "x\r\ny", 2, "y   ", 1, 2},
        {"CR LF without newLine advances one row", false, true, "x\r\ny", 1, "y   ", 1, 1},
        {"40 bytes wrap two rows down with newLine", true, true, letters(40), 0, letters(40), 0, 2},
        {"40 bytes wrap one row down without newLine", false, true, letters(40), 0, letters(40), 0, 1},
        {"41st byte after a wrap starts the later row", true, true, letters(41), 2, "O   ", 1, 2},
        {"without autoWrap the cursor stays in column 39", true, false, letters(40), 0, letters(40), 39,
         0},
        {"without autoWrap the 41st replaces the 40th", true, false, letters(39) + "xy", 0,
         letters(39) + "y", 39, 0},
        {"control bytes are cells", true, true, std::string("\0\a\t\x1b\x7f\x80\xff", 7), 0,
         std::string("\0\a\t\x1b\x7f\x80\xff ", 8), 7, 0},
        {"backspace after the wrap stays at column 0", true, true, letters(40) + "\b", 2, "    ", 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.newLine = c.newLine;
        screen.autoWrap = c.autoWrap;
        screen.write(c.input);
        EXPECT_EQ(c.text, screen.rowText(c.row, static_cast<int>(c.text.size())));
        EXPECT_EQ(c.cursorColumn, screen.column);
        EXPECT_EQ(c.cursorRow, screen.row);
    }
}

TEST(TeletypeRules, LineFeedOnTheLastRowScrollsUpByOne)
{
    Screen screen;
    for (int r = 0; r < kScreenRows; ++r)
        std::memset(screen.cells + r * kScreenColumns, 'a' + r, kScreenColumns);
    screen.row = kLastRow;
    screen.column = 7;
    screen.write("\n");
    for (int r = 0; r < kLastRow; ++r)
        EXPECT_EQ(std::string(kScreenColumns, static_cast<char>('a' + r + 1)), screen.rowText(r)) << r;
    EXPECT_EQ(std::string(kScreenColumns, ' '), screen.rowText(kLastRow));
    EXPECT_EQ(7, screen.column);
    EXPECT_EQ(kLastRow, screen.row);
    EXPECT_EQ((std::vector<Event>{scroll(), caret(7, kLastRow)}), screen.events);
    // The top row was handed over before the scroll lost it; the teletype
    // has no attributes and no wrapped rows to tell of.
    EXPECT_EQ((std::vector<std::string>{std::string(kScreenColumns, 'a')}), screen.scrolledOff);
    EXPECT_EQ(0, screen.scrolledOffExtras);
}

TEST(TeletypeRules, EmptyWritesChangeNothing)
{
    for (int length : {0, -1, -1000}) {
        Screen screen;
        screen.column = 3;
        TeletypeSink sink{&screen, Screen::onCells, Screen::onScroll, Screen::onCaret, nullptr,
                          nullptr};
        teletypeWrite({screen.cells, &screen.column, &screen.row, true, true},
                      reinterpret_cast<const unsigned char *>("abc"), length, sink);
        EXPECT_EQ(std::string(kScreenColumns, ' '), screen.rowText(0));
        EXPECT_EQ(3, screen.column);
        EXPECT_TRUE(screen.events.empty());
    }
}

// The reports are what the window turns into invalidations and caret moves:
// one run per row of cells written, one scroll, a caret move for every
// backspace, carriage return and line feed and for nothing else.
TEST(TeletypeRules, ReportsRunsScrollsAndCaretMoves)
{
    struct ReportCase {
        const char *name;
        bool newLine;
        bool autoWrap;
        int startRow;
        std::string input;
        std::vector<Event> events;
    };
    const ReportCase cases[] = {
        {"a row of text is one run", true, true, 0, "hello", {cells(0, 0, 4)}},
        {"overwriting after a backspace stays in the run", true, true, 0, "PQ\bR",
         {caret(1, 0), cells(0, 0, 1)}},
        {"a line feed starts a new run", true, true, 0, "ab\ncd",
         {caret(2, 1), cells(0, 0, 1), cells(1, 2, 3)}},
        {"a CR back to a cell away from the run starts another", false, true, 0, "ab\ncd\rxy",
         {cells(0, 0, 1), caret(2, 1), cells(1, 2, 3), caret(0, 1), cells(1, 0, 1)}},
        {"the wrap is a CR and LF with their caret moves", true, true, 0, letters(40) + "x",
         {caret(0, 0), caret(0, 1), caret(0, 2), cells(0, 0, 39), cells(2, 0, 0)}},
        {"without autoWrap the last cell is rewritten in one run", true, false, 0, letters(45),
         {cells(0, 0, 39)}},
        {"a run is reported before the scroll that moves it", true, true, kLastRow, "ab\nc",
         {cells(kLastRow, 0, 1), scroll(), caret(2, kLastRow), cells(kLastRow, 2, 2)}},
    };
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.newLine = c.newLine;
        screen.autoWrap = c.autoWrap;
        screen.row = c.startRow;
        screen.write(c.input);
        // Runs are reported when they end, so compare order within each
        // kind and the position of scrolls relative to runs.
        std::vector<Event> got, want;
        for (const Event &e : screen.events)
            if (e.kind != 'm')
                got.push_back(e);
        for (const Event &e : c.events)
            if (e.kind != 'm')
                want.push_back(e);
        EXPECT_EQ(want, got);
        std::vector<Event> gotCaret, wantCaret;
        for (const Event &e : screen.events)
            if (e.kind == 'm')
                gotCaret.push_back(e);
        for (const Event &e : c.events)
            if (e.kind == 'm')
                wantCaret.push_back(e);
        EXPECT_EQ(wantCaret, gotCaret);
    }
}

TEST(TeletypeRules, CursorOutsideTheScreenIsBroughtBackBeforeWriting)
{
    Screen screen;
    screen.autoWrap = false;
    screen.column = 1000;
    screen.row = -5;
    screen.write("z");
    EXPECT_EQ('z', screen.cells[kLastColumn]);
    EXPECT_EQ(0, screen.row);
}

// ---- Randomised streams against a small reference model ----

// The teletype as the rules read, written without the sink or any reuse of
// the code under test.
struct Model {
    char cells[kScreenRows][kScreenColumns];
    int column = 0, row = 0;
    bool newLine, autoWrap;
    bool written[kScreenRows][kScreenColumns] = {};
    int scrolls = 0;
    int caretColumn = -1, caretRow = -1;

    Model(bool nl, bool aw) : newLine(nl), autoWrap(aw) { std::memset(cells, ' ', sizeof cells); }

    void lineFeed()
    {
        if (row < kScreenRows - 1) {
            ++row;
        } else {
            for (int r = 0; r + 1 < kScreenRows; ++r)
                for (int c = 0; c < kScreenColumns; ++c)
                    cells[r][c] = cells[r + 1][c];
            for (int c = 0; c < kScreenColumns; ++c)
                cells[kScreenRows - 1][c] = ' ';
            ++scrolls;
            std::memset(written, 0, sizeof written);
        }
        caretColumn = column, caretRow = row;
    }
    void feed(unsigned char b)
    {
        if (b == 8) {
            column = column > 0 ? column - 1 : 0;
            caretColumn = column, caretRow = row;
        } else if (b == 13) {
            column = 0;
            caretColumn = column, caretRow = row;
            if (newLine)
                lineFeed();
        } else if (b == 10) {
            lineFeed();
        } else {
            cells[row][column] = static_cast<char>(b);
            written[row][column] = true;
            if (column < kScreenColumns - 1) {
                ++column;
            } else if (autoWrap) {
                column = 0;
                caretColumn = column, caretRow = row;
                if (newLine)
                    lineFeed();
                lineFeed();
            }
        }
    }
};

unsigned char randomByte(std::mt19937 &random)
{
    // Mostly text, with the three controls often enough to reach every
    // edge, and now and then any byte at all.
    switch (random() % 10) {
    case 0:
        return 8;
    case 1:
        return 13;
    case 2:
        return 10;
    case 3:
        return static_cast<unsigned char>(random() % 256);
    default:
        return static_cast<unsigned char>('a' + random() % 26);
    }
}

TEST(TeletypeRules, RandomStreamsFollowTheReferenceByteByByte)
{
    std::mt19937 random(20240611);
    for (int stream = 0; stream < 200; ++stream) {
        bool newLine = random() % 2, autoWrap = random() % 2;
        Screen screen;
        screen.newLine = newLine;
        screen.autoWrap = autoWrap;
        Model model(newLine, autoWrap);
        int length = 1 + random() % 600;
        for (int i = 0; i < length; ++i) {
            unsigned char b = randomByte(random);
            screen.events.clear();
            screen.write(std::string(1, static_cast<char>(b)));
            model.feed(b);
            ASSERT_EQ(0, std::memcmp(model.cells, screen.cells, sizeof model.cells))
                << "stream " << stream << " byte " << i << " value " << int(b);
            ASSERT_EQ(model.column, screen.column) << "stream " << stream << " byte " << i;
            ASSERT_EQ(model.row, screen.row) << "stream " << stream << " byte " << i;
        }
    }
}

// One write of a whole stream reports what the window needs: the cells
// written since the last scroll, exactly (nothing more, nothing less), every
// scroll, and a last caret move to where the last control left the cursor.
TEST(TeletypeRules, RandomStreamsInOneWriteReportExactlyTheChangedCells)
{
    std::mt19937 random(77);
    for (int stream = 0; stream < 300; ++stream) {
        bool newLine = random() % 2, autoWrap = random() % 2;
        Screen screen;
        screen.newLine = newLine;
        screen.autoWrap = autoWrap;
        Model model(newLine, autoWrap);
        std::string bytes;
        int length = 1 + random() % 900;
        for (int i = 0; i < length; ++i)
            bytes += static_cast<char>(randomByte(random));
        screen.write(bytes);
        for (char b : bytes)
            model.feed(static_cast<unsigned char>(b));

        SCOPED_TRACE(stream);
        ASSERT_EQ(0, std::memcmp(model.cells, screen.cells, sizeof model.cells));
        bool marked[kScreenRows][kScreenColumns] = {};
        int scrolls = 0, caretColumn = -1, caretRow = -1;
        for (const Event &e : screen.events) {
            if (e.kind == 's') {
                ++scrolls;
                std::memset(marked, 0, sizeof marked);
            } else if (e.kind == 'm') {
                caretColumn = e.a, caretRow = e.b;
            } else {
                ASSERT_LE(0, e.b);
                ASSERT_LE(e.b, e.c);
                ASSERT_LE(e.c, kLastColumn);
                for (int c = e.b; c <= e.c; ++c)
                    marked[e.a][c] = true;
            }
        }
        EXPECT_EQ(model.scrolls, scrolls);
        EXPECT_EQ(0, std::memcmp(model.written, marked, sizeof marked));
        EXPECT_EQ(model.caretColumn, caretColumn);
        EXPECT_EQ(model.caretRow, caretRow);
    }
}

// The repaint's damage keeps the pixels exact: a picture of the screen
// that, at each repaint, moves its rows up by rowsToMove and then redraws
// the rows marked from the cells equals the cells, whatever the writes
// between repaints did (scrolls by one row, by a few, by more than a
// screen, rows written after a scroll).
TEST(RepaintDamage, MovedAndRedrawnRowsGiveTheCells)
{
    std::mt19937 random(1127);
    for (int stream = 0; stream < 300; ++stream) {
        Screen screen;
        screen.newLine = random() % 2;
        screen.autoWrap = random() % 2;
        std::vector<char> picture(screen.cellBlock);
        ScreenDamage damage{};
        struct DamageSink {
            static void onCells(void *context, int row, int, int)
            {
                damageRow(static_cast<ScreenDamage *>(context), row);
            }
            static void onScroll(void *context) { damageScroll(static_cast<ScreenDamage *>(context)); }
            static void onCaret(void *, int, int) {}
        };
        TeletypeSink sink{&damage, DamageSink::onCells, DamageSink::onScroll, DamageSink::onCaret, nullptr,
                          nullptr};
        for (int repaint = 0; repaint < 12; ++repaint) {
            // Up to about 30 rows of text between two repaints.
            int writes = 1 + random() % 4;
            for (int w = 0; w < writes; ++w) {
                std::string bytes;
                int length = random() % (repaint % 3 == 0 ? 1200 : 60);
                for (int i = 0; i < length; ++i)
                    bytes += static_cast<char>(randomByte(random));
                teletypeWrite({screen.cells, &screen.column, &screen.row, screen.newLine,
                               screen.autoWrap},
                              reinterpret_cast<const unsigned char *>(bytes.data()),
                              static_cast<int>(bytes.size()), sink);
            }
            int move = rowsToMove(damage);
            ASSERT_LE(0, move);
            ASSERT_LT(move, kScreenRows);
            picture.erase(picture.begin(), picture.begin() + move * kScreenColumns);
            picture.resize(screen.cellBlock.size(), '?');
            for (int r = 0; r < kScreenRows; ++r)
                if (damage.rows & (1u << r))
                    std::memcpy(&picture[r * kScreenColumns], screen.cells + r * kScreenColumns,
                                kScreenColumns);
            damage = ScreenDamage{};
            ASSERT_EQ(std::string(screen.cells, picture.size()),
                      std::string(picture.begin(), picture.end()))
                << "stream " << stream << " repaint " << repaint;
        }
    }
}

TEST(RepaintDamage, FramesAreUnsignedDifferencesOfTicks)
{
    struct Case {
        std::uint32_t last, now;
        bool due;
    } cases[] = {
        {1000, 1000, false},
        {1000, 1015, false},
        {1000, 1016, true},
        {0xFFFFFFF8u, 0x00000007u, false}, // 15 ms across the wrap
        {0xFFFFFFF8u, 0x00000008u, true},
        {5000, 4000, true}, // a tick older than the last repaint: long past
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.due, frameDue(c.last, c.now)) << c.last << " -> " << c.now;
}

// The row that leaves the top is reported while row 0 still holds it, once
// per scroll and just before it; a wrap reports its row, and with newLine
// the empty row it leaves.
TEST(TeletypeScreen, RowsLeavingTheTopAndWrapsAreReported)
{
    struct Seen {
        std::vector<char> cells = std::vector<char>(kScreenRows * kScreenColumns, ' ');
        std::vector<std::string> left;
        std::vector<int> wrapped;
        int scrolls = 0;
    };
    TeletypeSink sink{
        nullptr,
        [](void *, int, int, int) {},
        [](void *context) { ++static_cast<Seen *>(context)->scrolls; },
        [](void *, int, int) {},
        [](void *context, const char *, const CellAttributes *, bool) {
            auto *s = static_cast<Seen *>(context);
            EXPECT_EQ(s->scrolls, static_cast<int>(s->left.size()));
            s->left.emplace_back(s->cells.data(), 3);
        },
        [](void *context, int row) { static_cast<Seen *>(context)->wrapped.push_back(row); }};
    std::string lines;
    for (int i = 0; i < 23; ++i)
        lines += "r" + std::to_string(i / 10) + std::to_string(i % 10) + "\r";
    const std::string wraps = std::string(kScreenColumns + 2, 'w') + "\r";
    struct Case {
        const char *what;
        std::string text;
        bool newLine;
        std::vector<std::string> left;
        std::vector<int> wrapped;
    };
    const Case cases[] = {
        {"23 lines", lines, true, {"r00", "r01", "r02", "r03"}, {}},
        {"a wrap with new-line", wraps, true, {}, {0, 1}},
        {"a wrap without", wraps, false, {}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        sink.context = &seen;
        int column = 0, row = 0;
        teletypeWrite({seen.cells.data(), &column, &row, c.newLine, true},
                      reinterpret_cast<const unsigned char *>(c.text.data()),
                      static_cast<int>(c.text.size()), sink);
        EXPECT_EQ(c.left, seen.left);
        EXPECT_EQ(static_cast<int>(c.left.size()), seen.scrolls);
        EXPECT_EQ(c.wrapped, seen.wrapped);
    }
}

} // namespace
