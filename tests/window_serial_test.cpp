// The window's own serial paths over a virtual line: the Connect command
// with its two message boxes and the timer flag, typed characters, and the
// comm-notification drain.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

// What a Connect message box showed, read while it was up.
struct SeenBox {
    std::string caption, text;
    HWND owner = nullptr;
    int timerWhileUp = -1;
    bool stopIcon = false;
};

// Runs CMD_CONNECT on window, and reads and dismisses the message box it
// shows; box.caption stays empty when none came within a second.
void connectCommand(HWND window, SeenBox &box)
{
    zt::WindowWatcher watcher("#32770", nullptr, [&box](HWND found) {
        // Sampled before the box goes: the flag is put back only after.
        box.timerWhileUp = ttyGetTimer(nullptr);
        box.caption = zt::windowText(found);
        box.owner = GetWindow(found, GW_OWNER);
        zt::BoxContent content = zt::readBox(found);
        box.text = content.text;
        box.stopIcon = content.icon != nullptr;
        PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // A successful open drains until a message waits.
    zt::postWakeup();
    SendMessageA(window, WM_COMMAND, CMD_CONNECT, 0);
    watcher.wait(1000);
}

struct SerialWindow : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override
    {
        ttyEnableTimer(window, TRUE);
        DestroyWindow(window);
    }
    void setLocalEcho(BOOL on)
    {
        HGLOBAL block = zt::recordBlock(window);
        auto *state = static_cast<TtyState *>(GlobalLock(block));
        ASSERT_NE(nullptr, state);
        state->localEcho = on;
        GlobalUnlock(block);
    }
};

TEST_F(SerialWindow, ConnectToAMissingDeviceSaysCouldNotOpen)
{
    // Port 0 names "COM0", which no line provides.
    for (BOOL timerEnabled : {TRUE, FALSE}) {
        SCOPED_TRACE(timerEnabled);
        ASSERT_EQ(1, ttySetPort(window, 0));
        ttyEnableTimer(window, timerEnabled);

        SeenBox box;
        connectCommand(window, box);
        EXPECT_EQ("Communications", box.caption);
        EXPECT_EQ("Could not open COM0.", box.text);
        EXPECT_EQ(window, box.owner);
        EXPECT_TRUE(box.stopIcon);
        EXPECT_EQ(0, box.timerWhileUp);
        // The flag is what it was before the command.
        EXPECT_EQ(timerEnabled ? 1 : 0, ttyGetTimer(window));
        EXPECT_EQ(0, ttyIsConnected(window));
    }
}

TEST_F(SerialWindow, ConnectWithRefusedSettingsSaysSo)
{
    ASSERT_EQ(1, ttySetPort(window, 2));
    // No character size a driver knows: the device refuses the settings.
    HGLOBAL block = zt::recordBlock(window);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    ASSERT_NE(nullptr, state);
    state->byteSize = 3;
    GlobalUnlock(block);

    SeenBox box;
    connectCommand(window, box);
    EXPECT_EQ("Communications", box.caption);
    EXPECT_EQ("COM2 could not support the specified baud rate.", box.text);
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(1, ttyGetTimer(window));
}

TEST_F(SerialWindow, SuccessfulConnectShowsNoBoxAndFreesTheTimer)
{
    ASSERT_EQ(1, ttySetPort(window, 1));
    ttyEnableTimer(window, FALSE);
    SeenBox box;
    connectCommand(window, box);
    EXPECT_EQ("", box.caption);
    EXPECT_EQ(1, ttyIsConnected(window));
    EXPECT_EQ(1, ttyGetTimer(window));

    // A second Connect keeps the open connection and shows nothing.
    connectCommand(window, box);
    EXPECT_EQ("", box.caption);
    EXPECT_EQ(1, ttyIsConnected(window));

    SendMessageA(window, WM_COMMAND, CMD_DISCONNECT, 0);
    EXPECT_EQ(0, ttyIsConnected(window));
}

TEST_F(SerialWindow, TypedCharactersGoOutWhileConnectedAndEchoOnlyWithLocalEcho)
{
    zt::SerialPeer peer(zt::farEndOf(1));
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(1, ttySetPort(window, 1));
    zt::postWakeup();
    ASSERT_EQ(1, ttyOpenConnection(window, 0));

    SendMessageA(window, WM_CHAR, 'a', 0);
    EXPECT_EQ("a", peer.read(1));
    EXPECT_EQ(std::string(ZOTTA_COLUMNS, ' '), zt::screenRow(window, 0));

    setLocalEcho(TRUE);
    // Only the low byte is the character.
    EXPECT_EQ(1, ttyProcessTTYCharacter(window, 0x4100 | 'b'));
    EXPECT_EQ("b", peer.read(1));
    EXPECT_EQ('b', zt::screenRow(window, 0)[0]);

    // Closed, a typed character is neither sent nor echoed.
    ASSERT_EQ(1, ttyCloseConnection(window));
    const std::string screen = zt::screenText(window);
    EXPECT_EQ(0, ttyProcessTTYCharacter(window, 'c'));
    SendMessageA(window, WM_CHAR, 'd', 0);
    EXPECT_EQ("", peer.readFor(300));
    EXPECT_EQ(screen, zt::screenText(window));
}

TEST_F(SerialWindow, DrainReadsEverythingEvenWhileAMessageWaits)
{
    zt::SerialPeer peer(zt::farEndOf(1));
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(1, ttySetPort(window, 1));
    zt::postWakeup();
    ASSERT_EQ(1, ttyOpenConnection(window, 0));

    // More than two blocks, ending in a line that can be found on screen.
    std::string data(2500, '.');
    data += "\r\nlast line";
    ASSERT_TRUE(peer.write(data));
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= data.size(); }, 3000));

    // A message waits from the start: the drain must still go on while its
    // reads bring data, and end on the first empty read.
    zt::postWakeup();
    EXPECT_EQ(0, SendMessageA(window, WM_COMMNOTIFY, 0, 4));
    EXPECT_EQ(0u, ttyComStatInQue(window));
    EXPECT_EQ("last line", zt::screenRow(window, zt::readState(window).row).substr(0, 9));

    // Unconnected, the same message reads nothing.
    ttyCloseConnection(window);
    ASSERT_TRUE(peer.write("xyz"));
    Sleep(100);
    zt::postWakeup();
    SendMessageA(window, WM_COMMNOTIFY, 0, 4);
    EXPECT_EQ(std::string::npos, zt::screenText(window).find("xyz"));
}

// PeekMessage in the drain runs messages sent from other threads; a
// WM_CLOSE among them destroys the window and frees its record while the
// drain still holds it. The drain must then leave the record's block alone,
// also when the heap already gave its handle to someone else, and the open
// must not report a connection for a window that is gone.
TEST_F(SerialWindow, WindowClosedFromAnotherThreadDuringTheDrain)
{
    enum class Via { Export, ConnectCommand, CommNotify };
    for (Via via : {Via::Export, Via::ConnectCommand, Via::CommNotify}) {
        SCOPED_TRACE(via == Via::Export ? "ttyOpenConnection"
                     : via == Via::ConnectCommand ? "Connect command" : "WM_COMMNOTIFY");
        HWND target = zt::createTtyWindow();
        ASSERT_NE(nullptr, target);
        if (via == Via::CommNotify) {
            ASSERT_EQ(1, zt::openPort(target, 1));
        } else {
            ASSERT_EQ(1, ttySetPort(target, 1));
        }
        // A drain ends at once on a waiting message (a wake-up that an
        // earlier drain left queued, a paint): none may wait when it starts.
        zt::pumpFor(50);
        std::atomic<HGLOBAL> bystander{nullptr};
        std::atomic<bool> closed{false};
        DWORD drainThread = GetCurrentThreadId();
        std::thread closer([&] {
            // The drain runs until a message waits, so it is still running.
            Sleep(300);
            SendMessageA(target, WM_CLOSE, 0, 0);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(TtyState));
            GlobalLock(block);
            bystander = block;
            // An old drain that went on would end only now.
            PostThreadMessageA(drainThread, WM_NULL, 0, 0);
            closed = true;
        });
        int result = -1;
        if (via == Via::Export)
            result = ttyOpenConnection(target, 0);
        else if (via == Via::ConnectCommand)
            SendMessageA(target, WM_COMMAND, CMD_CONNECT, 0);
        else
            SendMessageA(target, WM_COMMNOTIFY, 0, 4);
        // A drain that ended early must still answer the WM_CLOSE.
        EXPECT_TRUE(zt::pumpUntil([&] { return closed.load(); }, 5000));
        closer.join();
        EXPECT_FALSE(IsWindow(target));
        if (via == Via::Export) {
            EXPECT_EQ(0, result) << "a window destroyed in its own drain is not connected";
        }
        ASSERT_NE(nullptr, bystander);
        HGLOBAL block = bystander;
        EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT) << "the drain unlocked a stranger";
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

} // namespace

// ---- The menu commands on both kinds of window ----

// A top-level window, or an MDI child in a frame of its own: an MDI child
// has no menu, the host's frame forwards the same commands to it.
struct WindowKind {
    const char *what;
    bool mdi;
};
const WindowKind kWindowKinds[] = {{"top-level", false}, {"MDI child", true}};

struct CommandCase {
    const char *what;
    UINT command;
    std::function<void(HWND)> before;
    std::function<void(HWND)> expect;
    const char *box; // caption of the one box or dialog it shows, or none
};

int listeningOf(HWND window)
{
    return zt::readState(window).listening;
}

TEST(WindowCommands, EveryForwardedCommandActsAlikeOnBothKinds)
{
    const CommandCase cases[] = {
        {"Connect", CMD_CONNECT, [](HWND w) { ttySetPort(w, 1); },
         [](HWND w) { EXPECT_EQ(1, ttyIsConnected(w)); }, nullptr},
        {"Disconnect", CMD_DISCONNECT,
         [](HWND w) {
             ttySetPort(w, 1);
             zt::postWakeup();
             ASSERT_EQ(1, ttyOpenConnection(w, 0));
         },
         [](HWND w) {
             EXPECT_EQ(0, ttyIsConnected(w));
             EXPECT_EQ(nullptr, zt::readState(w).commHandle);
         },
         nullptr},
        // Its OK stores the values the dialog opened with.
        {"Settings", CMD_SETTINGS, nullptr, [](HWND w) { EXPECT_EQ(9600u, ttyGetBaudRate(w)); },
         "Terminal Settings"},
        {"Internet gateway", CMD_GATEWAY_INTERNET, nullptr,
         [](HWND w) { EXPECT_EQ(1, zt::readState(w).networkMode); }, nullptr},
        {"Serial gateway", CMD_GATEWAY_SERIAL, [](HWND w) { ASSERT_EQ(1, ttyCommToSocket(w)); },
         [](HWND w) { EXPECT_EQ(0, zt::readState(w).networkMode); }, nullptr},
        {"Listen", CMD_LISTEN,
         [](HWND w) {
             ASSERT_EQ(1, ttyCommToSocket(w));
             ttySetTCPIPPort(w, 0);
         },
         [](HWND w) {
             EXPECT_EQ(1, listeningOf(w));
             SendMessageA(w, WM_COMMAND, CMD_LISTEN, 0);
             EXPECT_EQ(0, listeningOf(w)) << "a second Listen stops";
         },
         nullptr},
    };
    for (const WindowKind &kind : kWindowKinds) {
        for (const CommandCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on a " + kind.what);
            zt::KindWindow made(kind.mdi);
            HWND window = made.window;
            ASSERT_NE(nullptr, window);
            if (c.before)
                c.before(window);
            zt::MessageBoxCatcher boxes;
            // A successful open drains until a message waits.
            zt::postWakeup();
            SendMessageA(window, WM_COMMAND, c.command, 0);
            if (c.box) {
                EXPECT_TRUE(boxes.waitFor(1, 5000)) << "no " << c.box;
                EXPECT_EQ(c.box, boxes.caption());
            } else {
                zt::pumpFor(50);
                EXPECT_EQ(0, boxes.count()) << boxes.caption() << ": " << boxes.text();
            }
            c.expect(window);
            if (zt::readState(window).connected)
                ttyCloseConnection(window);
            if (zt::readState(window).networkMode)
                ttySocketToComm(window);
            ttyEnableTimer(window, TRUE);
        }
    }
}
