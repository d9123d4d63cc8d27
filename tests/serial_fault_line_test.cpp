// Faults on a serial line under a connected TTY window: the relay behind
// COM1 dies (idle, while a write is held back, while bytes arrive), output
// held back by XOFF, a flood of input while the window drains, and the
// pointer and length mistakes a host makes on a line with data queued.
// Every call returns within its documented waits, closing succeeds, and a
// new open works once the line is back.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reliability_usage.h"
#include "test_support.h"
#include "zotta.h"

namespace {

// The notification code the serial open itself passes with WM_COMMNOTIFY.
const LPARAM kCommEvent = 4;

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

template <typename Edit> void editState(HWND window, Edit edit)
{
    HGLOBAL block = zt::recordBlock(window);
    ASSERT_NE(block, nullptr);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    ASSERT_NE(state, nullptr);
    edit(*state);
    GlobalUnlock(block);
}

// The window's message queue is served: a message posted to it is
// dispatched within a short pump.
bool responsive(HWND window)
{
    const UINT probe = WM_APP + 7;
    PostMessageA(window, probe, 0, 0);
    return zt::pumpUntil(
        [&] {
            MSG m;
            return !PeekMessageA(&m, window, probe, probe, PM_NOREMOVE);
        },
        2000);
}

// Every export that touches the device, each timed; a dead line must make
// each give up within its own waits (1000 ms for a pending read, the
// device's write time-out for a held write, 300 + 300 ms
// for the new loop, the limits handed in), with generous margins.
void everyCallReturns(HWND window)
{
    char buffer[4096 + 64];
    struct Call {
        const char *name;
        std::function<void()> run;
        DWORD limitMs;
    };
    const Call calls[] = {
        {"ttyWriteCommByte", [&] { EXPECT_EQ(1, ttyWriteCommByte(window, 'z')); }, 3000},
        {"ttyWriteCommBlock", [&] { EXPECT_EQ(1, ttyWriteCommBlock(window, buffer, 4096)); }, 3000},
        {"ttyProcessTTYCharacter", [&] { ttyProcessTTYCharacter(window, 'q'); }, 3000},
        {"ttyReadCommBlock", [&] { ttyReadCommBlock(window, buffer, 64); }, 3000},
        {"ttyReadCommByte", [&] { ttyReadCommByte(window, buffer); }, 3000},
        {"ttyComStatInQue", [&] { ttyComStatInQue(window); }, 1000},
        {"ttyComStatOutQue", [&] { ttyComStatOutQue(window); }, 1000},
        {"ttyFlushComm out", [&] { ttyFlushComm(window, 0); }, 1000},
        {"ttyFlushComm in", [&] { ttyFlushComm(window, 1); }, 1000},
        {"ttyGetCommEventMask", [&] { ttyGetCommEventMask(window, 0); }, 1000},
        {"ttySetupConnection", [&] { ttySetupConnection(window); }, 1000},
        {"ttyReadCommLoop", [&] { ttyReadCommLoop(window, buffer, 4096); }, 4000},
        {"ttyNewReadCommLoop", [&] { ttyNewReadCommLoop(window, buffer, 100); }, 4000},
        {"ttyOldReadCommLoop", [&] { ttyOldReadCommLoop(window, buffer, 100); }, 4000},
        {"ttyLLReadCommLoop", [&] { ttyLLReadCommLoop(window, buffer, 100); }, 3000},
        {"ttyReadCommLoop2", [&] { ttyReadCommLoop2(window, buffer, 100, 200, 100); }, 3000},
        {"ttyReadCommXBytes", [&] { ttyReadCommXBytes(window, buffer, 100, 200); }, 3000},
        {"ttySerialSynch", [&] { ttySerialSynch(window); }, 6000},
        {"WM_COMMNOTIFY",
         [&] {
             zt::postWakeup();
             SendMessageA(window, WM_COMMNOTIFY, 0, kCommEvent);
         },
         3000},
    };
    std::memset(buffer, 'w', sizeof buffer);
    for (const Call &c : calls) {
        DWORD start = GetTickCount();
        c.run();
        EXPECT_LT(elapsedSince(start), c.limitMs) << c.name << " on a dead line";
    }
    EXPECT_TRUE(responsive(window));
}

class SerialFault : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(zt::harnessDir().empty()) << "no harness (ZOTTA_HARNESS)";
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window && ttyIsConnected(window))
            ttyCloseConnection(window);
        if (window)
            DestroyWindow(window);
        // Whatever a test did to the line, the next one finds it up.
        relay.reset();
        zt::pumpFor(20);
    }

    int open()
    {
        ttySetPort(window, 1);
        zt::postWakeup();
        int rc = ttyOpenConnection(window, 0);
        zt::pumpFor(10);
        return rc;
    }

    // The relay behind COM1 dies: at once, or (wait false) in the
    // background while the test goes on.
    void killLine(bool wait = true)
    {
        relay = std::make_unique<zt::StoppedRelay>("com1", wait);
        ASSERT_TRUE(relay->ok());
        if (wait) {
            ASSERT_FALSE(relayRunning()) << "the relay behind COM1 still runs";
        }
    }

    static bool relayRunning() { return zt::relayRunning("com1"); }

    void restartLine() { ASSERT_TRUE(relay && relay->restore()); }

    // After a fault: closing succeeds and leaves no handle; with the line
    // back, a new open carries bytes both ways.
    void closeAndReopen()
    {
        EXPECT_EQ(1, ttyCloseConnection(window));
        TtyState s = zt::readState(window);
        EXPECT_EQ(0, s.connected);
        EXPECT_EQ(nullptr, s.commHandle);
        EXPECT_EQ(0, s.caretVisible);
        // An open while the line is still gone fails, or opens a device on
        // which nothing works; either way nothing is left half-open.
        DWORD start = GetTickCount();
        int rc = open();
        EXPECT_LT(elapsedSince(start), 3000u);
        if (rc == 1) {
            everyCallReturns(window);
            EXPECT_EQ(1, ttyCloseConnection(window));
        } else {
            EXPECT_TRUE(rc == -1 || rc == -2) << rc;
        }
        s = zt::readState(window);
        EXPECT_EQ(0, s.connected);
        EXPECT_EQ(nullptr, s.commHandle);
        restartLine();
        zt::SerialPeer peer(11);
        ASSERT_TRUE(peer.ok());
        ASSERT_EQ(1, open());
        EXPECT_EQ(1, ttyWriteCommBlock(window, "back", 4));
        EXPECT_EQ("back", peer.read(4));
        ASSERT_TRUE(peer.write("again"));
        char buffer[16] = {};
        EXPECT_EQ(5, ttyReadCommXBytes(window, buffer, 5, 2000));
        EXPECT_EQ("again", std::string(buffer, 5));
        EXPECT_EQ(1, ttyCloseConnection(window));
    }

    HWND window = nullptr;
    std::unique_ptr<zt::StoppedRelay> relay;
};

TEST_F(SerialFault, RelayDiesWhileConnectedIdle)
{
    {
        zt::SerialPeer peer(11);
        ASSERT_TRUE(peer.ok());
        ASSERT_EQ(1, open());
        EXPECT_EQ(1, ttyWriteCommBlock(window, "hello", 5));
        EXPECT_EQ("hello", peer.read(5));
    }
    killLine();
    everyCallReturns(window);
    // Once its far end is gone, Wine's line fails every read and write
    // (ERROR_BROKEN_PIPE), and the calls above take seconds: the window
    // takes the device for gone, as one that fails every call for a second,
    // and says so once.
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ("COM1 lost-", zt::screenRow(window, 0).substr(0, 10)) << zt::screenText(window);
    EXPECT_EQ(std::string(ZOTTA_COLUMNS, ' '), zt::screenRow(window, 1));
    closeAndReopen();
}

TEST_F(SerialFault, RelayDiesWhileBytesArriveAndWhileReading)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(1, open());
    std::atomic<bool> stop{false};
    // The peer keeps sending until its end of the line disappears.
    std::thread sender([&] {
        std::string chunk(256, 'f');
        while (!stop && peer.write(chunk))
            Sleep(1);
    });
    std::atomic<int> reads{0};
    DWORD longest = 0;
    DWORD killStart = GetTickCount();
    killLine(false);
    // Read loops run across the moment the relay goes away.
    char buffer[4096];
    while (elapsedSince(killStart) < 3000) {
        DWORD start = GetTickCount();
        ttyReadCommLoop(window, buffer, sizeof buffer);
        longest = std::max(longest, elapsedSince(start));
        ++reads;
    }
    stop = true;
    sender.join();
    EXPECT_FALSE(relayRunning());
    EXPECT_GT(reads.load(), 0);
    EXPECT_LT(longest, 4000u) << "a read loop outlived its waits on a dying line";
    everyCallReturns(window);
    closeAndReopen();
}

TEST_F(SerialFault, RelayDiesWhileAWriteIsHeldBack)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.ok());
    editState(window, [](TtyState &s) { s.flowControl = ZOTTA_FLOW_XONXOFF; });
    ASSERT_EQ(1, open());
    ASSERT_TRUE(peer.write("\x13"));
    Sleep(100);
    std::string block(2000, 'h');
    // Output held back: each write gives up at the device's time-out (5000
    // ms and 2 ms per byte at 9600 baud) and the window goes on serving
    // messages between them.
    const std::string shortBlock(16, 'h');
    for (int i = 0; i < 2; ++i) {
        DWORD start = GetTickCount();
        EXPECT_EQ(1, ttyWriteCommBlock(window, shortBlock.data(),
                                       static_cast<int>(shortBlock.size())));
        DWORD took = elapsedSince(start);
        EXPECT_GE(took, 5000u + 2 * 16 - 20) << "write " << i << " was not held back";
        EXPECT_LT(took, 8000u) << "write " << i;
        EXPECT_TRUE(responsive(window));
    }
    // The relay dies while the next write waits.
    killLine(false);
    DWORD start = GetTickCount();
    EXPECT_EQ(1, ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size())));
    EXPECT_LT(elapsedSince(start), 3000u);
    ASSERT_TRUE(zt::pumpUntil([] { return !relayRunning(); }, 10000));
    everyCallReturns(window);
    closeAndReopen();
}

TEST_F(SerialFault, XonAfterTheWriteTimeOutLetsTheNextWriteThrough)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.ok());
    editState(window, [](TtyState &s) { s.flowControl = ZOTTA_FLOW_XONXOFF; });
    ASSERT_EQ(1, open());
    ASSERT_TRUE(peer.write("\x13"));
    Sleep(100);
    DWORD start = GetTickCount();
    EXPECT_EQ(1, ttyWriteCommBlock(window, "held", 4));
    EXPECT_GE(elapsedSince(start), 5000u - 20);
    ASSERT_TRUE(peer.write("\x11"));
    Sleep(100);
    // The cancelled write's record is free again: this one goes out whole.
    EXPECT_EQ(1, ttyWriteCommBlock(window, "<after>", 7));
    std::string got = peer.read(64, 1500);
    EXPECT_NE(got.find("<after>"), std::string::npos) << got;
    EXPECT_EQ(1, ttyCloseConnection(window));
}

// A flood from the peer while the drain runs: the drain keeps up, returns
// once the flood ends and a message waits, and shows the flood's last bytes.
TEST_F(SerialFault, FloodWhileTheWindowDrains)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(1, open());
    const int chunks = 400;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        std::string chunk(511, '.');
        chunk += '\n';
        for (int i = 0; i < chunks; ++i)
            peer.write(chunk);
        peer.write("\r<end-of-flood>");
        done = true;
    });
    DWORD start = GetTickCount();
    // Drains until the flood has stopped and a message waits.
    while (!done || ttyComStatInQue(window) > 0) {
        zt::postWakeup();
        SendMessageA(window, WM_COMMNOTIFY, 0, kCommEvent);
        zt::pumpFor(5);
        ASSERT_LT(elapsedSince(start), 60000u) << "the drain never caught up";
    }
    sender.join();
    zt::pumpUntil([&] { return ttyComStatInQue(window) == 0; }, 500);
    zt::postWakeup();
    SendMessageA(window, WM_COMMNOTIFY, 0, kCommEvent);
    TtyState s = zt::readState(window);
    std::string row(s.screen + s.row * ZOTTA_COLUMNS, ZOTTA_COLUMNS);
    EXPECT_EQ(0u, row.find("<end-of-flood>")) << row;
    EXPECT_TRUE(responsive(window));
    EXPECT_EQ(1, ttyCloseConnection(window));
}

// Lengths above the caps and null buffers on a line with data queued: the
// caps hold (nothing written past them) and a refused read consumes nothing.
TEST_F(SerialFault, LengthMistakesWithDataQueued)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(1, open());
    ASSERT_TRUE(peer.write(std::string(6000, 'd')));
    // The pseudo-terminal queues only about 4 KiB at a time: wait until the
    // count stops growing.
    DWORD queued = 0;
    ASSERT_TRUE(zt::pumpUntil(
        [&] {
            DWORD now = ttyComStatInQue(window);
            bool still = now > 1024 && now == queued;
            queued = now;
            Sleep(100);
            return still;
        },
        3000));

    char buffer[8];
    EXPECT_EQ(0, ttyReadCommBlock(window, nullptr, 10));
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, 0));
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, 0x80000000u));
    EXPECT_EQ(0, ttyReadCommByte(window, nullptr));
    EXPECT_EQ(0, ttyReadCommLoop(window, buffer, -1));
    EXPECT_EQ(0, ttyLLReadCommLoop(window, buffer, INT_MIN));
    EXPECT_EQ(0, ttyReadCommXBytes(window, nullptr, 10, 10));
    EXPECT_EQ(queued, ttyComStatInQue(window)) << "a refused read consumed bytes";

    struct Capped {
        const char *name;
        std::function<int(LPSTR)> call;
        int cap;
    };
    const Capped capped[] = {
        {"ttyOldReadCommLoop", [&](LPSTR b) { return ttyOldReadCommLoop(window, b, 100000); },
         1024},
        {"ttyLLReadCommLoop", [&](LPSTR b) { return ttyLLReadCommLoop(window, b, INT_MAX); }, 4096},
    };
    for (const Capped &c : capped) {
        std::vector<char> big(c.cap + 256, '#');
        int n = c.call(big.data());
        EXPECT_GT(n, 0) << c.name;
        EXPECT_LE(n, c.cap) << c.name;
        for (int i = c.cap; i < static_cast<int>(big.size()); ++i)
            ASSERT_EQ('#', big[i]) << c.name << " wrote past its cap at " << i;
    }
    ASSERT_TRUE(peer.write(std::string(6000, 'e')));
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= 2048; }, 3000));
    std::vector<char> big(4096 + 256, '#');
    int n = ttyReadCommLoop(window, big.data(), 1 << 20);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 4096);
    for (size_t i = 4096; i < big.size(); ++i)
        ASSERT_EQ('#', big[i]) << "ttyReadCommLoop wrote past its cap at " << i;
    EXPECT_EQ(1, ttyWriteCommBlock(window, nullptr, 5));
    EXPECT_EQ(1, ttyWriteCommBlock(window, "nothing", -7));
    EXPECT_EQ("", peer.readFor(200)) << "a refused write sent bytes";
    EXPECT_EQ(1, ttyCloseConnection(window));
}

// Destroying a window whose line died under it closes the dead device on
// the way out and leaves no handle behind.
TEST_F(SerialFault, DestroyingAWindowOnADeadLine)
{
    HWND doomed = zt::createTtyWindow();
    ASSERT_NE(doomed, nullptr);
    ttySetPort(doomed, 1);
    {
        zt::SerialPeer peer(11);
        zt::postWakeup();
        ASSERT_EQ(1, ttyOpenConnection(doomed, 0));
        zt::pumpFor(10);
    }
    const DWORD handlesOpen = reliability::openHandles();
    const HANDLE device = zt::readState(doomed).commHandle;
    killLine();
    ttyWriteCommBlock(doomed, "lost", 4);
    DWORD start = GetTickCount();
    DestroyWindow(doomed);
    EXPECT_LT(elapsedSince(start), 3000u);
    EXPECT_FALSE(IsWindow(doomed));
    DWORD flags;
    EXPECT_FALSE(GetHandleInformation(device, &flags)) << "the dead device stayed open";
    restartLine();
    // The device and the window's two events are gone.
    EXPECT_LE(reliability::openHandles() + 3, handlesOpen);
}

// Every failing open gives back what it took: a device that does not open
// (COM0 is not mapped here), and one that refuses the line settings and is
// closed again.
TEST_F(SerialFault, FailedOpensLeaveNoHandles)
{
    struct Case {
        const char *what;
        int port;
        BYTE byteSize;
        int expected;
    } cases[] = {
        {"no such device", 0, 8, -1},
        {"settings refused", 1, 4, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ttySetPort(window, c.port);
        editState(window, [&](TtyState &s) { s.byteSize = c.byteSize; });
        ASSERT_EQ(c.expected, ttyOpenConnection(window, 0));
        const DWORD before = reliability::openHandles();
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(c.expected, ttyOpenConnection(window, 0)) << "attempt " << i;
        EXPECT_LE(reliability::openHandles(), before + 2);
        TtyState s = zt::readState(window);
        EXPECT_EQ(0, s.connected);
        EXPECT_EQ(nullptr, s.commHandle);
    }
    editState(window, [](TtyState &s) { s.byteSize = 8; });
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open());
    EXPECT_EQ(1, ttyCloseConnection(window));
}

} // namespace
