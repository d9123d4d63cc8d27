// The host's timer flag and the typed-character path of a window without a
// connection.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Exercises the timer flag and character input on a TTY window, on a STATIC window without a
// record and on handles that name no window. The fixture creates the first two anew for each test.
// The timer flag outlives them because it belongs to the process, so teardown switches it back on
// for the next test.
struct TtyWindow : ::testing::Test {
    HWND window = nullptr;
    HWND plain = nullptr; // a window without a record

    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, plain);
    }
    void TearDown() override
    {
        // This must come before the window is destroyed, since enabling fails without a window
        // that has a record.
        ttyEnableTimer(window, TRUE);
        DestroyWindow(plain);
        DestroyWindow(window);
    }

    // The pointer is valid while the block stays locked; the caller gets the handle too, because
    // GlobalUnlock needs it.
    TtyState *lockRecord(HGLOBAL *block)
    {
        *block = zt::recordBlock(window);
        return static_cast<TtyState *>(GlobalLock(*block));
    }
    void setLocalEcho(BOOL on)
    {
        HGLOBAL block;
        TtyState *state = lockRecord(&block);
        ASSERT_NE(nullptr, state);
        state->localEcho = on;
        GlobalUnlock(block);
    }
};

TEST_F(TtyWindow, EnableTimerSetsTheProcessFlagThatGetTimerReports)
{
    struct Step {
        HWND *target;
        BOOL enable;
        int result;
        int timerAfter;
    } steps[] = {
        {&window, FALSE, 1, 0},
        {&window, 5, 1, 1},      // any non-zero value enables
        {&plain, FALSE, 0, 1},   // no record: the flag stays
        {&window, FALSE, 1, 0},
        {&plain, TRUE, 0, 0},
        {&window, TRUE, 1, 1},
    };
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(s.result, ttyEnableTimer(*s.target, s.enable));
        EXPECT_EQ(s.timerAfter, ttyGetTimer(nullptr));
        // One flag per process: the window argument plays no part.
        EXPECT_EQ(s.timerAfter, ttyGetTimer(plain));
    }
}

TEST_F(TtyWindow, EnableTimerWithoutAnyWindowFails)
{
    // Starting from 0 makes a rejected call that still set the flag visible.
    ttyEnableTimer(window, FALSE);
    EXPECT_EQ(0, ttyEnableTimer(nullptr, TRUE));
    EXPECT_EQ(0, ttyEnableTimer(reinterpret_cast<HWND>(0x7654), TRUE));
    EXPECT_EQ(0, ttyGetTimer(window));
}

TEST_F(TtyWindow, CharacterWhileUnconnectedIsNeitherSentNorEchoed)
{
    // With echo off, a blank screen would not show that the missing connection stopped the
    // character.
    setLocalEcho(TRUE);
    const std::string blank(ZOTTA_COLUMNS * ZOTTA_ROWS, ' ');
    ASSERT_EQ(blank, zt::screenText(window));

    EXPECT_EQ(0, ttyProcessTTYCharacter(window, 'A'));
    // This character goes through the window procedure, the one before directly into the exported
    // function.
    SendMessageA(window, WM_CHAR, 'B', 0);
    EXPECT_EQ(blank, zt::screenText(window));
    EXPECT_EQ(0, ttyIsConnected(window));

    EXPECT_EQ(0, ttyProcessTTYCharacter(plain, 'A'));
    EXPECT_EQ(0, ttyProcessTTYCharacter(nullptr, 'A'));
}

} // namespace
