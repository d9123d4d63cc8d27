// The one-connection listening server over real loopback: the Listen
// toggle, its failures, accepting a peer, and destroying a listening window.
#include <gtest/gtest.h>

#include <string>

#include "net_loopback_peer.h"
#include "test_support.h"

using namespace nettest;

namespace {

const std::string kStartupLine = "Running-WinSock 2.0\n\r";

std::string machineName()
{
    char name[40] = "";
    gethostname(name, sizeof name);
    return name;
}

class NetServer : public ::testing::Test {
protected:
    WinsockUser winsock;
    HWND window = nullptr;
    unsigned short port = 0;

    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_TRUE(window);
        ASSERT_EQ(ttyCommToSocket(window), 1);
        port = unusedPort();
        ttySetTCPIPPort(window, port);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
    }

    void expectLines(const std::string &lines)
    {
        TtyState state = zt::readState(window);
        ScreenModel model = screenAfter(kStartupLine + lines);
        EXPECT_EQ(screenText(state), model.cells) << "row 2: " << screenRow(state, 2);
        EXPECT_EQ(state.column, model.column);
        EXPECT_EQ(state.row, model.row);
    }

    bool connectedSoon()
    {
        return zt::pumpUntil([&] { return zt::readState(window).connected == 1; }, 3000);
    }
};

TEST_F(NetServer, ListenTwiceStartsThenStopsAndFreesThePort)
{
    EXPECT_EQ(ttySocketListen(window), 1);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 1);
    EXPECT_NE(state.socket, 0u);
    EXPECT_EQ(std::string(state.hostName), machineName());
    expectLines(""); // starting to listen writes nothing

    EXPECT_EQ(ttySocketListen(window), 1);
    state = zt::readState(window);
    EXPECT_EQ(state.listening, 0);
    EXPECT_EQ(state.socket, 0u);
    LoopbackPeer caller;
    EXPECT_EQ(caller.connectTo(port), WSAECONNREFUSED);
    expectLines("");
}

TEST_F(NetServer, PortInUseFailsToBind)
{
    LoopbackPeer holder;
    port = holder.listen();
    ttySetTCPIPPort(window, port);
    EXPECT_EQ(ttySocketListen(window), 0);
    expectLines("bind(sock) failed-10013 is the error\n\r");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 0);
    EXPECT_EQ(state.socket, 0u);
    EXPECT_EQ(std::string(state.hostName), machineName()) << "set before the failing step";
}

TEST_F(NetServer, AcceptsOnePeerServesItAndListensAgainAfterDisconnect)
{
    ASSERT_EQ(ttySocketListen(window), 1);
    LoopbackPeer caller;
    ASSERT_EQ(caller.connectTo(port), 0);
    ASSERT_TRUE(connectedSoon());
    expectLines("Accepted a connection!-accept()\n\r");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 0);
    EXPECT_EQ(state.caretVisible, 1);

    // The accepted connection is the window's connection: the same data path.
    ASSERT_TRUE(caller.sendText("ping"));
    char buffer[16];
    int count = 0;
    zt::pumpUntil([&] { return (count = ttySocketRecv(window, buffer, sizeof buffer)) > 0; }, 2000);
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), "ping");
    EXPECT_EQ(ttyWriteCommBlock(window, "pong", 4), 1);
    EXPECT_EQ(caller.receive(4), "pong");

    // One connection per Listen: nobody else gets in, and Listen is refused
    // while the connection is held.
    LoopbackPeer second;
    EXPECT_EQ(second.connectTo(port), WSAECONNREFUSED);
    SOCKET held = zt::readState(window).socket;
    EXPECT_EQ(ttySocketListen(window), 0);
    EXPECT_EQ(zt::readState(window).socket, held);
    EXPECT_EQ(ttyWriteCommByte(window, '!'), 1);
    EXPECT_EQ(caller.receive(1), "!");

    EXPECT_EQ(ttyCloseConnection(window), 1);
    state = zt::readState(window);
    EXPECT_EQ(state.connected, 0);
    EXPECT_EQ(state.socket, 0u);
    EXPECT_TRUE(caller.sawClose());

    ASSERT_EQ(ttySocketListen(window), 1) << "the same port again";
    LoopbackPeer third;
    ASSERT_EQ(third.connectTo(port), 0);
    EXPECT_TRUE(connectedSoon());
}

TEST_F(NetServer, AcceptNotificationWithErrorKeepsListening)
{
    ASSERT_EQ(ttySocketListen(window), 1);
    SOCKET listener = zt::readState(window).socket;
    EXPECT_EQ(ttySocketAccept(window, WSAMAKESELECTREPLY(FD_ACCEPT, WSAENETDOWN)), 0);
    expectLines("Error occured!-accept()\n\r");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 1);
    EXPECT_EQ(state.socket, listener);

    // A real peer afterwards is accepted through the notification.
    LoopbackPeer caller;
    ASSERT_EQ(caller.connectTo(port), 0);
    EXPECT_TRUE(connectedSoon()) << "the window still takes its peer";
    EXPECT_EQ(zt::readState(window).listening, 0);
}

TEST_F(NetServer, AcceptWithNobodyWaitingKeepsListeningForTheNextPeer)
{
    ASSERT_EQ(ttySocketListen(window), 1);
    SOCKET listener = zt::readState(window).socket;
    EXPECT_EQ(ttySocketAccept(window, WSAMAKESELECTREPLY(FD_ACCEPT, 0)), 0);
    expectLines("Error occured!-accept()\n\r");
    EXPECT_EQ(zt::readState(window).socket, listener);
    EXPECT_EQ(zt::readState(window).listening, 1);

    LoopbackPeer caller;
    ASSERT_EQ(caller.connectTo(port), 0);
    EXPECT_TRUE(connectedSoon());
}

// Both kinds of window take the socket notifications: a top-level window
// and an MDI child in a host's frame connect, accept, and are told of the
// peer's close.
TEST(NetWindowKinds, ConnectAcceptAndPeerCloseOnBothKinds)
{
    WinsockUser winsock;
    for (bool mdi : {false, true}) {
        SCOPED_TRACE(mdi ? "MDI child" : "top-level");
        zt::KindWindow kind(mdi);
        HWND window = kind.window;
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(ttyCommToSocket(window), 1);
        zt::MessageBoxCatcher boxes;

        LoopbackPeer server;
        ttySetHostName(window, "127.0.0.1");
        ttySetTCPIPPort(window, server.listen());
        ASSERT_EQ(ttyOpenConnection(window, 0), 1);
        ASSERT_TRUE(server.accept());
        server.closeConnection();
        EXPECT_TRUE(boxes.waitFor(1, 5000)) << "no box for the server's close";
        EXPECT_EQ(boxes.text(), "Connection lost");
        EXPECT_EQ(ttyIsConnected(window), 0);

        const unsigned short port = unusedPort();
        ttySetTCPIPPort(window, port);
        ASSERT_EQ(ttySocketListen(window), 1);
        LoopbackPeer caller;
        ASSERT_EQ(caller.connectTo(port), 0);
        EXPECT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 1; }, 3000))
            << "the peer was not accepted";
        caller.closeConnection();
        EXPECT_TRUE(boxes.waitFor(2, 5000)) << "no box for the caller's close";
        EXPECT_EQ(boxes.text(), "Connection lost");
        EXPECT_EQ(ttyIsConnected(window), 0);
    }
}

TEST_F(NetServer, AcceptWithoutSocketDoesNothing)
{
    EXPECT_EQ(ttySocketAccept(window, WSAMAKESELECTREPLY(FD_ACCEPT, 0)), 0);
    expectLines("");
}

// Listening does not look at the mode: a window in serial mode (the process
// has the socket library started) accepts a peer too. However its
// connection ends, the window closes the accepted socket and the peer sees
// the close.
TEST(NetServerSerialMode, EveryEndClosesTheAcceptedSocket)
{
    WinsockUser winsock;
    struct Case {
        const char *name;
        void (*end)(HWND, LoopbackPeer &);
    } cases[] = {
        {"ttyCloseConnection", [](HWND w, LoopbackPeer &) { EXPECT_EQ(ttyCloseConnection(w), 1); }},
        {"DestroyWindow", [](HWND w, LoopbackPeer &) { DestroyWindow(w); }},
        // The peer stops sending; the window learns of it as a close.
        {"peer's close",
         [](HWND, LoopbackPeer &caller) {
             zt::MessageBoxCatcher catcher;
             shutdown(caller.conn, SD_SEND);
             EXPECT_TRUE(catcher.waitFor(1, 3000));
             EXPECT_EQ(catcher.text(), "Connection lost");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = zt::createTtyWindow();
        ASSERT_TRUE(window);
        unsigned short port = unusedPort();
        ttySetTCPIPPort(window, port);
        ASSERT_EQ(ttySocketListen(window), 1);
        LoopbackPeer caller;
        ASSERT_EQ(caller.connectTo(port), 0);
        ASSERT_TRUE(zt::pumpUntil([&] { return zt::readState(window).connected == 1; }, 3000));
        EXPECT_EQ(zt::readState(window).networkMode, 0);

        c.end(window, caller);
        EXPECT_TRUE(caller.sawClose());
        if (IsWindow(window)) {
            TtyState state = zt::readState(window);
            EXPECT_EQ(state.connected, 0);
            EXPECT_EQ(state.socket, 0u);
            DestroyWindow(window);
        }
    }
}

// Without any start-up of the socket library in the process (this test
// takes none of its own), no socket can be made.
TEST(NetServerAlone, ListenInSerialModeWithoutSocketLibrary)
{
    ASSERT_TRUE(socketLibraryReleased());
    HWND window = zt::createTtyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(ttySocketListen(window), 0);
    TtyState state = zt::readState(window);
    EXPECT_EQ(screenText(state), screenAfter("Error-socket() failed\n\r").cells);
    EXPECT_EQ(state.listening, 0);
    EXPECT_EQ(state.socket, 0u);
    DestroyWindow(window);
}

// Destroying a listening window stops listening first and then leaves
// network mode: no box, nothing bound, the socket library given back.
TEST(NetServerAlone, DestroyWhileListeningReleasesEverything)
{
    ASSERT_TRUE(socketLibraryReleased());
    unsigned short port;
    {
        WinsockUser probe;
        port = unusedPort();
    }
    HWND window = zt::createTtyWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(ttyCommToSocket(window), 1);
    ttySetTCPIPPort(window, port);
    ASSERT_EQ(ttySocketListen(window), 1);

    zt::MessageBoxCatcher catcher;
    DestroyWindow(window);
    zt::pumpFor(200);
    EXPECT_FALSE(catcher.count() > 0) << catcher.text();
    EXPECT_TRUE(socketLibraryReleased());

    WinsockUser winsock;
    LoopbackPeer caller;
    EXPECT_EQ(caller.connectTo(port), WSAECONNREFUSED);
    SOCKET rebind = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    EXPECT_EQ(bind(rebind, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    closesocket(rebind);
}

} // namespace
