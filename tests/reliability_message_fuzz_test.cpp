// Window messages with arguments nobody should send: random sizes, scroll
// codes and thumb positions, menu handles, socket notifications and comm
// notifications, in random order, to a top-level TTY window and an MDI
// child, idle and in network mode. After every message the record stays
// inside its ranges, the screen is untouched and the window lives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_support.h"
#include "zotta.h"

namespace {

// A small fixed-seed generator, so that a failure repeats.
struct Random {
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

Sent randomMessage(Random &r, HWND window)
{
    static const UINT messages[] = {
        WM_SIZE, WM_HSCROLL,       WM_VSCROLL,       WM_PAINT,        WM_SETFOCUS,  WM_KILLFOCUS,
        WM_CHAR, WM_INITMENUPOPUP, WM_SOCKET_ACCEPT, WM_SOCKET_EVENT, WM_COMMNOTIFY};
    Sent s = {messages[r.below(sizeof messages / sizeof messages[0])], r.next(),
              static_cast<LPARAM>(r.next())};
    switch (s.message) {
    case WM_SIZE:
        // Mostly sizes a window can have, sometimes none or the largest.
        if (r.below(4))
            s.lParam = MAKELPARAM(r.below(800), r.below(800));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (r.below(4))
            s.wParam = MAKEWPARAM(r.below(9), r.below(2000));
        s.lParam = 0;
        break;
    case WM_INITMENUPOPUP:
        if (r.below(2)) {
            HMENU bar = GetMenu(window);
            int position = static_cast<int>(r.below(3));
            s.wParam = reinterpret_cast<WPARAM>(bar ? GetSubMenu(bar, position) : nullptr);
            s.lParam = MAKELPARAM(position, 0);
        }
        break;
    case WM_COMMNOTIFY:
        // The drain returns once a message waits; one is posted first.
        break;
    default:
        break;
    }
    return s;
}

void expectSane(HWND window, const std::string &blank, const Sent &m, int i)
{
    ASSERT_TRUE(IsWindow(window)) << "message " << i;
    TtyState s = zt::readState(window);
    ASSERT_GE(s.column, 0) << i;
    ASSERT_LT(s.column, ZOTTA_COLUMNS) << i;
    ASSERT_GE(s.row, 0) << i;
    ASSERT_LT(s.row, ZOTTA_ROWS) << i;
    ASSERT_GE(s.maxScrollX, 0) << i;
    ASSERT_GE(s.maxScrollY, 0) << i;
    ASSERT_GE(s.scrollX, -2) << "message " << i << " (0x" << std::hex << m.message << ")";
    ASSERT_GE(s.scrollY, -2) << "message " << i << " (0x" << std::hex << m.message << ")";
    ASSERT_LE(s.scrollX, s.maxScrollX < -2 ? -2 : s.maxScrollX) << i;
    ASSERT_LE(s.scrollY, s.maxScrollY < -2 ? -2 : s.maxScrollY) << i;
    ASSERT_EQ(0, s.connected) << i;
    ASSERT_EQ(0, s.caretVisible) << i;
    ASSERT_EQ(blank, std::string(s.screen, sizeof s.screen)) << "message " << i;
}

void fuzz(HWND window, uint32_t seed, int count)
{
    Random r{seed};
    const std::string blank = zt::screenText(window);
    for (int i = 0; i < count; ++i) {
        Sent m = randomMessage(r, window);
        if (m.message == WM_COMMNOTIFY)
            zt::postWakeup();
        if (m.message == WM_PAINT)
            InvalidateRect(window, nullptr, FALSE);
        SendMessageA(window, m.message, m.wParam, m.lParam);
        if (i % 64 == 0)
            zt::pumpFor(0);
        expectSane(window, blank, m, i);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(MessageFuzz, TopLevelWindowIdleAndInNetworkMode)
{
    zt::MessageBoxCatcher boxes;
    HWND window = zt::createTtyWindow();
    ASSERT_NE(window, nullptr);
    fuzz(window, 0x1234567u, 5000);
    ASSERT_EQ(1, ttyCommToSocket(window));
    // Forged notifications may be answered with diagnostic lines; they are
    // switched off so that the screen stays as the switch left it.
    HGLOBAL block = zt::recordBlock(window);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    state->displayErrors = 0;
    GlobalUnlock(block);
    fuzz(window, 0xBEEF01u, 5000);
    EXPECT_EQ(0, boxes.count()) << boxes.text();
    ttySocketToComm(window);
    DestroyWindow(window);
}

TEST(MessageFuzz, MdiChild)
{
    zt::MdiFrame frame = zt::createMdiFrame();
    HWND child = zt::createMdiChild(frame);
    ASSERT_NE(child, nullptr);
    fuzz(child, 0xC0FFEEu, 4000);
    zt::destroyMdiFrame(frame);
}

} // namespace
