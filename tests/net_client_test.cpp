// The TCP client over real loopback: connect, its diagnostics, the data
// path both ways, the peer's close, and whole blocks at a slow reader.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net_loopback_peer.h"
#include "test_support.h"

using namespace nettest;

namespace {

const std::string kStartupLine = "Running-WinSock 2.0\n\r";

class NetClient : public ::testing::Test {
protected:
    WinsockUser winsock;
    HWND owner = nullptr; // the window's parent, which owns its boxes
    HWND window = nullptr;
    LoopbackPeer peer;

    void SetUp() override
    {
        owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        window = zt::createTtyWindow(400, 400, owner);
        ASSERT_TRUE(window);
        ASSERT_EQ(ttyCommToSocket(window), 1);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        DestroyWindow(owner);
    }

    void aimAt(const char *host, unsigned short port)
    {
        ttySetHostName(window, host);
        ttySetTCPIPPort(window, port);
    }

    // Connects the window to the peer and takes the peer's end.
    void connectToPeer()
    {
        aimAt("127.0.0.1", peer.listen());
        ASSERT_EQ(ttyOpenConnection(window, 0), 1);
        ASSERT_TRUE(peer.accept());
    }

    // What ttySocketRecv gives until n bytes came or 2 s passed.
    std::string pull(size_t n)
    {
        std::string got;
        char buffer[64];
        zt::pumpUntil([&] {
            int count = ttySocketRecv(window, buffer, sizeof buffer);
            if (count > 0)
                got.append(buffer, count);
            return got.size() >= n;
        }, 2000);
        return got;
    }

    // The screen holds exactly these diagnostic lines after the start-up line.
    void expectLines(const std::string &lines)
    {
        TtyState state = zt::readState(window);
        ScreenModel model = screenAfter(kStartupLine + lines);
        EXPECT_EQ(screenText(state), model.cells) << "row 2: " << screenRow(state, 2);
        EXPECT_EQ(state.column, model.column);
        EXPECT_EQ(state.row, model.row);
    }
};

TEST_F(NetClient, RefusedPortWritesConnectFailureAndLeavesNoSocket)
{
    aimAt("127.0.0.1", unusedPort());
    EXPECT_EQ(ttyOpenConnection(window, 0), 0);
    expectLines("connect() failed-10061 is the error\n\r");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 0);
    EXPECT_EQ(state.socket, 0u);
    EXPECT_EQ(state.caretVisible, 0);
}

TEST_F(NetClient, UnknownHostWritesOnlyTheNameLine)
{
    aimAt("UNKNOWN", unusedPort());
    EXPECT_EQ(ttyOpenConnection(window, 0), 0);
    expectLines("gethostname() failed.- Make sure 'UNKNOWN' is listed in your hosts file.  "
                "11001 is the error.\n\r");
    EXPECT_EQ(zt::readState(window).socket, 0u);
}

TEST_F(NetClient, ConnectsMovesBytesBothWaysAndDisconnects)
{
    aimAt("localhost", peer.listen());
    ASSERT_EQ(ttyOpenConnection(window, 0), 1);
    ASSERT_TRUE(peer.accept());
    expectLines("Success!-connect() worked!\n\r");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 1);
    EXPECT_NE(state.socket, 0u);
    // A caret exactly while the window has the focus, which another
    // program's window coming up may take at any time.
    EXPECT_EQ(GetFocus() == window, state.caretVisible == 1);

    char buffer[64];
    EXPECT_EQ(ttySocketRecv(window, buffer, sizeof buffer), 0) << "nothing waits yet";

    ASSERT_TRUE(peer.sendText("hello"));
    EXPECT_EQ(pull(5), "hello");

    // A typed character goes out as exactly its one byte.
    SendMessageA(window, WM_CHAR, 'A', 0);
    EXPECT_EQ(peer.receive(2, 300), "A");
    EXPECT_EQ(ttyWriteCommBlock(window, "block", 5), 1);
    EXPECT_EQ(peer.receive(5), "block");
    expectLines("Success!-connect() worked!\n\r"); // no echo, no receive shown

    EXPECT_EQ(ttyCloseConnection(window), 1);
    state = zt::readState(window);
    EXPECT_EQ(state.connected, 0);
    EXPECT_EQ(state.socket, 0u);
    EXPECT_EQ(state.caretVisible, 0);
    EXPECT_TRUE(peer.sawClose());
    EXPECT_EQ(ttyCloseConnection(window), 1) << "closing when not connected";
}

// Typed characters are echoed with local echo on in network mode too; the
// writers' blocks never are. Purging touches no socket data.
TEST_F(NetClient, LocalEchoShowsTypedCharactersOnlyAndFlushKeepsSocketData)
{
    connectToPeer();
    {
        zt::LockedRecord record(window);
        ASSERT_TRUE(static_cast<bool>(record));
        record->localEcho = 1;
    }

    SendMessageA(window, WM_CHAR, 'x', 0);
    EXPECT_EQ(ttyProcessTTYCharacter(window, 'y'), 1);
    EXPECT_EQ(peer.receive(2), "xy");
    EXPECT_EQ(ttyWriteCommBlock(window, "block", 5), 1);
    EXPECT_EQ(peer.receive(5), "block");
    expectLines("Success!-connect() worked!\n\rxy");

    ASSERT_TRUE(peer.sendText("kept"));
    ASSERT_TRUE(readable(zt::readState(window).socket, 2000));
    EXPECT_EQ(ttyFlushComm(window, 0), 0);
    EXPECT_EQ(ttyFlushComm(window, 1), 0);
    EXPECT_EQ(pull(4), "kept");
}

TEST_F(NetClient, ReceiveAfterOrderlyPeerCloseGivesZeroQuietly)
{
    connectToPeer();
    peer.closeConnection();
    Sleep(300); // the end arrives; its notification is not handled yet
    char buffer[16];
    EXPECT_EQ(ttySocketRecv(window, buffer, sizeof buffer), 0);
    expectLines("Success!-connect() worked!\n\r");
    EXPECT_EQ(zt::readState(window).connected, 1);
    // Let the close notification come and answer its box.
    zt::MessageBoxCatcher catcher;
    EXPECT_TRUE(catcher.waitFor(1, 3000));
    EXPECT_EQ(zt::readState(window).connected, 0);
}

TEST_F(NetClient, ReceiveWithoutSocketReportsTheError)
{
    char buffer[16];
    EXPECT_EQ(ttySocketRecv(window, buffer, sizeof buffer), 0);
    expectLines("recv(sock) failed-10038 is the error\n\r");
}

TEST_F(NetClient, PeerCloseEndsConnectionThenSaysConnectionLost)
{
    connectToPeer();
    zt::MessageBoxCatcher catcher;
    peer.closeConnection();
    ASSERT_TRUE(catcher.waitFor(1, 3000));
    EXPECT_EQ(catcher.text(), "Connection lost");
    EXPECT_EQ(catcher.caption(), "WSA_READ");
    EXPECT_EQ(catcher.owner(), owner);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 0);
    EXPECT_EQ(state.socket, 0u);
    EXPECT_EQ(state.caretVisible, 0);
    EXPECT_EQ(state.networkMode, 1) << "the window stays in network mode";

    // After the close the window can connect again.
    LoopbackPeer again;
    aimAt("127.0.0.1", again.listen());
    EXPECT_EQ(ttyOpenConnection(window, 0), 1);
    EXPECT_TRUE(again.accept());
}

// A close notification still queued for a socket that the window has
// since closed and replaced must not end the new connection.
TEST_F(NetClient, CloseNotificationForAnotherSocketIsIgnored)
{
    connectToPeer();
    SOCKET current = zt::readState(window).socket;
    zt::MessageBoxCatcher catcher;
    PostMessageA(window, WM_SOCKET_EVENT, static_cast<WPARAM>(current + 4),
                 WSAMAKESELECTREPLY(FD_CLOSE, 0));
    zt::pumpFor(200);
    EXPECT_EQ(catcher.count(), 0);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.socket, current);
}

TEST_F(NetClient, ConnectWhileListeningIsRefusedAndKeepsListening)
{
    unsigned short listenPort = unusedPort();
    aimAt("127.0.0.1", listenPort);
    ASSERT_EQ(ttySocketListen(window), 1);
    SOCKET listener = zt::readState(window).socket;
    ttySetHostName(window, "127.0.0.1");
    EXPECT_EQ(ttyOpenConnection(window, 0), 0);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 1);
    EXPECT_EQ(state.socket, listener);
    expectLines("");

    // The listening socket still takes its peer.
    LoopbackPeer caller;
    ASSERT_EQ(caller.connectTo(listenPort), 0);
    EXPECT_TRUE(zt::pumpUntil([&] { return zt::readState(window).connected == 1; }, 3000));
}

TEST_F(NetClient, ConnectWhileConnectedIsRefusedAndKeepsTheConnection)
{
    connectToPeer();
    SOCKET held = zt::readState(window).socket;
    LoopbackPeer other;
    aimAt("127.0.0.1", other.listen());
    EXPECT_EQ(ttyOpenConnection(window, 0), 0);
    EXPECT_FALSE(other.accept(300)) << "no second connection was made";
    EXPECT_EQ(zt::readState(window).socket, held);
    EXPECT_EQ(ttyWriteCommBlock(window, "still", 5), 1);
    EXPECT_EQ(peer.receive(5), "still");
}

// A block much larger than the socket's buffers arrives whole and in order
// at a reader that takes it in small bites, also when the bites come so
// slowly that the block takes longer than the 5000 ms limit in all: the
// limit runs from the peer's last bite.
TEST_F(NetClient, BlocksArriveWholeAtReadersThatBiteSlowly)
{
    struct Case {
        const char *what;
        size_t blockBytes;
        int biteBytes;
        DWORD pauseMs;
    };
    const Case cases[] = {
        {"1 MiB in bites of 4 KiB", 1 << 20, 4096, 1},
        {"192 KiB in bites of 1 KiB 40 ms apart, about 7.7 s", 192 * 1024, 1024, 40},
    };
    std::string lines;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackPeer slowPeer;
        // Small buffers on both ends, so the block cannot go out in one send.
        int small = 8192;
        aimAt("127.0.0.1", slowPeer.listen());
        setsockopt(slowPeer.listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&small),
                   sizeof small);
        ASSERT_EQ(ttyOpenConnection(window, 0), 1);
        ASSERT_TRUE(slowPeer.accept());
        SOCKET sender = zt::readState(window).socket;
        setsockopt(sender, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char *>(&small), sizeof small);
        std::vector<char> block(c.blockBytes);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);

        std::string got;
        std::thread reader([&] {
            std::vector<char> bite(static_cast<size_t>(c.biteBytes));
            while (got.size() < block.size() && readable(slowPeer.conn, 10000)) {
                int count = recv(slowPeer.conn, bite.data(), c.biteBytes, 0);
                if (count <= 0)
                    break;
                got.append(bite.data(), static_cast<size_t>(count));
                Sleep(c.pauseMs);
            }
        });
        EXPECT_EQ(ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size())), 1);
        reader.join();
        ASSERT_EQ(got.size(), block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), got.begin()));
        lines += "Success!-connect() worked!\n\r";
        expectLines(lines);
        ASSERT_EQ(ttyCloseConnection(window), 1);
    }
}

// A peer that reads nothing: the block gives up at the 5000 ms limit and
// says so, and the connection stays open.
TEST_F(NetClient, StalledPeerMakesBlockFailAfterTheLimit)
{
    connectToPeer();
    std::vector<char> block(64 << 20, 'x');
    DWORD start = GetTickCount();
    EXPECT_EQ(ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size())), 0);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 4500u);
    EXPECT_LE(elapsed, 30000u);
    expectLines("Success!-connect() worked!\n\rsend(sock) failed-10060 is the error\n\r");
    EXPECT_EQ(zt::readState(window).connected, 1);
}

} // namespace
