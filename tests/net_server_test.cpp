// The one-connection listening server over real loopback: the Listen
// toggle, its failures, accepting a peer, and destroying a listening window;
// listening on one local address with exclusive use (ttySocketListenOn):
// peers of other addresses refused, the option on the listening socket,
// addresses that are not local, the orderly end of its connections, and
// listening again after each peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
    // A caret exactly while the window has the focus, which another
    // program's window coming up may take at any time.
    EXPECT_EQ(GetFocus() == window, state.caretVisible == 1);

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

// ---- Listening on one address with exclusive use (ttySocketListenOn) ----

sockaddr_in addressOf(const char *text, unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(text);
    address.sin_port = htons(port);
    return address;
}

// Connects a new socket to text:port; 0 on success, else the WSA error.
// The socket, connected or not, is kept in *sock for the caller to close.
int connectTo(const char *text, unsigned short port, SOCKET *sock)
{
    *sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = addressOf(text, port);
    if (connect(*sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return 0;
    return WSAGetLastError();
}

struct Socket {
    SOCKET s = INVALID_SOCKET;
    ~Socket()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }
};

int socketOption(SOCKET sock, int option)
{
    int value = -1;
    int length = sizeof value;
    if (getsockopt(sock, SOL_SOCKET, option, reinterpret_cast<char *>(&value), &length) != 0)
        return -2;
    return value;
}

TEST_F(NetServer, ListenOnServesItsAddressAndRefusesAnother)
{
    ASSERT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 1);
    EXPECT_EQ(socketOption(state.socket, SO_EXCLUSIVEADDRUSE), 1);
    EXPECT_EQ(socketOption(state.socket, SO_REUSEADDR), 0);

    // Only listening is started: a second call while listening is refused
    // and keeps the socket.
    EXPECT_EQ(ttySocketListenOn(window, "127.0.0.1"), 0);
    EXPECT_EQ(zt::readState(window).socket, state.socket);

    Socket other;
    EXPECT_EQ(connectTo("127.0.0.2", port, &other.s), WSAECONNREFUSED);
    Socket peer;
    ASSERT_EQ(connectTo("127.0.0.1", port, &peer.s), 0);
    ASSERT_TRUE(connectedSoon());
    expectLines("Accepted a connection!-accept()\n\r");

    ASSERT_EQ(send(peer.s, "ping", 4, 0), 4);
    char buffer[16];
    int count = 0;
    zt::pumpUntil([&] { return (count = ttySocketRecv(window, buffer, sizeof buffer)) > 0; }, 2000);
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), "ping");
    EXPECT_EQ(ttyWriteCommBlock(window, "pong", 4), 1);
    ASSERT_TRUE(readable(peer.s, 2000));
    EXPECT_EQ(recv(peer.s, buffer, sizeof buffer, 0), 4);

    // Refused while connected, the connection kept.
    SOCKET held = zt::readState(window).socket;
    EXPECT_EQ(ttySocketListenOn(window, nullptr), 0);
    EXPECT_EQ(zt::readState(window).socket, held);
}

TEST_F(NetServer, ListenOnNullListensOnEveryInterfaceExclusively)
{
    ASSERT_EQ(ttySocketListenOn(window, nullptr), 1);
    EXPECT_EQ(socketOption(zt::readState(window).socket, SO_EXCLUSIVEADDRUSE), 1);
    Socket peer;
    ASSERT_EQ(connectTo("127.0.0.2", port, &peer.s), 0);
    EXPECT_TRUE(connectedSoon());
}

TEST_F(NetServer, ListenKeepsItsOwnOptionBesideListenOn)
{
    ASSERT_EQ(ttySocketListen(window), 1);
    SOCKET listener = zt::readState(window).socket;
    EXPECT_EQ(socketOption(listener, SO_REUSEADDR), 1);
    EXPECT_EQ(socketOption(listener, SO_EXCLUSIVEADDRUSE), 0);
    // ListenOn does not toggle: the window goes on listening.
    EXPECT_EQ(ttySocketListenOn(window, "127.0.0.1"), 0);
    EXPECT_EQ(zt::readState(window).listening, 1);
    // The Listen toggle stops a ListenOn listener as well.
    ASSERT_EQ(ttySocketListen(window), 1);
    ASSERT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
    ASSERT_EQ(ttySocketListen(window), 1);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.listening, 0);
    EXPECT_EQ(state.socket, 0u);
}

TEST_F(NetServer, ListenOnAddressesThatAreNotLocalAreRefusedWithTheBindLine)
{
    const char *const notLocal[] = {"192.0.2.1", "8.8.8.8", "not an address", ""};
    std::string lines;
    for (const char *address : notLocal) {
        SCOPED_TRACE(address);
        EXPECT_EQ(ttySocketListenOn(window, address), 0);
        TtyState state = zt::readState(window);
        EXPECT_EQ(state.listening, 0);
        EXPECT_EQ(state.socket, 0u);
        lines += "bind(sock) failed-10049 is the error\n\r";
    }
    expectLines(lines);
    // Nothing was left bound: the window listens at once on its own address.
    EXPECT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
}

// zottaterm serves one peer after another: each peer closes, the window
// closes its side on the close notice, and the host listens again on the
// same port. The peer closed first, so this side of the ended connection
// holds nothing that keeps the port.
TEST_F(NetServer, ListenOnAgainOnTheSamePortAfterEachPeerCloses)
{
    zt::MessageBoxCatcher boxes;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
        Socket peer;
        ASSERT_EQ(connectTo("127.0.0.1", port, &peer.s), 0);
        ASSERT_TRUE(connectedSoon());
        // An orderly end from the peer: its half first, then its socket
        // once the window's side has closed too.
        shutdown(peer.s, SD_SEND);
        ASSERT_TRUE(boxes.waitFor(round + 1)) << "no close notice";
        EXPECT_EQ(boxes.text(), "Connection lost");
        ASSERT_TRUE(zt::pumpUntil([&] { return zt::readState(window).connected == 0; }, 3000));
        char byte;
        ASSERT_TRUE(readable(peer.s, 2000));
        EXPECT_EQ(recv(peer.s, &byte, 1, 0), 0) << "the window's side did not close";
    }
}

// A peer on its own thread that reads until the window's end of the
// connection arrives, waits a little, and only then closes (or never, while
// the test runs): what the window does meanwhile shows whether it waited.
struct SlowClosingPeer {
    Socket sock;
    std::string received;
    std::atomic<bool> closed{false};
    std::thread thread;
    void start(bool closes)
    {
        thread = std::thread([this, closes] {
            char buffer[256];
            int count;
            while ((count = recv(sock.s, buffer, sizeof buffer, 0)) > 0)
                received.append(buffer, count);
            if (!closes)
                return;
            Sleep(200);
            closed = true;
            shutdown(sock.s, SD_SEND);
        });
    }
    ~SlowClosingPeer()
    {
        if (thread.joinable())
            thread.join();
    }
};

TEST_F(NetServer, ListenOnEndsItsConnectionsInOrderListenDoesNot)
{
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "ttySocketListenOn" : "ttySocketListen");
        ASSERT_EQ(exclusive ? ttySocketListenOn(window, "127.0.0.1") : ttySocketListen(window), 1);
        SlowClosingPeer peer;
        ASSERT_EQ(connectTo("127.0.0.1", port, &peer.sock.s), 0);
        ASSERT_TRUE(connectedSoon());
        peer.start(true);
        ASSERT_EQ(ttyWriteCommBlock(window, "bye", 3), 1);
        EXPECT_EQ(ttyCloseConnection(window), 1);
        // Exclusive use: the window's side ended only after the peer's did.
        EXPECT_EQ(peer.closed.load(), exclusive);
        peer.thread.join();
        EXPECT_EQ(peer.received, "bye");
        EXPECT_EQ(zt::readState(window).socket, 0u);
        ASSERT_EQ(exclusive ? ttySocketListenOn(window, "127.0.0.1") : ttySocketListen(window), 1)
            << "the same port again";
        ASSERT_EQ(ttySocketListen(window), 1); // stop
    }
}

TEST_F(NetServer, ListenOnClosesAfterTheWaitWhenThePeerNeverEnds)
{
    ASSERT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
    SlowClosingPeer peer;
    ASSERT_EQ(connectTo("127.0.0.1", port, &peer.sock.s), 0);
    ASSERT_TRUE(connectedSoon());
    peer.start(false);
    EXPECT_EQ(ttyCloseConnection(window), 1);
    peer.thread.join(); // the window's end reached the peer
    EXPECT_EQ(zt::readState(window).connected, 0);
}

// A peer that never stops sending while the window ends the connection in
// order: every way of ending it comes back within the orderly end's bound
// of 2000 ms, the peer learns of the end (its sends fail), and the port can
// be listened on again at once. The peer would send for 20 s.
TEST(NetServerAlone, AnOrderlyEndComesBackWhileThePeerKeepsSending)
{
    WinsockUser winsock;
    struct Case {
        const char *name;
        void (*end)(HWND);
    } const cases[] = {
        {"ttyCloseConnection", [](HWND w) { EXPECT_EQ(ttyCloseConnection(w), 1); }},
        {"Disconnect", [](HWND w) { SendMessageA(w, WM_COMMAND, CMD_DISCONNECT, 0); }},
        {"DestroyWindow", [](HWND w) { DestroyWindow(w); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = zt::createTtyWindow();
        ASSERT_TRUE(window);
        ASSERT_EQ(ttyCommToSocket(window), 1);
        const unsigned short port = unusedPort();
        ttySetTCPIPPort(window, port);
        ASSERT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1);
        Socket peer;
        ASSERT_EQ(connectTo("127.0.0.1", port, &peer.s), 0);
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 1; }, 3000));

        std::atomic<bool> sending{true};
        std::thread flood([&] {
            std::string block(16384, 'f');
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 20000 &&
                   send(peer.s, block.data(), static_cast<int>(block.size()), 0) > 0) {
            }
            sending = false;
        });
        Sleep(200); // the peer's data is under way
        const DWORD start = GetTickCount();
        c.end(window);
        const DWORD took = GetTickCount() - start;
        EXPECT_LT(took, 10000u) << "the end waited for the peer to stop sending";
        EXPECT_TRUE(zt::pumpUntil([&] { return !sending.load(); }, 10000))
            << "the peer was not told of the end";
        flood.join();
        if (IsWindow(window)) {
            EXPECT_EQ(ttyIsConnected(window), 0);
            EXPECT_EQ(ttySocketListenOn(window, "127.0.0.1"), 1) << "the same port again";
            DestroyWindow(window);
        }
    }
}

// A window in network mode that listens on a port of its own, and with
// serve, has accepted peer on it.
void listenOrServe(HWND *window, unsigned short *port, LoopbackPeer &peer, bool serve)
{
    *window = zt::createTtyWindow();
    ASSERT_TRUE(*window);
    ASSERT_EQ(ttyCommToSocket(*window), 1);
    *port = unusedPort();
    ttySetTCPIPPort(*window, *port);
    ASSERT_EQ(ttySocketListen(*window), 1);
    if (serve) {
        ASSERT_EQ(peer.connectTo(*port), 0);
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(*window) == 1; }, 3000));
    }
}

// A host that ends its message loop (PostQuitMessage, as a main window's
// WM_DESTROY does) and then destroys a window that listens or holds a
// connection keeps its quit request: PeekMessage hands WM_QUIT over
// whatever its filter, and the window's removal of its own socket notices
// must leave it for the host's loop.
TEST(NetServerAlone, QuitRequestOutlivesTheWindowsDestroyedAfterIt)
{
    WinsockUser winsock;
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "listening");
        HWND window = nullptr;
        unsigned short port = 0;
        LoopbackPeer peer;
        ASSERT_NO_FATAL_FAILURE(listenOrServe(&window, &port, peer, connected));

        PostQuitMessage(7);
        DestroyWindow(window);
        MSG message = {};
        EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(message.wParam, 7u);
    }
}

// A window destroyed by a message sent to it while the library removes its
// queued socket notices (PeekMessage runs such messages): the call that
// removed them touches neither the record nor its block afterwards. The
// destruction is made by a stand-in of PeekMessage, as a sent WM_CLOSE
// would make it; the block's unlocks after its release are counted.
namespace lifetime {
HWND doomed = nullptr;
UINT doomedFilter = 0;
std::vector<HGLOBAL> released;
int unlocksAfterRelease = 0;
decltype(PeekMessageA) *realPeek = nullptr;
decltype(GlobalFree) *realFree = nullptr;
decltype(GlobalUnlock) *realUnlock = nullptr;

BOOL WINAPI destroyingPeek(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    if (doomed && window == doomed && first == doomedFilter) {
        doomed = nullptr;
        DestroyWindow(window);
    }
    return realPeek(message, window, first, last, remove);
}
HGLOBAL WINAPI recordingFree(HGLOBAL block)
{
    released.push_back(block);
    return realFree(block);
}
BOOL WINAPI countingUnlock(HGLOBAL block)
{
    if (std::find(released.begin(), released.end(), block) != released.end())
        ++unlocksAfterRelease;
    return realUnlock(block);
}
} // namespace lifetime

TEST(NetServerAlone, WindowDestroyedWhileItsNoticesAreRemovedIsLeftAlone)
{
    using namespace lifetime;
    WinsockUser winsock;
    HMODULE library = GetModuleHandleA("ZOTTA.dll");
    ASSERT_NE(library, nullptr);
    struct Case {
        const char *name;
        bool connectFirst;
        UINT filter;
        std::function<void(HWND, unsigned short, LoopbackPeer &)> end;
    } const cases[] = {
        {"listening toggled off", false, WM_SOCKET_ACCEPT,
         [](HWND w, unsigned short, LoopbackPeer &) { ttySocketListen(w); }},
        {"a peer accepted", false, WM_SOCKET_ACCEPT,
         [](HWND w, unsigned short port, LoopbackPeer &peer) {
             ASSERT_EQ(peer.connectTo(port), 0);
             zt::pumpUntil([&] { return !IsWindow(w); }, 3000);
         }},
        {"the connection closed", true, WM_SOCKET_EVENT,
         [](HWND w, unsigned short, LoopbackPeer &) { ttyCloseConnection(w); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = nullptr;
        unsigned short port = 0;
        LoopbackPeer peer;
        ASSERT_NO_FATAL_FAILURE(listenOrServe(&window, &port, peer, c.connectFirst));
        {
            zt::ImportPatch<decltype(PeekMessageA)> peek{library, "user32.dll", "PeekMessageA",
                                                         destroyingPeek};
            zt::ImportPatch<decltype(GlobalFree)> free{library, "kernel32.dll", "GlobalFree",
                                                       recordingFree};
            zt::ImportPatch<decltype(GlobalUnlock)> unlock{library, "kernel32.dll",
                                                           "GlobalUnlock", countingUnlock};
            realPeek = peek.real();
            realFree = free.real();
            realUnlock = unlock.real();
            ASSERT_TRUE(realPeek && realFree && realUnlock);
            released.clear();
            unlocksAfterRelease = 0;
            doomed = window;
            doomedFilter = c.filter;
            c.end(window, port, peer);
            doomed = nullptr;
        }
        EXPECT_FALSE(IsWindow(window)) << "the notices were not removed";
        EXPECT_FALSE(released.empty()) << "the record was not given back";
        EXPECT_EQ(unlocksAfterRelease, 0) << "a released block was unlocked";
        if (IsWindow(window))
            DestroyWindow(window);
    }
}

} // namespace
