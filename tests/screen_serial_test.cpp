// The screen through the DLL's exports: bytes that arrive on the serial
// line reach the screen and the caret of a connected window, and the screen
// outlives the connection.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

struct ConnectedWindow : ::testing::Test {
    HWND window = nullptr;
    zt::SerialPeer peer{zt::farEndOf(1)};

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        // Hidden, so that no other program's window can take the focus from
        // it and with it the caret of the connection.
        ShowWindow(window, SW_HIDE);
        zt::postWakeup();
        ASSERT_EQ(1, ttyOpenConnection(window, 0));
    }
    void TearDown() override
    {
        ttyCloseConnection(window);
        DestroyWindow(window);
    }

    // Sends bytes from the peer and, once they are all queued, lets the
    // window drain them as the host's notification would.
    void receive(const std::string &bytes)
    {
        ASSERT_TRUE(peer.write(bytes));
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= bytes.size(); }, 3000));
        zt::postWakeup();
        SendMessageA(window, WM_COMMNOTIFY, 0, 0);
        EXPECT_EQ(0u, ttyComStatInQue(window));
    }

    HWND caretWindow() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return info.hwndCaret;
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

TEST_F(ConnectedWindow, CaretLivesWithTheConnection)
{
    TtyState s = zt::readState(window);
    EXPECT_EQ(1, s.caretVisible);
    EXPECT_EQ(window, caretWindow());

    receive("ab\r\n");
    UpdateWindow(window);
    s = zt::readState(window);
    POINT p = {};
    GetCaretPos(&p);
    EXPECT_EQ(s.column * s.charWidth - s.scrollX, p.x);
    EXPECT_EQ(s.row * s.lineHeight - s.scrollY, p.y);

    std::string before = zt::screenText(window);
    ASSERT_EQ(1, ttyCloseConnection(window));
    s = zt::readState(window);
    EXPECT_EQ(0, s.caretVisible);
    EXPECT_NE(window, caretWindow());
    // Nothing clears the screen when the line closes.
    EXPECT_EQ(before, zt::screenText(window));
    EXPECT_EQ("ab", zt::screenRow(window, 0).substr(0, 2));
}

} // namespace
