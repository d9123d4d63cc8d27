// The screen of a real TTY window: what a write marks for repainting, where
// the paint puts the cells, the scroll bars and scroll codes, the caret
// contract and the font. The classes are registered for this program, so
// the handlers can be called directly and the record read in place.
#include <gtest/gtest.h>

#include <string>

#include "frame/internal.h"
#include "screen/screen_buffer.h"
#include "support_core.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);

HINSTANCE self()
{
    return GetModuleHandleA(nullptr);
}

using zt::pumpFor;

struct ScreenWindow : ::testing::Test {
    HWND window = nullptr;

    static void SetUpTestSuite() { RegisterTTYWindow(self()); }

    void SetUp() override
    {
        // The style of ttyCreateTTYWindow's windows, but never activated:
        // other test programs share the display, and handing the activation
        // to one of their windows (when ours hides, minimises or goes away)
        // would make this program wait on theirs.
        window = CreateWindowExA(WS_EX_NOACTIVATE, ZOTTA_WND_CLASS, "",
                                 WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX,
                                 10, 10, 400, 400, nullptr, nullptr, self(), nullptr);
        ASSERT_NE(nullptr, window);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        pumpFor(50);
        UpdateWindow(window);
    }
    void TearDown() override
    {
        // Without a connection the window's destruction has nothing to
        // close; the test only pretended to be connected.
        if (StateLock lock{window}) {
            lock->connected = 0;
            lock->caretVisible = 0;
        }
        DestroyCaret();
        DestroyWindow(window);
    }

    TtyState state() const
    {
        StateLock lock(window);
        return *lock.state;
    }
    int cw() const { return state().charWidth; }
    int lh() const { return state().lineHeight; }

    void write(const std::string &bytes)
    {
        EXPECT_EQ(1, screenWrite(window, bytes.data(), static_cast<int>(bytes.size())));
    }

    // The update region as a region equal test can use; caller deletes it.
    HRGN updateRegion() const
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(window, region, FALSE);
        return region;
    }
    bool updateRegionIs(HRGN want) const
    {
        HRGN got = updateRegion();
        bool same = EqualRgn(got, want);
        DeleteObject(got);
        DeleteObject(want);
        return same;
    }
    HRGN cellsRegion(int row, int firstColumn, int lastColumn) const
    {
        TtyState s = state();
        int left = firstColumn * s.charWidth - s.scrollX;
        int top = row * s.lineHeight - s.scrollY;
        return CreateRectRgn(left, top, (lastColumn + 1) * s.charWidth - s.scrollX,
                             top + s.lineHeight);
    }

    // Paints the client area red behind the library's back, then lets the
    // window repaint it without erasing: what stays red was not drawn.
    void repaintOverRed()
    {
        fillRed();
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    void fillRed()
    {
        UpdateWindow(window);
        HDC dc = GetDC(window);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(kRed);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
    COLORREF pixel(int x, int y) const
    {
        HDC dc = GetDC(window);
        COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return color;
    }
    // Pixels of the cell's rectangle that are not the window colour.
    int inkIn(int column, int row) const
    {
        TtyState s = state();
        COLORREF background = GetSysColor(COLOR_WINDOW);
        int ink = 0;
        HDC dc = GetDC(window);
        for (int y = 0; y < s.lineHeight; ++y)
            for (int x = 0; x < s.charWidth; ++x)
                if (GetPixel(dc, column * s.charWidth - s.scrollX + x,
                             row * s.lineHeight - s.scrollY + y) != background)
                    ++ink;
        ReleaseDC(window, dc);
        return ink;
    }

    void resizeClient(int width, int height)
    {
        RECT outer = {0, 0, width, height};
        AdjustWindowRectEx(&outer, GetWindowLongA(window, GWL_STYLE), FALSE,
                           GetWindowLongA(window, GWL_EXSTYLE));
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpFor(30);
    }

    // Hidden first, so that no other program's window can take the focus
    // and with it the caret while the test looks at it.
    void pretendConnected()
    {
        ShowWindow(window, SW_HIDE);
        pumpFor(10);
        StateLock lock(window);
        lock->connected = 1;
    }

    HWND caretWindow() const
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return info.hwndCaret;
    }
    POINT caretPos() const
    {
        POINT p = {-999, -999};
        GetCaretPos(&p);
        return p;
    }
    POINT cellCorner(int column, int row) const
    {
        TtyState s = state();
        return {column * s.charWidth - s.scrollX, row * s.lineHeight - s.scrollY};
    }
};

// ---- What a write marks for repainting ----

TEST_F(ScreenWindow, WriteMarksExactlyTheCellsItWrote)
{
    write("abc");
    EXPECT_TRUE(updateRegionIs(cellsRegion(0, 0, 2)));
    ValidateRect(window, nullptr);

    // Two rows, and an overwrite after a backspace inside the first run.
    write("\b\bX\nyz");
    HRGN want = cellsRegion(0, 1, 1);
    HRGN second = cellsRegion(1, 2, 3);
    CombineRgn(want, want, second, RGN_OR);
    DeleteObject(second);
    EXPECT_TRUE(updateRegionIs(want));
    ValidateRect(window, nullptr);

    // Controls alone write no cell.
    write("\b\r\n");
    RECT any;
    EXPECT_FALSE(GetUpdateRect(window, &any, FALSE));
}

TEST_F(ScreenWindow, ScrollMarksTheWholeClientWithoutErasing)
{
    {
        StateLock lock(window);
        lock->row = kLastRow;
    }
    write("a\nbc");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_TRUE(updateRegionIs(CreateRectRgnIndirect(&client)));
    std::string screen(state().screen, sizeof state().screen);
    EXPECT_EQ("a", screen.substr(18 * 40, 1));
    EXPECT_EQ(" bc", screen.substr(19 * 40, 3));


    // Nothing asks for an erase: the paint draws the cells opaque itself,
    // and the margin keeps what was there.
    repaintOverRed();
    fillRed();
    write("\n");
    UpdateWindow(window);
    EXPECT_EQ(kRed, pixel(1, 1));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), pixel(2, 2));
}

TEST_F(ScreenWindow, WriteResults)
{
    EXPECT_EQ(1, screenWrite(window, "abc", 0));
    EXPECT_EQ(1, screenWrite(window, "abc", -3));
    EXPECT_EQ(std::string(40, ' '), std::string(state().screen, 40));
    EXPECT_EQ(0, state().column);

    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    EXPECT_EQ(0, screenWrite(other, "abc", 3));
    EXPECT_EQ(0, moveCaret(other));
    EXPECT_EQ(0, onPaint(other));
    EXPECT_EQ(0, onSize(other, 10, 10));
    EXPECT_EQ(0, onVScroll(other, SB_LINEDOWN, 0));
    EXPECT_EQ(0, onHScroll(other, SB_LINEDOWN, 0));
    EXPECT_EQ(0, onSetFocus(other));
    EXPECT_EQ(0, onKillFocus(other));
    EXPECT_EQ(0, setupFont(other, nullptr));
    DestroyWindow(other);
}

// ---- Painting ----

TEST_F(ScreenWindow, GridStartsTwoPixelsInAndKeepsThatThroughSizeChanges)
{
    COLORREF background = GetSysColor(COLOR_WINDOW);
    for (int size : {400, 380, 420, 400}) {
        SCOPED_TRACE(size);
        resizeClient(size, size);
        TtyState s = state();
        ASSERT_EQ(-2, s.scrollX);
        ASSERT_EQ(-2, s.scrollY);
        repaintOverRed();
        int right = 2 + 40 * s.charWidth, bottom = 2 + 20 * s.lineHeight;
        // The margin and what lies beyond the grid are not drawn.
        EXPECT_EQ(kRed, pixel(1, 1));
        EXPECT_EQ(kRed, pixel(1, 5));
        EXPECT_EQ(kRed, pixel(5, 1));
        EXPECT_EQ(kRed, pixel(right, 5));
        EXPECT_EQ(kRed, pixel(5, bottom));
        // Cell (0, 0) starts at (2, 2); the grid ends with cell (39, 19).
        EXPECT_EQ(background, pixel(2, 2));
        EXPECT_EQ(background, pixel(right - 1, bottom - 1));
    }
}

TEST_F(ScreenWindow, CharactersAreDrawnInTheirCells)
{
    write("W");
    {
        StateLock lock(window);
        lock->column = 5;
        lock->row = 3;
    }
    write("#");
    repaintOverRed();
    EXPECT_GT(inkIn(0, 0), 0);
    EXPECT_EQ(0, inkIn(1, 0));
    EXPECT_EQ(0, inkIn(0, 1));
    EXPECT_GT(inkIn(5, 3), 0);
    EXPECT_EQ(0, inkIn(4, 3));
    EXPECT_EQ(0, inkIn(6, 3));
}

TEST_F(ScreenWindow, PaintOfAMinimisedWindowDrawsNothing)
{
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    pumpFor(30);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_EQ(0, onPaint(window));
    EXPECT_EQ(1, screenWrite(window, "abc", 3));
    // What was written waits for the window to come back.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pumpFor(30);
    repaintOverRed();
    EXPECT_GT(inkIn(0, 0), 0);
}

// ---- Size and scrolling ----

TEST_F(ScreenWindow, SizeSetsMaximaAndShowsBarsOnlyWhileTheGridDoesNotFit)
{
    int gridWidth = 40 * cw(), gridHeight = 20 * lh();
    resizeClient(gridWidth + 50, gridHeight + 50);
    TtyState s = state();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, s.clientWidth);
    EXPECT_EQ(client.bottom, s.clientHeight);
    EXPECT_EQ(0, s.maxScrollX);
    EXPECT_EQ(0, s.maxScrollY);
    LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_FALSE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);

    // Showing a bar shrinks the client area and sends a WM_SIZE of its own
    // from inside this one, so only the vertical axis is sure to end with
    // the real client size; the maxima follow the sizes the record holds.
    resizeClient(gridWidth / 2, gridHeight / 2);
    s = state();
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, s.clientHeight);
    EXPECT_EQ(gridWidth - s.clientWidth, s.maxScrollX);
    EXPECT_EQ(gridHeight - s.clientHeight, s.maxScrollY);
    int low = -1, high = -1;
    GetScrollRange(window, SB_VERT, &low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(s.maxScrollY, high);
    GetScrollRange(window, SB_HORZ, &low, &high);
    EXPECT_EQ(s.maxScrollX, high);
    style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_TRUE(style & WS_HSCROLL);
    // A size change never raises an offset: the margin stays.
    EXPECT_EQ(-2, s.scrollX);
    EXPECT_EQ(-2, s.scrollY);
}

TEST_F(ScreenWindow, SizeTakesTheLowSixteenBits)
{
    // Sizes that fit the grid, so that no bar appears and sends its own
    // WM_SIZE in between.
    EXPECT_EQ(1, onSize(window, 0x10000 + 600, 0x20000 + 700));
    TtyState s = state();
    EXPECT_EQ(600, s.clientHeight);
    EXPECT_EQ(700, s.clientWidth);
    EXPECT_EQ(0, s.maxScrollY);
    EXPECT_EQ(0, s.maxScrollX);
}

TEST_F(ScreenWindow, ScrollCodesMoveTheViewWithinTheRange)
{
    resizeClient(100, 100);
    struct Step {
        const char *name;
        UINT message;
        int code;
        int position;
        int result;
        // The offset after the step: 'm' maximum, 'l' one line from the
        // margin, 'L' one line, 'z' zero, 'k' as before.
        char offset;
    };
    const Step steps[] = {
        {"line down from the margin", WM_VSCROLL, SB_LINEDOWN, 0, 1, 'l'},
        {"line right from the margin", WM_HSCROLL, SB_LINERIGHT, 0, 1, 'l'},
        {"thumb being dragged", WM_VSCROLL, SB_THUMBTRACK, 30, 0, 'k'},
        {"end of scroll", WM_HSCROLL, SB_ENDSCROLL, 0, 0, 'k'},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 0, 1, 'm'},
        {"right", WM_HSCROLL, SB_RIGHT, 0, 1, 'm'},
        {"page down at the bottom", WM_VSCROLL, SB_PAGEDOWN, 0, 1, 'm'},
        {"line right at the end", WM_HSCROLL, SB_LINERIGHT, 0, 1, 'm'},
        {"top", WM_VSCROLL, SB_TOP, 0, 1, 'z'},
        {"left", WM_HSCROLL, SB_LEFT, 0, 1, 'z'},
        {"line up at 0", WM_VSCROLL, SB_LINEUP, 0, 1, 'z'},
        {"page left at 0", WM_HSCROLL, SB_PAGELEFT, 0, 1, 'z'},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, 1, 'L'},
        {"thumb let go past the end", WM_VSCROLL, SB_THUMBPOSITION, 60000, 1, 'm'},
        {"thumb let go past the end", WM_HSCROLL, SB_THUMBPOSITION, 60000, 1, 'm'},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        bool vertical = step.message == WM_VSCROLL;
        TtyState before = state();
        int offsetBefore = vertical ? before.scrollY : before.scrollX;
        auto handler = vertical ? onVScroll : onHScroll;
        EXPECT_EQ(step.result, handler(window, step.code, step.position));
        TtyState after = state();
        int line = vertical ? after.lineHeight : after.charWidth;
        int maximum = vertical ? after.maxScrollY : after.maxScrollX;
        int offset = vertical ? after.scrollY : after.scrollX;
        int want = step.offset == 'm'   ? maximum
                   : step.offset == 'l' ? line - 2
                   : step.offset == 'L' ? line
                   : step.offset == 'z' ? 0
                                        : offsetBefore;
        EXPECT_EQ(want, offset);
        if (step.result) {
            EXPECT_EQ(offset, GetScrollPos(window, vertical ? SB_VERT : SB_HORZ));
        }
        // The other axis does not move.
        EXPECT_EQ(vertical ? before.scrollX : before.scrollY, vertical ? after.scrollX : after.scrollY);
    }
}

TEST_F(ScreenWindow, ScrolledViewPaintsTheGridShifted)
{
    resizeClient(100, 100);
    onVScroll(window, SB_BOTTOM, 0);
    onHScroll(window, SB_LINERIGHT, 0);
    // Enlarging so that the maximum falls below the offset lowers the
    // offset to the new maximum.
    TtyState s = state();
    int gridHeight = 20 * s.lineHeight;
    resizeClient(100, gridHeight - 10);
    s = state();
    EXPECT_EQ(s.maxScrollY, s.scrollY);
    EXPECT_EQ(s.charWidth - 2, s.scrollX);

    // The characters land where the offsets put their cells.
    {
        StateLock lock(window);
        lock->column = 2;
        lock->row = kLastRow;
    }
    write("#");
    repaintOverRed();
    EXPECT_GT(inkIn(2, kLastRow), 0);
    EXPECT_EQ(0, inkIn(2, kLastRow - 1));
    EXPECT_EQ(0, inkIn(1, kLastRow));
    EXPECT_EQ(0, inkIn(3, kLastRow));
}

// A scroll moves what is already drawn and leaves only the uncovered strip
// to the paint, so a contents move the wrong way (or none) shows as a cell
// drawn where the offsets no longer put it.
TEST_F(ScreenWindow, ScrollMovesTheDrawnContentsWithTheView)
{
    resizeClient(100, 100);
    {
        StateLock lock(window);
        lock->column = 3;
        lock->row = 4;
    }
    // Far enough from the corner that the cell and its neighbours stay in
    // the client area through these steps (pixels outside it read as ink).
    write("#");
    UpdateWindow(window);
    ASSERT_GT(inkIn(3, 4), 0);
    struct Step {
        const char *name;
        UINT message;
        int code;
    };
    const Step steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN},
        {"line right", WM_HSCROLL, SB_LINERIGHT},
        {"line down again", WM_VSCROLL, SB_LINEDOWN},
        {"line up", WM_VSCROLL, SB_LINEUP},
        {"line left", WM_HSCROLL, SB_LINELEFT},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(1, (step.message == WM_VSCROLL ? onVScroll : onHScroll)(window, step.code, 0));
        UpdateWindow(window);
        // Read straight after the paint, the moved bits sometimes are not
        // there yet under Wine; a short pump lets them arrive.
        pumpFor(30);
        EXPECT_GT(inkIn(3, 4), 0);
        EXPECT_EQ(0, inkIn(3, 3));
        EXPECT_EQ(0, inkIn(3, 5));
        EXPECT_EQ(0, inkIn(2, 4));
        EXPECT_EQ(0, inkIn(4, 4));
    }
}

// ---- Caret ----

TEST_F(ScreenWindow, NoCaretWithoutAConnection)
{
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(1, onSetFocus(window));
    EXPECT_EQ(0, state().caretVisible);
    EXPECT_NE(window, caretWindow());

    // moveCaret leaves a caret it did not make alone.
    CreateCaret(window, nullptr, 3, 3);
    SetCaretPos(50, 60);
    write("\r\n\b");
    EXPECT_EQ(1, moveCaret(window));
    POINT p = caretPos();
    EXPECT_EQ(50, p.x);
    EXPECT_EQ(60, p.y);
    DestroyCaret();
}

TEST_F(ScreenWindow, CaretFollowsControlsButNotCharacters)
{
    pretendConnected();
    // The focus brings the caret (WM_SETFOCUS runs onSetFocus).
    SetFocus(window);
    EXPECT_EQ(1, state().caretVisible);
    EXPECT_EQ(window, caretWindow());
    POINT p = caretPos();
    EXPECT_EQ(2, p.x);
    EXPECT_EQ(2, p.y);

    struct Step {
        const char *bytes;
        int column, row; // where the caret stands afterwards
    };
    const Step steps[] = {
        {"abc", 0, 0},   // characters leave it behind
        {"\b", 2, 0},    // a backspace brings it to the cursor
        {"xy", 2, 0},
        {"\n", 4, 1},    // a line feed keeps the column
        {"q\r", 0, 2},   // a carriage return with newLine feeds a line
        {"zz\bw", 1, 2}, // only the backspace counts, the w comes after it
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.bytes);
        write(step.bytes);
        POINT want = cellCorner(step.column, step.row);
        p = caretPos();
        EXPECT_EQ(want.x, p.x);
        EXPECT_EQ(want.y, p.y);
    }

    // A paint puts it on the cursor, which is one cell further on.
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_EQ(1, onPaint(window));
    POINT want = cellCorner(state().column, state().row);
    p = caretPos();
    EXPECT_EQ(want.x, p.x);
    EXPECT_EQ(want.y, p.y);
}

TEST_F(ScreenWindow, SecondFocusMakesNoSecondCaretButMovesIt)
{
    pretendConnected();
    SetFocus(window);
    write("abcd");
    EXPECT_EQ(1, onSetFocus(window));
    EXPECT_EQ(1, state().caretVisible);
    POINT want = cellCorner(4, 0);
    POINT p = caretPos();
    EXPECT_EQ(want.x, p.x);
    EXPECT_EQ(want.y, p.y);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    EXPECT_EQ(window, info.hwndCaret);
    EXPECT_EQ(state().charWidth, info.rcCaret.right - info.rcCaret.left);
    EXPECT_EQ(state().lineHeight, info.rcCaret.bottom - info.rcCaret.top);

    EXPECT_EQ(1, onKillFocus(window));
    EXPECT_EQ(0, state().caretVisible);
    EXPECT_NE(window, caretWindow());
}

TEST_F(ScreenWindow, ConnectedWindowWithoutTheFocusMakesNoCaret)
{
    pretendConnected();
    ASSERT_NE(window, GetFocus());
    EXPECT_EQ(1, onSetFocus(window));
    EXPECT_EQ(0, state().caretVisible);
    EXPECT_NE(window, caretWindow());
}

TEST_F(ScreenWindow, MinimisedWindowMakesNoCaretAndLosesItsOwnWithTheFocus)
{
    pretendConnected();
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    pumpFor(30);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_EQ(0, onSetFocus(window));
    EXPECT_EQ(0, state().caretVisible);

    ShowWindow(window, SW_SHOWNOACTIVATE);
    pumpFor(30);
    SetFocus(window);
    ASSERT_EQ(1, state().caretVisible);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    pumpFor(30);
    ASSERT_TRUE(IsIconic(window));
    // Whatever the window system sent on the way down, losing the focus
    // while minimised takes the caret too.
    EXPECT_EQ(1, onKillFocus(window));
    EXPECT_EQ(0, state().caretVisible);
    EXPECT_NE(window, caretWindow());
}

// Any CreateCaret of the thread takes the caret over; the window's kill
// focus and close then leave the new owner's caret alone.
TEST_F(ScreenWindow, CaretTakenByAnotherWindowIsLeftToIt)
{
    pretendConnected();
    SetFocus(window);
    ASSERT_EQ(window, caretWindow());
    HWND other = CreateWindowExA(WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    CreateCaret(other, nullptr, 2, 2);
    ASSERT_EQ(other, caretWindow());
    EXPECT_EQ(1, onKillFocus(window));
    EXPECT_EQ(0, state().caretVisible);
    EXPECT_EQ(other, caretWindow());
    DestroyCaret();
    DestroyWindow(other);
}

// ---- Font ----

TEST_F(ScreenWindow, FontGivesTheCellAndTheFirstSizeIsTheOuterOne)
{
    TtyState s = state();
    ASSERT_NE(nullptr, s.font);
    HDC dc = GetDC(window);
    HGDIOBJ kept = SelectObject(dc, s.font);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, kept);
    ReleaseDC(window, dc);
    EXPECT_EQ(metrics.tmAveCharWidth, s.charWidth);
    EXPECT_EQ(metrics.tmHeight + metrics.tmExternalLeading, s.lineHeight);
    EXPECT_GT(s.charWidth, 0);
    EXPECT_GT(s.lineHeight, 0);

    RECT outer;
    GetWindowRect(window, &outer);
    {
        StateLock lock(window);
        HFONT previous = lock->font;
        EXPECT_EQ(1, setupFont(window, lock.state));
        EXPECT_NE(previous, lock->font);
        // The old font is gone, not leaked.
        EXPECT_EQ(0, GetObjectType(previous));
        EXPECT_EQ(outer.right - outer.left, lock->clientWidth);
        EXPECT_EQ(outer.bottom - outer.top, lock->clientHeight);
    }
}

} // namespace
