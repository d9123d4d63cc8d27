// A TTY window on the virtual serial lines, the test playing the peer at
// the far end: open by port number, configuration refused, ports held
// elsewhere, byte and block I/O, queue status, purge, the event mask, the
// drains, and writes held back by XOFF.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "zotta.h"

namespace {

// Changes the window's private record in place, for the settings that only
// the Terminal Settings dialog would otherwise change.
template <typename Edit>
void editState(HWND window, Edit edit)
{
    HGLOBAL block = zt::recordBlock(window);
    ASSERT_NE(block, nullptr);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    ASSERT_NE(state, nullptr);
    edit(*state);
    GlobalUnlock(block);
}

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

// True when handle no longer names an open device in this process.
bool deviceClosed(HANDLE handle)
{
    DCB block = {};
    block.DCBlength = sizeof block;
    return !GetCommState(handle, &block);
}

class SerialLine : public testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window && ttyIsConnected(window))
            ttyCloseConnection(window);
        if (window)
            DestroyWindow(window);
        zt::pumpFor(20);
    }

    // Opens the window's port; the drain that follows a successful open
    // returns once a message waits.
    int open(int port)
    {
        ttySetPort(window, port);
        zt::postWakeup();
        int rc = ttyOpenConnection(window, 0x5A5A5A5A);
        zt::pumpFor(10);
        return rc;
    }

    bool waitInQueue(DWORD count, DWORD ms = 2000)
    {
        return zt::pumpUntil([&] { return ttyComStatInQue(window) >= count; }, ms);
    }

    HWND window = nullptr;
};

TEST_F(SerialLine, PortNumberPicksTheDeviceAndThePeerGetsTheBytes)
{
    struct Case {
        int port;
        int farEnd;
    } cases[] = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {255, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port);
        zt::SerialPeer peer(c.farEnd);
        ASSERT_TRUE(peer.ok());
        ASSERT_EQ(1, open(c.port));
        EXPECT_EQ(1, ttyIsConnected(window));
        EXPECT_NE(nullptr, zt::readState(window).commHandle);
        EXPECT_EQ(static_cast<DWORD>(EV_RXCHAR), ttyGetCommEventMask(window, 0));

        // Only the low 8 bits of the character go out.
        EXPECT_EQ(1, ttyWriteCommByte(window, 0x100 | 'A'));
        EXPECT_EQ(1, ttyWriteCommBlock(window, "hello", 5));
        EXPECT_EQ("Ahello", peer.read(6));

        HANDLE device = zt::readState(window).commHandle;
        EXPECT_EQ(1, ttyCloseConnection(window));
        EXPECT_TRUE(deviceClosed(device));
        EXPECT_EQ(0, ttyIsConnected(window));
        EXPECT_EQ(nullptr, zt::readState(window).commHandle);
        EXPECT_EQ(0u, ttyGetCommEventMask(window, 0));
    }
}

// Port 0 asks for COM0, which is not mapped here: the "could not open"
// case. (Wine lets a serial port be opened twice, so a port held by
// someone else does not fail on these lines.)
TEST_F(SerialLine, DeviceThatDoesNotOpenGivesMinusOneAndNoDevice)
{
    EXPECT_EQ(-1, open(0));

    TtyState state = zt::readState(window);
    EXPECT_EQ(0, state.connected);
    EXPECT_EQ(nullptr, state.commHandle);
    // With no device every query reads 0 and the writers still report 1.
    char buffer[8];
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, sizeof buffer));
    EXPECT_EQ(0, ttyReadCommByte(window, buffer));
    EXPECT_EQ(0u, ttyComStatInQue(window));
    EXPECT_EQ(0u, ttyComStatOutQue(window));
    EXPECT_EQ(0, ttyFlushComm(window, 0));
    EXPECT_EQ(0, ttyFlushComm(window, 1));
    EXPECT_EQ(0u, ttyGetCommEventMask(window, 0));
    EXPECT_EQ(1, ttyWriteCommByte(window, 'x'));
    EXPECT_EQ(1, ttyWriteCommBlock(window, "xyz", 3));
}

TEST_F(SerialLine, RefusedSettingsGiveMinusTwoAndHoldNoDevice)
{
    struct Case {
        const char *what;
        BYTE byteSize;
        BYTE parity;
    } cases[] = {{"4 data bits", 4, 0}, {"parity code 7", 8, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editState(window, [&](TtyState &s) { s.byteSize = c.byteSize; });
        ttySetParity(window, c.parity);
        EXPECT_EQ(-2, open(1));
        TtyState state = zt::readState(window);
        EXPECT_EQ(0, state.connected);
        EXPECT_EQ(nullptr, state.commHandle);
        // A second refusal on the same window is just as clean.
        EXPECT_EQ(-2, ttySetupConnection(window)) << "no device to configure";
    }
    editState(window, [](TtyState &s) { s.byteSize = 8; });
    ttySetParity(window, 0);
    EXPECT_EQ(1, open(1));
}

// A host that re-applies settings the device refuses keeps its open port:
// only the Terminal Settings command closes it then.
TEST_F(SerialLine, RefusedSetupOnAnOpenPortLeavesItOpen)
{
    zt::SerialPeer peer(12);
    ASSERT_EQ(1, open(2));
    for (int parity : {7, 255}) {
        ttySetParity(window, parity);
        EXPECT_EQ(-2, ttySetupConnection(window)) << parity;
    }
    EXPECT_EQ(1, ttyIsConnected(window));
    EXPECT_EQ(1, ttyWriteCommBlock(window, "on", 2));
    EXPECT_EQ("on", peer.read(2));
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(0, ttyIsConnected(window));
}

TEST_F(SerialLine, LineSettingsReadBackFromTheDevice)
{
    struct Case {
        BYTE flow;
        DWORD baud;
        BYTE stopBits;
    } cases[] = {{0, 9600, 0}, {2, 19200, 2}, {4, 115200, 0}, {7, 1200, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flowControl " << int(c.flow));
        editState(window, [&](TtyState &s) {
            s.flowControl = c.flow;
            s.stopBits = c.stopBits;
        });
        ttySetBaudRate(window, c.baud);
        ASSERT_EQ(1, open(4));
        DCB block = {};
        block.DCBlength = sizeof block;
        ASSERT_TRUE(GetCommState(zt::readState(window).commHandle, &block));
        // A pseudo-terminal reports back only these of the fields set.
        EXPECT_EQ(c.baud, block.BaudRate);
        EXPECT_EQ(c.stopBits, block.StopBits);
        EXPECT_EQ((c.flow & 2) ? 1u : 0u, block.fOutxCtsFlow);
        EXPECT_EQ((c.flow & 4) ? 1u : 0u, block.fOutX);
        EXPECT_EQ((c.flow & 4) ? 1u : 0u, block.fInX);
        ASSERT_EQ(1, ttyCloseConnection(window));
    }
}

TEST_F(SerialLine, SecondOpenKeepsTheOpenDevice)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    HANDLE device = zt::readState(window).commHandle;
    EXPECT_EQ(1, open(1));
    EXPECT_EQ(device, zt::readState(window).commHandle);
    EXPECT_EQ(1, ttyWriteCommBlock(window, "still", 5));
    EXPECT_EQ("still", peer.read(5));

    EXPECT_EQ(1, ttyCloseConnection(window));
    // Closing what is already closed touches no device.
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
    EXPECT_TRUE(deviceClosed(device)) << "the first open's device is the one closed";
}

TEST_F(SerialLine, ReadersTakeOnlyWhatIsQueued)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    ASSERT_TRUE(peer.write("abc"));
    ASSERT_TRUE(waitInQueue(3));

    char buffer[16] = {};
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, 0));
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, static_cast<DWORD>(-1))) << "negative request";
    EXPECT_EQ(3u, ttyComStatInQue(window));
    EXPECT_EQ(2, ttyReadCommBlock(window, buffer, 2));
    EXPECT_EQ("ab", std::string(buffer, 2));
    EXPECT_EQ(1, ttyReadCommBlock(window, buffer, sizeof buffer));
    EXPECT_EQ('c', buffer[0]);
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyReadCommBlock(window, buffer, sizeof buffer));
    EXPECT_EQ(0, ttyReadCommByte(window, buffer));
    EXPECT_LT(elapsedSince(start), 250u) << "an empty queue is answered at once";
}

TEST_F(SerialLine, ReadByteShowsTheByteWithoutLocalEcho)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    ASSERT_EQ(0, zt::readState(window).localEcho);
    ASSERT_TRUE(peer.write("Zq"));
    ASSERT_TRUE(waitInQueue(2));
    char byte = 0;
    EXPECT_EQ(1, ttyReadCommByte(window, &byte));
    EXPECT_EQ('Z', byte);
    EXPECT_EQ('Z', zt::screenRow(window, 0)[0]);
    EXPECT_EQ(' ', zt::screenRow(window, 0)[1]);
    EXPECT_EQ(1u, ttyComStatInQue(window));
}

TEST_F(SerialLine, BlockEchoFollowsLocalEcho)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    EXPECT_EQ(1, ttyWriteCommBlock(window, "quiet", 5));
    EXPECT_EQ("quiet", peer.read(5));
    EXPECT_EQ(std::string(40, ' '), zt::screenRow(window, 0));

    editState(window, [](TtyState &s) { s.localEcho = 1; });
    EXPECT_EQ(1, ttyWriteCommBlock(window, "loud", 4));
    EXPECT_EQ("loud", peer.read(4));
    EXPECT_EQ("loud", zt::screenRow(window, 0).substr(0, 4));
    // A byte written alone is not echoed by the writer.
    EXPECT_EQ(1, ttyWriteCommByte(window, '!'));
    EXPECT_EQ("!", peer.read(1));
    EXPECT_EQ(' ', zt::screenRow(window, 0)[4]);
}

TEST_F(SerialLine, FlushEmptiesTheChosenSideOnly)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    ASSERT_TRUE(peer.write("abcd"));
    ASSERT_TRUE(waitInQueue(4));
    EXPECT_NE(0, ttyFlushComm(window, 0));
    EXPECT_EQ(4u, ttyComStatInQue(window));
    EXPECT_NE(0, ttyFlushComm(window, 2));
    EXPECT_EQ(0u, ttyComStatInQue(window));
}

TEST_F(SerialLine, OpenDrainsWhatArrivedBeforeIt)
{
    zt::SerialPeer peer(11);
    ASSERT_TRUE(peer.write("early"));
    zt::pumpFor(100);
    ASSERT_EQ(1, open(1));
    EXPECT_EQ("early", zt::screenRow(window, 0).substr(0, 5));
    EXPECT_EQ(0u, ttyComStatInQue(window));
}

// What an earlier test's peer sent and no window read is not the next
// test's: the open drains whatever waits, so a new peer empties the near
// end's input first.
TEST_F(SerialLine, NewPeerEmptiesWhatAnEarlierPeerLeftUnread)
{
    for (int port : {1, 5}) {
        SCOPED_TRACE(testing::Message() << "port " << port);
        {
            zt::SerialPeer earlier(zt::farEndOf(port));
            ASSERT_TRUE(earlier.write("stale"));
            zt::pumpFor(100);
        }
        zt::SerialPeer peer(zt::farEndOf(port));
        ASSERT_EQ(1, open(port));
        EXPECT_EQ(std::string(ZOTTA_COLUMNS, ' '), zt::screenRow(window, 0));
        EXPECT_EQ(0u, ttyComStatInQue(window));
        EXPECT_EQ(1, ttyCloseConnection(window));
    }
}

TEST_F(SerialLine, CommNotifyDrainsOntoTheScreen)
{
    zt::SerialPeer peer(11);
    ASSERT_EQ(1, open(1));
    ASSERT_TRUE(peer.write("later"));
    ASSERT_TRUE(waitInQueue(5));
    zt::postWakeup();
    SendMessageA(window, WM_COMMNOTIFY, 0, 4);
    EXPECT_EQ("later", zt::screenRow(window, 0).substr(0, 5));
    EXPECT_EQ(0u, ttyComStatInQue(window));
}

// The threading rule of the header: the drain after a successful open
// keeps a thread whose queue is empty until a message is posted to it.
TEST(SerialThread, OpenWithAnEmptyQueueWaitsForTheFirstMessage)
{
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> returned{false};
    std::atomic<int> result{0};
    std::thread host([&] {
        HWND window = zt::createTtyWindow();
        if (!window) {
            // The waits below end on this as on a return of the open.
            returned = true;
            return;
        }
        ttySetPort(window, 1);
        // Minimised, the window gets no caret from the open, whose blink
        // timer would post the first message itself. Everything the window
        // brought (painting, activation) is handled first: the queue is
        // empty when the open starts.
        ShowWindow(window, SW_MINIMIZE);
        zt::pumpFor(100);
        UpdateWindow(window);
        threadId = GetCurrentThreadId();
        result = ttyOpenConnection(window, 0);
        returned = true;
        ttyCloseConnection(window);
        DestroyWindow(window);
    });
    while (!threadId && !returned)
        Sleep(10);
    Sleep(500);
    EXPECT_FALSE(returned) << "the open returned with nothing in its thread's queue";
    if (!returned) {
        EXPECT_TRUE(PostThreadMessageA(threadId, WM_NULL, 0, 0));
    }
    DWORD start = GetTickCount();
    while (!returned && GetTickCount() - start < 5000)
        Sleep(10);
    EXPECT_TRUE(returned) << "the posted message did not end the drain";
    // A drain that does not end is given messages until it does.
    while (!returned) {
        PostThreadMessageA(threadId, WM_NULL, 0, 0);
        Sleep(100);
    }
    host.join();
    EXPECT_EQ(1, result);
}

TEST_F(SerialLine, OpenClearsTimerSuspended)
{
    ttyEnableTimer(window, FALSE);
    ASSERT_EQ(0, ttyGetTimer(window));
    ASSERT_EQ(1, open(1));
    EXPECT_EQ(1, ttyGetTimer(window));
}

// XOFF from the peer holds the window's writes back: each gives up at the
// device's write time-out, 5000 ms and 2 ms per byte at 9600 baud, and
// leaves nothing behind that could go out (or touch the caller's memory)
// later.
TEST_F(SerialLine, WriteHeldByXoffGivesUpAtTheDevicesTimeOut)
{
    zt::SerialPeer peer(13);
    editState(window, [](TtyState &s) { s.flowControl = ZOTTA_FLOW_XONXOFF; });
    ASSERT_EQ(1, open(3));
    ASSERT_TRUE(peer.write("\x13"));
    zt::pumpFor(200);

    DWORD start = GetTickCount();
    EXPECT_EQ(1, ttyWriteCommByte(window, 'A'));
    DWORD byteTook = elapsedSince(start);
    EXPECT_GE(byteTook, 5000u - 20);
    EXPECT_LT(byteTook, 8000u);

    // The echo shows the whole block handed in, though none of it went out.
    editState(window, [](TtyState &s) { s.localEcho = 1; });
    std::vector<char> data(64, 'B');
    start = GetTickCount();
    EXPECT_EQ(1, ttyWriteCommBlock(window, data.data(), static_cast<int>(data.size())));
    DWORD blockTook = elapsedSince(start);
    EXPECT_GE(blockTook, 5000u + 2 * 64 - 20);
    EXPECT_LT(blockTook, 8000u);
    EXPECT_EQ(std::string(40, 'B'), zt::screenRow(window, 0));
    EXPECT_EQ(std::string(24, 'B'), zt::screenRow(window, 2).substr(0, 24));
    editState(window, [](TtyState &s) { s.localEcho = 0; });
    // The caller's buffer is its own again.
    std::memset(data.data(), 'X', data.size());

    ASSERT_TRUE(peer.write("\x11"));
    zt::pumpFor(200);
    EXPECT_EQ(1, ttyWriteCommBlock(window, "ok", 2));
    std::string got = peer.readFor(500);
    EXPECT_EQ(std::string::npos, got.find('X')) << got;
    EXPECT_EQ("ok", got);
}

// The menu commands reach the same open and close; typed characters go out
// through the byte writer.
TEST_F(SerialLine, ConnectAndDisconnectCommandsDriveTheLine)
{
    zt::SerialPeer peer(12);
    ttySetPort(window, 2);
    PostMessageA(window, WM_COMMAND, CMD_CONNECT, 0);
    // Left in the queue behind the command, so the drain after the open
    // comes back.
    zt::postWakeup();
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) != 0; }, 3000));
    SendMessageA(window, WM_CHAR, 'k', 0);
    EXPECT_EQ("k", peer.read(1));

    PostMessageA(window, WM_COMMAND, CMD_DISCONNECT, 0);
    EXPECT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 0; }, 3000));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
}

TEST_F(SerialLine, ConnectCommandReportsBothFailures)
{
    struct Case {
        int port;
        int parity;
        const char *text;
    } cases[] = {
        {0, 0, "Could not open COM0."},
        {3, 7, "COM3 could not support the specified baud rate."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ttySetPort(window, c.port);
        ttySetParity(window, c.parity);
        zt::MessageBoxCatcher boxes;
        PostMessageA(window, WM_COMMAND, CMD_CONNECT, 0);
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(c.text, boxes.text());
        EXPECT_EQ("Communications", boxes.caption());
        EXPECT_EQ(0, ttyIsConnected(window));
        EXPECT_EQ(nullptr, zt::readState(window).commHandle);
    }
}

} // namespace
