// The repaint of a connected window while its drain holds the thread: the
// pixels show exactly the cells after every kind of change (cells written,
// overwritten, rows scrolled by one, by a few, by more than a screen, a
// scrolled view), for top-level windows and MDI children alike; a flooded
// line is repainted at most once per display frame; and a window that
// cannot be seen costs no drawing until it can.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

// The DLL's ExtTextOutA calls, counted at its import table: every row it
// draws is one. Its repaints of the old kind count too, for a window that
// must cost none.
std::atomic<int> textCalls{0};
std::atomic<int> redraws{0};
decltype(ExtTextOutA) *realTextOut = nullptr;
decltype(RedrawWindow) *realRedraw = nullptr;
decltype(UpdateWindow) *realUpdate = nullptr;

BOOL WINAPI countedRedraw(HWND window, const RECT *rect, HRGN region, UINT flags)
{
    ++redraws;
    return realRedraw(window, rect, region, flags);
}

BOOL WINAPI countedUpdate(HWND window)
{
    ++redraws;
    return realUpdate(window);
}

BOOL WINAPI countedTextOut(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text,
                           UINT count, const INT *dx)
{
    ++textCalls;
    return realTextOut(dc, x, y, options, rect, text, count, dx);
}

struct CountedText {
    zt::ImportPatch<decltype(ExtTextOutA)> patch{GetModuleHandleA("ZOTTA.dll"), "gdi32.dll",
                                                 "ExtTextOutA", countedTextOut};
    zt::ImportPatch<decltype(RedrawWindow)> redraw{GetModuleHandleA("ZOTTA.dll"), "user32.dll",
                                                   "RedrawWindow", countedRedraw};
    zt::ImportPatch<decltype(UpdateWindow)> update{GetModuleHandleA("ZOTTA.dll"), "user32.dll",
                                                   "UpdateWindow", countedUpdate};
    CountedText()
    {
        realTextOut = patch.real();
        realRedraw = redraw.real();
        realUpdate = update.real();
        textCalls = 0;
        redraws = 0;
    }
    int paints() const { return textCalls + redraws; }
};

// Rows of text, each ended by a carriage return (which also feeds the line).
std::string rows(int count, char first)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string row = "row " + std::to_string(i) + " ";
        row += std::string(static_cast<size_t>(10 + i % 20), static_cast<char>(first + i % 26));
        text += row + "\r";
    }
    return text;
}

struct RepaintedWindow : ::testing::TestWithParam<bool> {
    zt::KindWindow kind{GetParam()};
    HWND window = kind.window;
    zt::SerialPeer peer{zt::farEndOf(1)};

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(1, zt::openPort(window, 1));
        zt::pumpFor(50);
    }
    void TearDown() override { ttyCloseConnection(window); }

    // Lets the drain take the bytes while the peer writes them, as the
    // host's notification would. A drain ends at its first empty read once
    // a message waits (the caret's blink, the writer's last message); the
    // messages are then dispatched and the next notification sent, until
    // everything written has been read. No message is dispatched after
    // the last drain.
    void receive(const std::string &bytes)
    {
        DWORD drainThread = GetCurrentThreadId();
        std::atomic<bool> written{false};
        std::thread writer([&] {
            EXPECT_TRUE(peer.write(bytes));
            written = true;
            PostThreadMessageA(drainThread, WM_NULL, 0, 0);
        });
        for (;;) {
            bool last = written;
            SendMessageA(window, WM_COMMNOTIFY, 0, 4);
            if (last && ttyComStatInQue(window) == 0)
                break;
            zt::pumpPending();
            zt::postWakeup();
        }
        writer.join();
    }

    // The drain painted everything itself: nothing waits for a paint.
    void expectScreenShown(const std::string &what)
    {
        RECT left;
        EXPECT_FALSE(GetUpdateRect(window, &left, FALSE))
            << what << ": the drain left " << left.left << "," << left.top << "-" << left.right
            << "," << left.bottom << " unpainted";
        EXPECT_EQ("", zt::cellsDifferFromPixels(window)) << what;
    }
};

TEST_P(RepaintedWindow, PixelsShowTheCellsAfterEveryKindOfChange)
{
    const struct {
        const char *what;
        std::string bytes;
    } changes[] = {
        {"cells in the first row", "abc"},
        {"an overwrite after backspaces", "\b\bX"},
        {"rows down to the last, no scroll", "\r" + rows(18, 'a') + "last"},
        {"a scroll by one row", "\rone more"},
        {"a scroll by one row, cells after it", "\rafter the scroll"},
        {"scrolls by three rows", "x\ry\rz\rtail"},
        {"a scroll by more than a screen", "\r" + rows(25, 'A')},
        {"a row that wraps", std::string(100, 'w')},
        {"a scroll by more than a screen in one block of many", rows(200, 'k')},
        {"a scroll by nineteen rows", rows(19, 'n')},
        {"a scroll by twenty rows", rows(20, 'p')},
    };
    for (const auto &change : changes) {
        receive(change.bytes);
        expectScreenShown(change.what);
    }

    // The view scrolled (the client smaller than the grid): the grid's
    // pixels sit shifted, and scrolls must keep to them.
    RECT outer;
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, 0, 0, 200, 160, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    zt::pumpFor(50);
    SendMessageA(window, WM_VSCROLL, SB_BOTTOM, 0);
    SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, 0);
    zt::pumpFor(50);
    ASSERT_GT(zt::readState(window).scrollY, 0);
    for (const auto &change : {changes[3], changes[5], changes[6]}) {
        receive(change.bytes);
        expectScreenShown(std::string(change.what) + ", view scrolled");
    }
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A drain that finds several blocks queued holds the thread for all of
// them; it repaints at most once per display frame (16 ms) and once more
// as it returns, never once per block, and the screen is whole then.
TEST_P(RepaintedWindow, QueuedBlocksAreRepaintedOncePerFrame)
{
    const std::string text = rows(130, 'a'); // about 3.6 KiB: four blocks, each scrolls
    ASSERT_TRUE(peer.write(text));
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= text.size(); }, 3000));
    CountedText counted;
    ASSERT_NE(nullptr, realTextOut);
    textCalls = 0;
    zt::postWakeup();
    DWORD start = GetTickCount();
    SendMessageA(window, WM_COMMNOTIFY, 0, 4);
    DWORD elapsed = GetTickCount() - start;
    int calls = textCalls;
    EXPECT_EQ(0u, ttyComStatInQue(window));
    expectScreenShown("after the queued blocks");
    // Each repaint draws at most the 20 rows.
    int repaints = static_cast<int>(elapsed / 16) + 1;
    EXPECT_LE(calls, 20 * repaints) << calls << " rows drawn in " << elapsed << " ms";
}

// Minimised, a window's drain draws nothing; restored, it shows the cells.
TEST_P(RepaintedWindow, MinimisedWindowIsPaintedOnlyOnceRestored)
{
    receive("before\r");
    ShowWindow(window, SW_MINIMIZE);
    zt::pumpFor(50);
    {
        CountedText counted;
        receive("x\ry\r" + rows(30, 'm') + "tail");
        EXPECT_EQ(0, counted.paints()) << "the minimised window was painted";
    }
    ShowWindow(window, SW_RESTORE);
    zt::pumpFor(100);
    EXPECT_EQ("", zt::cellsDifferFromPixels(window));
}

// In high contrast the drain's repaint draws in the theme's text colour, as
// the paint does: the record's black on the theme's black window would
// not show.
TEST_P(RepaintedWindow, HighContrastRepaintDrawsInTheThemesTextColour)
{
    zt::ReportedHighContrast reported(true);
    ASSERT_TRUE(reported.patched());
    zt::DarkSystemColours dark;
    if (zt::LockedRecord record{window})
        record->textColor = RGB(0, 0, 0);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    for (const std::string &bytes : {std::string("abc"), "\r" + rows(3, 'h'), rows(25, 'H')}) {
        receive(bytes);
        EXPECT_EQ("", zt::cellsDifferFromPixels(window, GetSysColor(COLOR_WINDOWTEXT)));
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RepaintedWindow, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "MdiChild" : "TopLevel"; });

// An MDI child under a sibling: wholly covered it costs no drawing, partly
// covered its scrolls keep the parts they could not move for the paint;
// uncovered, it shows the cells either way.
TEST(CoveredMdiChild, DrawsNothingUntilUncoveredAndThenShowsTheCells)
{
    zt::SerialPeer peer(zt::farEndOf(1));
    ASSERT_TRUE(peer.ok());
    zt::MdiFrame frame = zt::createMdiFrame();
    HWND child = zt::createMdiChild(frame);
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(1, zt::openPort(child, 1));
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, frame.client, reinterpret_cast<POINT *>(&place), 2);
    auto receive = [&](const std::string &bytes) {
        ASSERT_TRUE(peer.write(bytes));
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(child) >= bytes.size(); }, 3000));
        zt::postWakeup();
        SendMessageA(child, WM_COMMNOTIFY, 0, 4);
    };
    receive(rows(25, 'a'));

    const struct {
        const char *what;
        int left, top; // the sibling's corner, from the child's
        bool wholly;
    } covers[] = {{"wholly covered", -10, -10, true}, {"its lower right covered", 60, 80, false}};
    for (const auto &cover : covers) {
        SCOPED_TRACE(cover.what);
        HWND sibling = zt::createMdiChild(frame, 400, 400);
        ASSERT_NE(nullptr, sibling);
        MoveWindow(sibling, place.left + cover.left, place.top + cover.top, 400, 400, TRUE);
        zt::pumpFor(100);
        {
            CountedText counted;
            receive("one\r");                     // a scroll by one row
            receive("two\rthree\r" + rows(3, 'q')); // by a few
            if (cover.wholly) {
                EXPECT_EQ(0, counted.paints()) << "the covered child was painted";
            }
        }
        DestroyWindow(sibling);
        zt::pumpFor(150);
        EXPECT_EQ("", zt::cellsDifferFromPixels(child));
    }
    ttyCloseConnection(child);
    zt::destroyMdiFrame(frame);
}

} // namespace
