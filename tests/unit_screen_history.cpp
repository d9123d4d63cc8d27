// The history's ring of rows and the text of rows as copy gives it,
// without a window: what is kept when the ring fills or is resized, how
// rows join, what a small buffer gets, what a double-click takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/row_history.h"
#include "screen/screen_text.h"

namespace {

std::string padded(const std::string &text)
{
    std::string row = text;
    row.resize(kScreenColumns, ' ');
    return row;
}

std::vector<std::string> rowsOf(const RowHistory &history)
{
    std::vector<std::string> rows;
    for (int back = history.count(); back >= 1; --back)
        rows.push_back(std::string(history.row(back).cells, 2));
    return rows;
}

void pushNumbered(RowHistory &history, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        std::string row = padded(std::to_string(i % 100 / 10) + std::to_string(i % 10));
        history.push(row.data(), i % 2 == 1);
    }
}

TEST(RowHistory, KeepsTheNewestRowsThroughFillingAndResizing)
{
    RowHistory history;
    EXPECT_EQ(RowHistory::kDefaultRows, history.capacity());
    EXPECT_EQ(0, history.count());
    ASSERT_TRUE(history.resize(3));
    pushNumbered(history, 1, 5);
    EXPECT_EQ((std::vector<std::string>{"03", "04", "05"}), rowsOf(history));
    EXPECT_TRUE(history.row(1).wrapped);
    EXPECT_FALSE(history.row(2).wrapped);

    struct Case {
        int rows;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {5, {"03", "04", "05"}}, // grows: all kept, the ring now wraps elsewhere
        {2, {"04", "05"}},       // shrinks: the newest stay
        {0, {}},                 // keeps nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(history.resize(c.rows));
        EXPECT_EQ(c.kept, rowsOf(history));
    }
    pushNumbered(history, 6, 6);
    EXPECT_EQ(0, history.count()) << "a history of 0 rows keeps none";

    ASSERT_TRUE(history.resize(4));
    pushNumbered(history, 7, 13);
    EXPECT_EQ((std::vector<std::string>{"10", "11", "12", "13"}), rowsOf(history));
    EXPECT_FALSE(history.resize(-1));
    EXPECT_FALSE(history.resize(RowHistory::kMostRows + 1));
    EXPECT_EQ(4, history.capacity());
    ASSERT_TRUE(history.resize(RowHistory::kMostRows));
    EXPECT_EQ((std::vector<std::string>{"10", "11", "12", "13"}), rowsOf(history));
}

// A small window text: rows given as (text, wrapped), row 0 first; rows
// below 0 are not asked for here.
struct Rows {
    std::vector<std::string> cells;
    std::vector<bool> wrapped;
    static TextRow at(const void *context, int row)
    {
        const auto *rows = static_cast<const Rows *>(context);
        return {rows->cells[row].data(), rows->wrapped[row]};
    }
};

Rows rowsFrom(const std::vector<std::pair<std::string, bool>> &given)
{
    Rows rows;
    for (const auto &g : given) {
        rows.cells.push_back(padded(g.first));
        rows.wrapped.push_back(g.second);
    }
    return rows;
}

TEST(ScreenText, RowsJoinAsCopyGivesThem)
{
    const std::string full(kScreenColumns, 'x');
    const std::string endsBlank = std::string(kScreenColumns - 1, 'y') + " ";
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, bool>> rows;
        int firstColumn, lastColumn;
        std::string expected;
    };
    const Case cases[] = {
        {"trailing blanks dropped, rows joined by CR LF",
         {{"ab  ", false}, {"", false}, {" c", false}},
         0,
         kLastColumn,
         "ab\r\n\r\n c"},
        {"a wrapped row joins the next",
         {{full, true}, {"tail", false}},
         0,
         kLastColumn,
         full + "tail"},
        {"a wrapped row keeps its written blanks",
         {{endsBlank, true}, {"z", false}},
         0,
         kLastColumn,
         endsBlank + "z"},
        {"the empty row of a wrap with new-line adds nothing",
         {{full, true}, {"", true}, {"tail", false}},
         0,
         kLastColumn,
         full + "tail"},
        {"the last row's wrap has nothing to join",
         {{"a", false}, {full, true}},
         0,
         kLastColumn,
         "a\r\n" + full},
        {"columns of the first and last rows",
         {{"hello world", false}, {"second row", false}},
         6,
         5,
         "world\r\nsecond"},
        {"within one row", {{"hello world", false}}, 2, 7, "llo wo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows = rowsFrom(c.rows);
        int last = static_cast<int>(c.rows.size()) - 1;
        EXPECT_EQ(c.expected.size(),
                  rowsText(Rows::at, &rows, 0, c.firstColumn, last, c.lastColumn, nullptr, 0));
        std::vector<char> buffer(c.expected.size() + 1, '#');
        EXPECT_EQ(c.expected.size(), rowsText(Rows::at, &rows, 0, c.firstColumn, last, c.lastColumn,
                                              buffer.data(), buffer.size()));
        EXPECT_EQ(c.expected, std::string(buffer.data()));
    }
}

TEST(ScreenText, SmallBufferGetsWholeRowsOnly)
{
    Rows rows = rowsFrom({{"one", false}, {"two", false}, {"three", false}});
    struct Case {
        std::size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {1, ""},
        {3, ""},
        {4, "one"},
        {8, "one"},
        {9, "one\r\ntwo"},
        {15, "one\r\ntwo"},
        {16, "one\r\ntwo\r\nthree"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> buffer(c.size + 1, '#');
        EXPECT_EQ(c.expected.size(),
                  rowsText(Rows::at, &rows, 0, 0, 2, kLastColumn, buffer.data(), c.size));
        EXPECT_EQ(c.expected, std::string(buffer.data()));
        EXPECT_EQ('#', buffer[c.size]) << "written past the buffer";
    }
    char untouched = '#';
    EXPECT_EQ(0u, rowsText(Rows::at, &rows, 0, 0, 2, kLastColumn, &untouched, 0));
    EXPECT_EQ('#', untouched);
}

TEST(ScreenText, DoubleClickTakesTheWordAround)
{
    const std::string row = padded("cd /usr/bin; ls \"a b\" x");
    struct Case {
        int column, first, last;
    };
    const Case cases[] = {
        {0, 0, 1},    // "cd"
        {5, 3, 10},   // "/usr/bin", the ; is no part of it
        {11, 11, 11}, // the ; alone
        {12, 12, 12}, // a blank alone
        {18, 18, 18}, // "a" inside its quotes
        {23, 23, 23}, // "x", a word of one cell
        {kLastColumn, kLastColumn, kLastColumn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        int first = -1, last = -1;
        wordAround(row.data(), c.column, &first, &last);
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.last, last);
    }
}

TEST(ScreenText, PasteSendsCarriageReturnsAndBracketsWhenAsked)
{
    struct Case {
        const char *what;
        std::string text;
        bool bracketed;
        std::string sent;
    };
    const Case cases[] = {
        {"CR LF, LF and CR each become one CR", "a\r\nb\nc\rd", false, "a\rb\rc\rd"},
        {"a CR LF split by nothing else", "\r\n\r\n", false, "\r\r"},
        {"other bytes as they are", "\t\x1b[A\xe9", false, "\t\x1b[A\xe9"},
        {"bracketed", "ls\n", true, "\x1b[200~ls\r\x1b[201~"},
        {"an end bracket inside cannot end the paste", "a\x1b[201~rm\n", true,
         "\x1b[200~a[201~rm\r\x1b[201~"},
        {"nor one that dropping another would form", "\x1b[20\x1b[201~1~", true,
         "\x1b[200~[20[201~1~\x1b[201~"},
        {"an empty bracketed paste", "", true, "\x1b[200~\x1b[201~"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> out(c.text.size() + kPasteBracketsLength);
        std::size_t length = pasteBytes(c.text.data(), c.text.size(), c.bracketed, out.data());
        EXPECT_EQ(c.sent, std::string(out.data(), length));
    }
}

} // namespace
