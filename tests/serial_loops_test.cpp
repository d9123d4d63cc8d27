// The timed read loops on a virtual serial line, the test playing the peer:
// how long they wait, what they deliver and leave queued, and their echo.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zotta.h"

namespace {

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

void setLocalEcho(HWND window, BOOL on)
{
    HGLOBAL block = zt::recordBlock(window);
    ASSERT_NE(block, nullptr);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    ASSERT_NE(state, nullptr);
    state->localEcho = on;
    GlobalUnlock(block);
}

class SerialLoops : public testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        peer = new zt::SerialPeer(11);
        ASSERT_TRUE(peer->ok());
        ttySetPort(window, 1);
        zt::postWakeup();
        ASSERT_EQ(1, ttyOpenConnection(window, 0));
        zt::pumpFor(10);
    }
    void TearDown() override
    {
        if (window) {
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
        delete peer;
        zt::pumpFor(20);
    }

    // The peer sends bytes and the test waits until the window has them
    // all queued.
    void queue(const std::string &bytes)
    {
        DWORD before = ttyComStatInQue(window);
        ASSERT_TRUE(peer->write(bytes));
        ASSERT_TRUE(zt::pumpUntil(
            [&] { return ttyComStatInQue(window) >= before + bytes.size(); }, 2000));
    }

    std::string row0() { return zt::screenRow(window, 0); }

    HWND window = nullptr;
    zt::SerialPeer *peer = nullptr;
};

using Loop = int(WINAPI *)(HWND, LPSTR, int);

struct NamedLoop {
    const char *name;
    Loop run;
};

const NamedLoop kLoops[] = {
    {"ttyReadCommLoop", ttyReadCommLoop},
    {"ttyNewReadCommLoop", ttyNewReadCommLoop},
    {"ttyOldReadCommLoop", ttyOldReadCommLoop},
    {"ttyLLReadCommLoop", ttyLLReadCommLoop},
};

TEST_F(SerialLoops, TenOfTwentyDeliveredTenLeftQueued)
{
    for (const NamedLoop &loop : kLoops) {
        SCOPED_TRACE(loop.name);
        ttyFlushComm(window, 1);
        queue("abcdefghijklmnopqrst");
        char buffer[32] = {};
        EXPECT_EQ(10, loop.run(window, buffer, 10));
        EXPECT_EQ("abcdefghij", std::string(buffer, 10));
        EXPECT_EQ(10u, ttyComStatInQue(window));
    }
}

TEST_F(SerialLoops, FourQueuedOfTenRequestedComesBackAtOnce)
{
    for (const NamedLoop &loop : kLoops) {
        SCOPED_TRACE(loop.name);
        queue("wxyz");
        char buffer[10] = {};
        DWORD start = GetTickCount();
        EXPECT_EQ(4, loop.run(window, buffer, 10));
        EXPECT_LT(elapsedSince(start), 250u);
        EXPECT_EQ("wxyz", std::string(buffer, 4));
    }
}

TEST_F(SerialLoops, NegativeOrZeroLengthReadsNothing)
{
    queue("abc");
    char buffer[8];
    for (const NamedLoop &loop : kLoops) {
        EXPECT_EQ(0, loop.run(window, buffer, 0)) << loop.name;
        EXPECT_EQ(0, loop.run(window, buffer, -1)) << loop.name;
    }
    EXPECT_EQ(0, ttyReadCommLoop2(window, buffer, -1, 50, 50));
    EXPECT_EQ(0, ttyReadCommXBytes(window, buffer, -1, 50));
    EXPECT_EQ(0, ttyReadCommXBytes(window, buffer, 0, 50));
    EXPECT_EQ(3u, ttyComStatInQue(window));
}

TEST_F(SerialLoops, NewLoopOnAnIdleLineGivesUpAfterAbout300Ms)
{
    char buffer[8];
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyNewReadCommLoop(window, buffer, 8));
    DWORD took = elapsedSince(start);
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 1000u);
}

TEST_F(SerialLoops, NewLoopTakesInputThatArrivesDuringItsWait)
{
    std::thread late([this] {
        Sleep(100);
        peer->write("late");
    });
    char buffer[8] = {};
    int got = ttyNewReadCommLoop(window, buffer, 8);
    late.join();
    EXPECT_EQ(4, got);
    EXPECT_EQ("late", std::string(buffer, 4));
}

TEST_F(SerialLoops, OldAndLowLevelLoopsDoNotWait)
{
    char buffer[8];
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyOldReadCommLoop(window, buffer, 8));
    EXPECT_EQ(0, ttyLLReadCommLoop(window, buffer, 8));
    EXPECT_LT(elapsedSince(start), 100u);
}

TEST_F(SerialLoops, OldLoopCutsTo1024)
{
    std::string big(1500, 'q');
    queue(big);
    std::vector<char> buffer(1500);
    EXPECT_EQ(1024, ttyOldReadCommLoop(window, buffer.data(), 1500));
    EXPECT_EQ(476u, ttyComStatInQue(window));
}

TEST_F(SerialLoops, EchoOnlyWithLocalEchoAndNeverFromTheLowLevelLoop)
{
    char buffer[8];
    queue("one");
    EXPECT_EQ(3, ttyNewReadCommLoop(window, buffer, 8));
    EXPECT_EQ(std::string(40, ' '), row0());

    setLocalEcho(window, TRUE);
    queue("two");
    EXPECT_EQ(3, ttyLLReadCommLoop(window, buffer, 8));
    EXPECT_EQ(std::string(40, ' '), row0());
    queue("abc");
    EXPECT_EQ(3, ttyNewReadCommLoop(window, buffer, 8));
    queue("de");
    EXPECT_EQ(2, ttyOldReadCommLoop(window, buffer, 8));
    queue("f");
    EXPECT_EQ(1, ttyReadCommLoop2(window, buffer, 8, 100, 30));
    queue("gh");
    EXPECT_EQ(2, ttyReadCommXBytes(window, buffer, 2, 100));
    EXPECT_EQ("abcdefgh", row0().substr(0, 8));
}

TEST_F(SerialLoops, Loop2ReturnsWhatCameOnceTheGapPassed)
{
    queue("abc");
    char buffer[10] = {};
    DWORD start = GetTickCount();
    EXPECT_EQ(3, ttyReadCommLoop2(window, buffer, 10, 1000, 200));
    DWORD took = elapsedSince(start);
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 1000u);
    EXPECT_EQ("abc", std::string(buffer, 3));

    // Nothing queued and no time for a first byte: decided at once.
    start = GetTickCount();
    EXPECT_EQ(0, ttyReadCommLoop2(window, buffer, 10, 0, 200));
    EXPECT_LT(elapsedSince(start), 100u);
}

TEST_F(SerialLoops, XBytesWaitsForTheLengthOrItsLimit)
{
    char buffer[8] = {};
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyReadCommXBytes(window, buffer, 5, 300));
    DWORD took = elapsedSince(start);
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 1000u);

    std::thread sender([this] {
        peer->write("12");
        Sleep(100);
        peer->write("345");
    });
    start = GetTickCount();
    int got = ttyReadCommXBytes(window, buffer, 5, 3000);
    took = elapsedSince(start);
    sender.join();
    EXPECT_EQ(5, got);
    EXPECT_EQ("12345", std::string(buffer, 5));
    EXPECT_LT(took, 1000u);
}

// An INFINITE limit is no limit: on a silent line the wait goes on (on a
// thread of its own here) until the bytes are sent.
TEST_F(SerialLoops, InfiniteLimitWaitsUntilTheBytesCome)
{
    struct Case {
        const char *name;
        int (*run)(HWND, LPSTR);
    } cases[] = {
        {"ttyReadCommXBytes", [](HWND w, LPSTR b) { return ttyReadCommXBytes(w, b, 10, INFINITE); }},
        {"ttyReadCommLoop2",
         [](HWND w, LPSTR b) { return ttyReadCommLoop2(w, b, 10, INFINITE, 50); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ttyFlushComm(window, 1);
        char buffer[16] = {};
        std::atomic<int> got{-1};
        std::thread reader([&] { got = c.run(window, buffer); });
        zt::pumpFor(300);
        EXPECT_EQ(-1, got.load()) << "gave up on a silent line";
        EXPECT_TRUE(peer->write("0123456789"));
        reader.join();
        EXPECT_EQ(10, got.load());
        EXPECT_EQ("0123456789", std::string(buffer, 10));
    }
}

TEST_F(SerialLoops, SerialSynchReturnsTheInputCount)
{
    EXPECT_EQ(0u, ttySerialSynch(window));
    queue("xyz");
    EXPECT_EQ(3u, ttySerialSynch(window));
}

TEST(SerialLoopsNoState, WindowWithoutStateGivesZero)
{
    HWND desktop = GetDesktopWindow();
    char buffer[8];
    for (const NamedLoop &loop : kLoops)
        EXPECT_EQ(0, loop.run(desktop, buffer, 8)) << loop.name;
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyReadCommLoop2(desktop, buffer, 8, 100, 100));
    EXPECT_EQ(0, ttyReadCommXBytes(desktop, buffer, 8, 100));
    EXPECT_GE(elapsedSince(start), 180u) << "both wait out their limits";
    EXPECT_EQ(0u, ttySerialSynch(desktop));
}

} // namespace
