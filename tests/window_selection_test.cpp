// Selecting, copying and the history view with mouse, wheel, scroll-bar
// and keyboard messages on a real window, the clipboard read back: drags,
// double and triple clicks, Shift+click, the context menu, wrapped and
// history rows, a selection that moves with its text or is written over,
// and the view that stays where the user put it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace {

using zt::clipboardText;
using zt::clipboardWide;
using zt::HeldKeys;

void setClipboard(const std::string &text)
{
    ASSERT_TRUE(zt::setClipboardText(text));
}

struct SelectionWindow : ::testing::Test {
    HWND window = nullptr;
    int width = 400, height = 400;
    void SetUp() override
    {
        window = zt::createTtyWindow(width, height);
        ASSERT_NE(nullptr, window);
        zt::setLocalEcho(window, true);
    }
    void TearDown() override { DestroyWindow(window); }
    void show(const std::string &text) { zt::showText(window, text); }
    // The client point in the middle of cell column, row of the view.
    LPARAM at(int column, int row)
    {
        TtyState s = zt::readState(window);
        return MAKELPARAM(column * s.charWidth - s.scrollX + s.charWidth / 2,
                          row * s.lineHeight - s.scrollY + s.lineHeight / 2);
    }
    void press(int column, int row, WPARAM keys = 0)
    {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, at(column, row));
        SendMessageA(window, WM_LBUTTONUP, keys, at(column, row));
    }
    void drag(int fromColumn, int fromRow, int toColumn, int toRow)
    {
        // Far from the last press, so that it starts no double-click.
        Sleep(GetDoubleClickTime() + 50);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(fromColumn, fromRow));
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(toColumn, toRow));
        SendMessageA(window, WM_LBUTTONUP, 0, at(toColumn, toRow));
    }
    std::string copied()
    {
        setClipboard("<unchanged>");
        HeldKeys keys({VK_CONTROL});
        SendMessageA(window, WM_KEYDOWN, VK_INSERT, 0);
        return clipboardText();
    }
    // How many pixels of cell column, row of the view are in the text
    // colour: a selected cell is drawn inverted.
    int inkedPixels(int column, int row)
    {
        UpdateWindow(window);
        TtyState s = zt::readState(window);
        HDC dc = GetDC(window);
        int inked = 0;
        for (int y = 0; y < s.lineHeight; ++y)
            for (int x = 0; x < s.charWidth; ++x)
                inked += GetPixel(dc, column * s.charWidth - s.scrollX + x,
                                  row * s.lineHeight - s.scrollY + y) == s.textColor;
        ReleaseDC(window, dc);
        return inked;
    }
    int cellPixels()
    {
        TtyState s = zt::readState(window);
        return s.charWidth * s.lineHeight;
    }
    // The history bar: its position is the view's top among the rows. It
    // follows the rows that came once the window's thread is idle.
    int barPosition()
    {
        zt::pumpFor(50);
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(window, SB_VERT, &info);
        return info.nPos;
    }
    bool markShown()
    {
        UpdateWindow(window);
        RECT client;
        GetClientRect(window, &client);
        HDC dc = GetDC(window);
        COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom - 1);
        ReleaseDC(window, dc);
        return pixel == GetSysColor(COLOR_HIGHLIGHT);
    }
};

using zt::numberedLines;

TEST_F(SelectionWindow, DragSelectsCellsShownInvertedAndCopyGivesText)
{
    show("hello world   \r second row\r");
    EXPECT_EQ("<unchanged>", copied()) << "nothing selected, nothing copied";
    drag(6, 0, 3, 1);
    EXPECT_EQ(cellPixels(), inkedPixels(13, 0)) << "a selected blank is drawn inverted";
    EXPECT_EQ(0, inkedPixels(13, 2)) << "an unselected blank";
    // Trailing blanks of the first row go; CR LF joins the rows.
    EXPECT_EQ("world\r\n sec", copied());
    EXPECT_EQ(L"world\r\n sec", clipboardWide());
    // Dragged backwards, the same cells.
    drag(3, 1, 6, 0);
    EXPECT_EQ("world\r\n sec", copied());
    // Ctrl+Shift+C copies too.
    drag(0, 0, 4, 0);
    setClipboard("<unchanged>");
    {
        HeldKeys keys({VK_CONTROL, VK_SHIFT});
        SendMessageA(window, WM_KEYDOWN, 'C', 0);
    }
    EXPECT_EQ("hello", clipboardText());
    // A plain click drops the selection.
    drag(2, 3, 2, 3);
    EXPECT_EQ("<unchanged>", copied());
    EXPECT_EQ(0, inkedPixels(13, 0));
}

TEST_F(SelectionWindow, DoubleClickWordTripleClickRowShiftClickExtends)
{
    show("cd /usr/bin; ls\rnext row here\r");
    Sleep(GetDoubleClickTime() + 50);
    press(5, 0);
    press(5, 0);
    EXPECT_EQ("/usr/bin", copied());
    press(5, 0);
    EXPECT_EQ("cd /usr/bin; ls", copied());
    // Shift+click moves the far end.
    drag(0, 0, 1, 0);
    press(3, 1, MK_SHIFT);
    EXPECT_EQ("cd /usr/bin; ls\r\nnext", copied());
}

TEST_F(SelectionWindow, WrappedAndHistoryRowsAndSelectAll)
{
    const std::string wide(50, 'w');
    show("first\r" + wide + "\r" + numberedLines(0, 29));
    // "first", the 50 cells (two rows and the wrap's empty one) went up.
    const int kept = 4 + 30 - 19;
    ASSERT_EQ(kept, barPosition());
    {
        HeldKeys keys({VK_SHIFT});
        SendMessageA(window, WM_KEYDOWN, VK_PRIOR, 0);
    }
    ASSERT_EQ(0, barPosition()) << "the view's top is the oldest row";
    drag(0, 0, 5, 4);
    EXPECT_EQ("first\r\n" + wide + "\r\nline 0", copied());

    SendMessageA(window, WM_COMMAND, CMD_SELECT_ALL, 0);
    char all[4096];
    int length = ttyGetScreenText(window, -kept, all, sizeof all);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(all, length), copied());
}

TEST_F(SelectionWindow, SelectionMovesWithItsTextAndGoesWhenWrittenOver)
{
    show("\r\rkeep me\r");
    drag(0, 2, 3, 2);
    show(numberedLines(0, 19));
    EXPECT_EQ("keep", copied()) << "three rows up, and into the history";

    zt::clearScreen(window);
    {
        zt::LockedRecord record(window);
        record->newLine = 0;
    }
    show("abcdef\r");
    drag(2, 0, 4, 0);
    show("xy");
    EXPECT_EQ("cde", copied()) << "cells before the selection";
    show("z");
    EXPECT_EQ("<unchanged>", copied()) << "its first cell written over";
}

TEST_F(SelectionWindow, ContextMenuOffersCopyPasteSelectAll)
{
    show("menu text\r");
    std::string items;
    zt::WindowWatcher watcher("#32768", nullptr, [&items](HWND menuWindow) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            if (!*text)
                continue; // the separator
            bool grayed = (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
            items += std::string(text) + (grayed ? " (grayed)" : "") + ";";
        }
        // Select All by its mnemonic.
        PostMessageA(menuWindow, WM_KEYDOWN, 'A', 0);
    });
    POINT corner = {10, 10};
    ClientToScreen(window, &corner);
    SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(corner.x, corner.y));
    ASSERT_TRUE(watcher.wait());
    EXPECT_EQ("&Copy\tCtrl+Shift+C (grayed);&Paste\tCtrl+Shift+V (grayed);Select &All;", items);
    zt::pumpFor(100);
    EXPECT_EQ(0u, copied().find("menu text\r\n"));
}

TEST_F(SelectionWindow, HistoryViewStaysWhereTheUserPutItUntilTyping)
{
    show(numberedLines(0, 99));
    const int bottom = 100 - 19;
    ASSERT_EQ(bottom, barPosition());
    EXPECT_FALSE(markShown());

    struct Step {
        const char *what;
        UINT message;
        WPARAM wParam;
        int key; // held while it is sent (0: none)
        int position;
    };
    const Step steps[] = {
        {"wheel one notch back", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, bottom - 3},
        {"Shift+Page Up", WM_KEYDOWN, VK_PRIOR, VK_SHIFT, bottom - 23},
        {"bar line down", WM_VSCROLL, SB_LINEDOWN, 0, bottom - 22},
        {"Shift+Page Down", WM_KEYDOWN, VK_NEXT, VK_SHIFT, bottom - 2},
        {"Page Up alone is a key for the line", WM_KEYDOWN, VK_PRIOR, 0, bottom - 2},
        {"bar to the top", WM_VSCROLL, SB_TOP, 0, 0},
        {"wheel forward past the bottom", WM_MOUSEWHEEL,
         MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 40)), 0, bottom},
        {"bar line up", WM_VSCROLL, SB_LINEUP, 0, bottom - 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key) {
            HeldKeys keys({s.key});
            SendMessageA(window, s.message, s.wParam, 0);
        } else {
            SendMessageA(window, s.message, s.wParam, 0);
        }
        EXPECT_EQ(s.position, barPosition());
        EXPECT_EQ(s.position != bottom, markShown());
    }
    // New rows come below; the view keeps its rows.
    show(numberedLines(100, 109));
    EXPECT_EQ(bottom - 1, barPosition());
    EXPECT_TRUE(markShown());
    // A typed key brings it back (the window is not connected: a beep).
    SendMessageA(window, WM_CHAR, 'x', 0);
    EXPECT_EQ(bottom + 10, barPosition());
    EXPECT_FALSE(markShown());

    // A history made smaller under a view scrolled back: the view keeps to
    // the rows left, and with none left it is back at the live screen.
    SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(1, ttySetHistorySize(window, 5));
    EXPECT_EQ(0, barPosition());
    EXPECT_TRUE(markShown());
    ASSERT_EQ(1, ttySetHistorySize(window, 0));
    EXPECT_FALSE(markShown());
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(window, SB_VERT, &info);
    EXPECT_EQ(0, info.nMax) << "the bar is hidden again";
}

// An MDI child selects, copies and scrolls its history as a top-level
// window does: its procedure hands the same messages on.
TEST(SelectionKinds, MdiChildSelectsCopiesAndScrollsBack)
{
    zt::KindWindow kind(true);
    ASSERT_NE(nullptr, kind.window);
    zt::setLocalEcho(kind.window, true);
    std::string text = "child text\r";
    for (int i = 0; i < 25; ++i)
        text += "more\r";
    zt::showText(kind.window, text);
    {
        HeldKeys keys({VK_SHIFT});
        SendMessageA(kind.window, WM_KEYDOWN, VK_PRIOR, 0);
    }
    TtyState s = zt::readState(kind.window);
    auto at = [&](int column, int row) {
        return MAKELPARAM(column * s.charWidth - s.scrollX + 1, row * s.lineHeight - s.scrollY + 1);
    };
    SendMessageA(kind.window, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0));
    SendMessageA(kind.window, WM_MOUSEMOVE, MK_LBUTTON, at(4, 0));
    SendMessageA(kind.window, WM_LBUTTONUP, 0, at(4, 0));
    setClipboard("<unchanged>");
    SendMessageA(kind.window, WM_COMMAND, CMD_COPY, 0);
    EXPECT_EQ("child", clipboardText());
}

// A click of the real mouse (SendInput) on a window without the focus
// focuses it as before, and selects nothing.
TEST_F(SelectionWindow, PlainClickStillFocuses)
{
    HWND other = zt::createTtyWindow(200, 200);
    ASSERT_NE(nullptr, other);
    SetWindowPos(other, nullptr, 450, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetForegroundWindow(other);
    SetFocus(other);
    zt::pumpFor(100);
    ASSERT_EQ(other, GetFocus());

    POINT point = {30, 30};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(2u, SendInput(2, clicks, sizeof clicks[0]));
    EXPECT_TRUE(zt::pumpUntil([&] { return GetFocus() == window; }, 3000));
    EXPECT_EQ("<unchanged>", copied());
    DestroyWindow(other);
}

// A window lower than the grid keeps its bar for the grid; the wheel and
// the keys still move the history.
struct SmallSelectionWindow : SelectionWindow {
    SmallSelectionWindow() { height = 150; }
};

TEST_F(SmallSelectionWindow, BarScrollsTheGridAndTheWheelTheHistory)
{
    show(numberedLines(0, 49));
    ASSERT_GT(zt::readState(window).maxScrollY, 0);
    const int scrollY = zt::readState(window).scrollY;
    SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(zt::readState(window).scrollY, scrollY) << "the bar moves over the grid";
    EXPECT_FALSE(markShown());
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_TRUE(markShown()) << "the wheel went into the history";
    SendMessageA(window, WM_CHAR, 'x', 0);
    EXPECT_FALSE(markShown());

    // Grown until the grid fits, the bar is the history's; shrunk again,
    // the grid's. Each resize settles (the bar's coming and going resizes
    // the client area once more).
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 400, 400, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(0, zt::readState(window).maxScrollY);
    EXPECT_EQ(50 - 19 - 3, barPosition());
    SendMessageA(window, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(50 - 19 - 4, barPosition());
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 400, 150, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_GT(zt::readState(window).maxScrollY, 0);
    EXPECT_EQ(zt::readState(window).scrollY, barPosition()) << "the grid's bar again";
}

} // namespace
