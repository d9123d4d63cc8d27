// The screen through the DLL's exports: bytes that arrive on the serial
// line reach the screen and the caret of a connected window, the caret is
// the focus's, and the screen outlives the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs_user.h"
#include "test_support.h"

namespace {

// A TTY window of the exported class that is never activated: the focus
// given to a window of this thread then stays there, since only the thread
// of the foreground window loses it when another program's window comes
// up.
HWND createUnactivatedTtyWindow(int x)
{
    HWND window = CreateWindowExA(WS_EX_NOACTIVATE, ZOTTA_WND_CLASS, "", WS_POPUP | WS_CAPTION, x,
                                  10, 400, 400, nullptr, nullptr, nullptr, nullptr);
    if (window)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

HWND caretWindow()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info.hwndCaret;
}

POINT caretPos()
{
    POINT p = {-999, -999};
    GetCaretPos(&p);
    return p;
}

struct ConnectedWindow : ::testing::Test {
    HWND window = nullptr;
    zt::SerialPeer peer{zt::farEndOf(1)};

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        window = createUnactivatedTtyWindow(10);
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(1, zt::openPort(window, 1));
    }
    void TearDown() override
    {
        ttyCloseConnection(window);
        DestroyWindow(window);
    }

    void receive(const std::string &bytes) { zt::receive(window, peer, bytes); }

    void expectCaretOnCursor()
    {
        TtyState s = zt::readState(window);
        POINT p = caretPos();
        EXPECT_EQ(s.column * s.charWidth - s.scrollX, p.x);
        EXPECT_EQ(s.row * s.lineHeight - s.scrollY, p.y);
    }
};

TEST_F(ConnectedWindow, ReceivedBytesFollowTheTeletypeRules)
{
    receive("hello\r\nPQ\bR\n" + std::string(40, '*') + "x");
    EXPECT_EQ("hello" + std::string(35, ' '), zt::screenRow(window, 0));
    EXPECT_EQ(std::string(40, ' '), zt::screenRow(window, 1));
    EXPECT_EQ("PR" + std::string(38, ' '), zt::screenRow(window, 2));
    // The line feed kept the column, so the row filled after 38 stars and
    // wrapped two rows down, leaving an empty row.
    EXPECT_EQ("  " + std::string(38, '*'), zt::screenRow(window, 3));
    EXPECT_EQ(std::string(40, ' '), zt::screenRow(window, 4));
    EXPECT_EQ("**x" + std::string(37, ' '), zt::screenRow(window, 5));
    TtyState s = zt::readState(window);
    EXPECT_EQ(3, s.column);
    EXPECT_EQ(5, s.row);
}

TEST_F(ConnectedWindow, CaretLivesWithTheConnectionAndTheFocus)
{
    // Opened without the focus, the window shows its caret once it gets it.
    EXPECT_EQ(0, zt::readState(window).caretVisible);
    SetFocus(window);
    EXPECT_EQ(1, zt::readState(window).caretVisible);
    EXPECT_EQ(window, caretWindow());

    // After a drain the caret stands on the cursor, after the characters
    // that followed the last line end too.
    receive("ab\r\n");
    expectCaretOnCursor();
    receive("cd\r\nef");
    expectCaretOnCursor();

    std::string before = zt::screenText(window);
    ASSERT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(0, zt::readState(window).caretVisible);
    EXPECT_NE(window, caretWindow());
    // Nothing clears the screen when the line closes.
    EXPECT_EQ(before, zt::screenText(window));
    EXPECT_EQ("ab", zt::screenRow(window, 0).substr(0, 2));
}

// A drained block of nothing but carriage returns, line feeds or
// backspaces draws no character, and the caret still goes to the cursor's
// new cell.
TEST_F(ConnectedWindow, ABlockOfOnlyLineControlsMovesTheCaretToo)
{
    SetFocus(window);
    ASSERT_EQ(window, caretWindow());
    receive("abcd");
    expectCaretOnCursor();
    const struct {
        const char *block;
        int column, row;
    } cases[] = {
        {"\b", 3, 0}, {"\b\b", 1, 0}, {"\n", 1, 1}, {"\r", 0, 2}, {"\n\n", 0, 4}, {"\r\b", 0, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.block)));
        receive(c.block);
        TtyState s = zt::readState(window);
        EXPECT_EQ(c.column, s.column);
        EXPECT_EQ(c.row, s.row);
        expectCaretOnCursor();
    }
}

// New Line and Autowrap are two rules: a carriage return that also feeds a
// line, and a wrap after the last column. Each of the four combinations,
// set through the record and through Terminal Settings, over text that
// needs both: a carriage return alone, a line feed alone, a 45-character
// line.
TEST(NewLineAndAutoWrap, EachCombinationKeepsItsOwnRule)
{
    const std::string digits = "0123456789012345678901234567890123456789";
    const std::string text = "AB\rC\nD\r" + digits + "VWXYZ";
    const std::string blank(40, ' ');
    auto row = [&](const std::string &start) { return start + blank.substr(start.size()); };
    const struct {
        bool newLine;
        bool autoWrap;
        std::vector<std::string> rows; // rows 0 to 5
        int column;
        int row;
    } cases[] = {
        // The carriage returns feed lines; the wrap's own CR LF feeds two.
        {true, true, {"AB", "C", " D", digits, "", "VWXYZ"}, 5, 5},
        // The last five characters replace the last cell.
        {true, false, {"AB", "C", " D", digits.substr(0, 39) + "Z", "", ""}, 39, 3},
        // The carriage return goes back on its row; the wrap feeds one line.
        {false, true, {"CB", digits, "VWXYZ", "", "", ""}, 5, 2},
        {false, false, {"CB", digits.substr(0, 39) + "Z", "", "", "", ""}, 39, 1},
    };
    for (const auto &c : cases) {
        for (bool viaDialog : {false, true}) {
            SCOPED_TRACE(std::string("New Line ") + (c.newLine ? "on" : "off") + ", Autowrap " +
                         (c.autoWrap ? "on" : "off") +
                         (viaDialog ? ", Terminal Settings" : ", record"));
            zt::SerialPeer peer(zt::farEndOf(1));
            ASSERT_TRUE(peer.ok());
            HWND window = zt::createTtyWindow();
            ASSERT_NE(nullptr, window);
            if (viaDialog) {
                dlg::DialogUser user("Terminal Settings", [&](HWND dialog) {
                    dlg::setChecked(dialog, 553, c.newLine);
                    dlg::setChecked(dialog, 552, c.autoWrap);
                    dlg::press(dialog, IDOK);
                });
                SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
                EXPECT_TRUE(user.finish());
            } else if (zt::LockedRecord record{window}) {
                record->newLine = c.newLine;
                record->autoWrap = c.autoWrap;
            }
            TtyState state = zt::readState(window);
            EXPECT_EQ(state.newLine != 0, c.newLine);
            EXPECT_EQ(state.autoWrap != 0, c.autoWrap);
            zt::postWakeup();
            EXPECT_EQ(1, ttyOpenConnection(window, 0));
            receive(window, peer, text);
            for (int r = 0; r < 6; ++r)
                EXPECT_EQ(row(c.rows[r]), zt::screenRow(window, r)) << "row " << r;
            state = zt::readState(window);
            EXPECT_EQ(c.column, state.column);
            EXPECT_EQ(c.row, state.row);
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
    }
}

// A host window whose edit control has the focus opens the TTY window from
// code: the edit keeps its caret through the open, a drain and the close,
// and the TTY window has one only while it has the focus.
TEST(CaretAndFocus, OpenFromCodeLeavesTheFocusedEditItsCaret)
{
    zt::SerialPeer peer{zt::farEndOf(1)};
    ASSERT_TRUE(peer.ok());
    HWND window = createUnactivatedTtyWindow(10);
    ASSERT_NE(nullptr, window);
    HWND host = CreateWindowExA(WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP | WS_CAPTION, 420, 10,
                                300, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "typed", WS_CHILD | WS_VISIBLE, 5, 5, 200, 24, host,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    ShowWindow(host, SW_SHOWNOACTIVATE);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 5, 5);
    zt::pumpFor(20);
    ASSERT_EQ(edit, GetFocus());
    ASSERT_EQ(edit, caretWindow());
    POINT typing = caretPos();

    ASSERT_EQ(1, zt::openPort(window, 1));
    EXPECT_EQ(edit, caretWindow()) << "the open took the edit's caret";
    EXPECT_EQ(0, zt::readState(window).caretVisible);
    receive(window, peer, "line\r\n");
    EXPECT_EQ("line", zt::screenRow(window, 0).substr(0, 4));
    EXPECT_EQ(edit, caretWindow());
    EXPECT_EQ(typing.x, caretPos().x) << "the drain moved the edit's caret";
    EXPECT_EQ(typing.y, caretPos().y);

    // Focus to the TTY window and back: its caret comes and goes with it.
    SetFocus(window);
    TtyState s = zt::readState(window);
    EXPECT_EQ(1, s.caretVisible);
    EXPECT_EQ(window, caretWindow());
    EXPECT_EQ(s.column * s.charWidth - s.scrollX, caretPos().x);
    EXPECT_EQ(s.row * s.lineHeight - s.scrollY, caretPos().y);
    SetFocus(edit);
    EXPECT_EQ(0, zt::readState(window).caretVisible);
    EXPECT_EQ(edit, caretWindow());
    typing = caretPos();

    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(edit, caretWindow()) << "the close took the edit's caret";
    EXPECT_EQ(typing.x, caretPos().x);
    DestroyWindow(host);
    DestroyWindow(window);
}

} // namespace
