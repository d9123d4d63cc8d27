// Faults on a TTY window's TCP connection, the test playing the peer on
// 127.0.0.1: the peer resets (SO_LINGER 0) in the middle of a transfer, the
// peer closes while the window sends, a connect nobody answers, a peer that
// connects to a listening window and resets at once, and 100 clients racing
// for the one connection a listening window accepts. Every call returns
// within its waits, the window ends idle or served, and no handle is left.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net_loopback_peer.h"
#include "reliability_usage.h"
#include "test_support.h"
#include "zotta.h"

namespace {

using nettest::LoopbackPeer;

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

DWORD handleCount()
{
    return reliability::openHandles();
}

// Makes the next closesocket abort the connection with a reset.
void resetOnClose(SOCKET sock)
{
    linger hard = {1, 0};
    setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard);
}

bool lastRowsContain(HWND window, const std::string &text)
{
    return zt::screenText(window).find(text) != std::string::npos;
}

class TcpFault : public testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(1, ttyCommToSocket(window));
        ttySetHostName(window, "127.0.0.1");
    }
    void TearDown() override
    {
        if (window) {
            if (zt::readState(window).listening)
                ttySocketListen(window);
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
        zt::pumpFor(20);
    }

    // Connects the window to peer (listening) and takes the peer's end.
    void connectTo(LoopbackPeer &peer)
    {
        ttySetTCPIPPort(window, peer.listen());
        ASSERT_EQ(1, ttyOpenConnection(window, 0));
        ASSERT_TRUE(peer.accept());
    }

    // The window was told of the peer's end: "Connection lost", idle again.
    void expectConnectionLost(zt::MessageBoxCatcher &boxes)
    {
        ASSERT_TRUE(boxes.waitFor(1, 5000)) << "no \"Connection lost\" box";
        EXPECT_EQ("Connection lost", boxes.text());
        EXPECT_EQ("WSA_READ", boxes.caption());
        TtyState s = zt::readState(window);
        EXPECT_EQ(0, s.connected);
        EXPECT_EQ(0u, s.socket);
        EXPECT_EQ(0, s.caretVisible);
    }

    // A fresh peer is served once the fault is over.
    void connectsAgain()
    {
        LoopbackPeer peer;
        connectTo(peer);
        EXPECT_EQ(1, ttyWriteCommBlock(window, "again", 5));
        EXPECT_EQ("again", peer.receive(5));
        ASSERT_TRUE(peer.sendText("back"));
        char buffer[16] = {};
        int n = 0;
        zt::pumpUntil([&] { return (n = ttySocketRecv(window, buffer, sizeof buffer)) > 0; }, 2000);
        EXPECT_EQ(4, n);
        EXPECT_EQ(1, ttyCloseConnection(window));
    }

    HWND window = nullptr;
};

TEST_F(TcpFault, PeerResetsInTheMiddleOfATransfer)
{
    zt::MessageBoxCatcher boxes;
    LoopbackPeer peer;
    connectTo(peer);
    // The peer takes a little of a large block and then aborts.
    std::thread reader([&] {
        peer.receive(64 * 1024, 2000);
        resetOnClose(peer.conn);
        peer.closeConnection();
    });
    std::string block(8 << 20, 'r');
    DWORD start = GetTickCount();
    int rc = ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size()));
    DWORD took = elapsedSince(start);
    reader.join();
    EXPECT_EQ(0, rc) << "a block cut off by a reset was reported as sent";
    EXPECT_LT(took, 8000u);
    EXPECT_TRUE(lastRowsContain(window, "send(sock) failed")) << zt::screenText(window);
    char buffer[64];
    EXPECT_EQ(0, ttySocketRecv(window, buffer, sizeof buffer));
    expectConnectionLost(boxes);
    EXPECT_EQ(1, ttyCloseConnection(window));
    connectsAgain();
}

TEST_F(TcpFault, PeerResetsWithDataWaitingForTheWindow)
{
    zt::MessageBoxCatcher boxes;
    LoopbackPeer peer;
    connectTo(peer);
    ASSERT_TRUE(peer.sendText("unread bytes"));
    Sleep(100);
    resetOnClose(peer.conn);
    peer.closeConnection();
    // Receives after the reset never give more than asked for, and what
    // they give is the sent text from its start, in order.
    char buffer[8 + 8];
    std::memset(buffer, '#', sizeof buffer);
    std::string got;
    DWORD start = GetTickCount();
    for (int i = 0; i < 5; ++i) {
        int n = ttySocketRecv(window, buffer, 8);
        ASSERT_LE(n, 8);
        ASSERT_GE(n, 0);
        got.append(buffer, n);
    }
    EXPECT_LT(elapsedSince(start), 1000u);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ('#', buffer[i]);
    EXPECT_EQ(std::string("unread bytes").substr(0, got.size()), got);
    if (got.size() < 12) {
        EXPECT_TRUE(lastRowsContain(window, "recv(sock) failed")) << zt::screenText(window);
    }
    expectConnectionLost(boxes);
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(0, ttyIsConnected(window));
    connectsAgain();
}

TEST_F(TcpFault, PeerClosesWhileTheWindowSends)
{
    zt::MessageBoxCatcher boxes;
    LoopbackPeer peer;
    connectTo(peer);
    // The peer never reads and closes in order after a moment.
    std::thread closer([&] {
        Sleep(300);
        peer.closeConnection();
    });
    std::string block(8 << 20, 'c');
    DWORD start = GetTickCount();
    int rc = ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size()));
    DWORD took = elapsedSince(start);
    closer.join();
    EXPECT_EQ(0, rc) << "8 MiB to a peer that closed were reported as sent";
    EXPECT_LT(took, 8000u);
    // Later sends fail at once and say so.
    start = GetTickCount();
    EXPECT_EQ(0, ttyWriteCommByte(window, 'x'));
    EXPECT_EQ(0, ttyWriteCommBlock(window, "more", 4));
    EXPECT_LT(elapsedSince(start), 6000u);
    zt::pumpUntil([&] { return boxes.count() > 0; }, 3000);
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(0, ttyIsConnected(window));
    connectsAgain();
}

TEST_F(TcpFault, ConnectToAPortNobodyListensOnLeaksNothing)
{
    const unsigned short port = nettest::unusedPort();
    ttySetTCPIPPort(window, port);
    // The first attempt settles whatever the socket library allocates once.
    ASSERT_EQ(0, ttyOpenConnection(window, 0));
    DWORD before = handleCount();
    const int attempts = 50;
    for (int i = 0; i < attempts; ++i) {
        DWORD start = GetTickCount();
        ASSERT_EQ(0, ttyOpenConnection(window, 0)) << "attempt " << i;
        ASSERT_LT(elapsedSince(start), 5000u);
    }
    TtyState s = zt::readState(window);
    EXPECT_EQ(0, s.connected);
    EXPECT_EQ(0u, s.socket);
    EXPECT_TRUE(lastRowsContain(window, "10061")) << zt::screenText(window);
    EXPECT_LE(handleCount(), before + 2) << "refused connects left handles behind";

    // A name that does not resolve fails before connecting; its socket goes too.
    ttySetHostName(window, "UNKNOWN");
    before = handleCount();
    for (int i = 0; i < attempts; ++i)
        ASSERT_EQ(0, ttyOpenConnection(window, 0)) << "attempt " << i;
    EXPECT_LE(handleCount(), before + 2) << "failed look-ups left handles behind";
    EXPECT_EQ(0u, zt::readState(window).socket);
    ttySetHostName(window, "127.0.0.1");
    EXPECT_EQ(1, ttyCloseConnection(window));
    connectsAgain();
}

// Listens on a free port; the port.
unsigned short listenOnFreePort(HWND window)
{
    unsigned short port = nettest::unusedPort();
    ttySetTCPIPPort(window, port);
    EXPECT_EQ(1, ttySocketListen(window));
    // Listening puts the machine's name into hostName; nothing of this test
    // connects anywhere but 127.0.0.1.
    ttySetHostName(window, "127.0.0.1");
    return port;
}

TEST_F(TcpFault, ListeningPeerConnectsAndResetsAtOnce)
{
    zt::MessageBoxCatcher boxes;
    const unsigned short port = listenOnFreePort(window);
    {
        LoopbackPeer rude;
        ASSERT_EQ(0, rude.connectTo(port));
        resetOnClose(rude.conn);
        rude.closeConnection();
    }
    // The window either took the connection and lost it, or found nobody
    // and listens on; it never ends half-way.
    zt::pumpFor(500);
    zt::pumpUntil([&] { return boxes.count() > 0; }, 1000);
    TtyState s = zt::readState(window);
    if (s.listening) {
        EXPECT_EQ(0, s.connected);
        EXPECT_NE(0u, s.socket);
    } else {
        // It took the connection: it holds it still, or was told of the
        // reset with "Connection lost".
        EXPECT_TRUE(lastRowsContain(window, "Accepted a connection!-accept()")) << zt::screenText(window);
        EXPECT_TRUE(s.connected == 1 || (boxes.count() == 1 && boxes.text() == "Connection lost"))
            << "connected " << s.connected << ", boxes " << boxes.count();
        ttyCloseConnection(window);
        s = zt::readState(window);
        EXPECT_EQ(0, s.connected);
        EXPECT_EQ(0u, s.socket);
    }

    // Whatever happened, a polite peer is served next: by this Listen if it
    // goes on, else by a new one on the same port.
    if (!zt::readState(window).listening) {
        ttySetTCPIPPort(window, port);
        ASSERT_EQ(1, ttySocketListen(window));
        ttySetHostName(window, "127.0.0.1");
    }
    LoopbackPeer polite;
    ASSERT_EQ(0, polite.connectTo(port));
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 1; }, 3000))
        << "the window stopped accepting after the reset: " << zt::screenText(window);
    EXPECT_EQ(1, ttyWriteCommBlock(window, "served", 6));
    EXPECT_EQ("served", polite.receive(6));
    EXPECT_EQ(1, ttyCloseConnection(window));
}

// The clients' threads use the heap all at once: on Wine's checking heap
// this test now and then draws the report that README.md names as Wine's
// own (a block of Wine's socket library caught half freed), so CTest runs
// it on the plain heap, as reliability_tcp_race.
TEST_F(TcpFault, HundredClientsRaceForTheOneConnection)
{
    // The socket library's own threads and handles settle on first use.
    {
        LoopbackPeer warm;
        warm.listen();
        ttySetTCPIPPort(window, warm.port);
        ASSERT_EQ(1, ttyOpenConnection(window, 0));
        ASSERT_TRUE(warm.accept());
        ASSERT_EQ(1, ttyCloseConnection(window));
    }
    zt::pumpFor(100);
    const DWORD before = handleCount();
    // The served client's close ends in "Connection lost".
    zt::MessageBoxCatcher boxes;
    const unsigned short port = listenOnFreePort(window);

    const int clients = 100;
    enum Outcome { Pending, Served, Refused, Reset, Silent };
    std::vector<std::atomic<int>> outcome(clients);
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        outcome[i] = Pending;
        threads.emplace_back([&, i] {
            SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
            ++started;
            while (!go)
                Sleep(0);
            sockaddr_in address = nettest::loopback(port);
            if (connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                outcome[i] = Refused;
                closesocket(sock);
                return;
            }
            // A byte from every client: a connection the server never took
            // learns of its end from the answer to it.
            send(sock, "x", 1, 0);
            std::string got;
            char buffer[16];
            int result = 1;
            while (got.size() < 6 && nettest::readable(sock, 20000)) {
                result = recv(sock, buffer, sizeof buffer, 0);
                if (result <= 0)
                    break;
                got.append(buffer, result);
            }
            if (got == "served")
                outcome[i] = Served;
            else if (result <= 0)
                outcome[i] = Reset;
            else
                outcome[i] = Silent;
            closesocket(sock);
        });
    }
    while (started < clients)
        Sleep(1);
    go = true;

    // The window takes one of them and serves it.
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 1; }, 10000));
    EXPECT_EQ(0, zt::readState(window).listening);
    char request[4] = {};
    ASSERT_TRUE(
        zt::pumpUntil([&] { return ttySocketRecv(window, request, sizeof request) > 0; }, 5000));
    EXPECT_EQ('x', request[0]);
    // More accept notifications may have been queued; they change nothing.
    zt::pumpFor(300);
    EXPECT_EQ(1, ttyIsConnected(window));
    EXPECT_EQ(0, boxes.count());
    EXPECT_EQ(1, ttyWriteCommBlock(window, "served", 6));

    DWORD start = GetTickCount();
    while (elapsedSince(start) < 40000) {
        int pending = 0;
        for (auto &o : outcome)
            pending += o == Pending;
        if (!pending)
            break;
        zt::pumpFor(50);
    }
    for (auto &t : threads)
        t.join();
    int counts[5] = {};
    for (auto &o : outcome)
        ++counts[o.load()];
    EXPECT_EQ(1, counts[Served]);
    EXPECT_EQ(0, counts[Silent]) << "a client got something else than its answer";
    EXPECT_EQ(clients - 1, counts[Refused] + counts[Reset])
        << "refused " << counts[Refused] << ", reset " << counts[Reset];

    EXPECT_TRUE(boxes.waitFor(1, 5000));
    EXPECT_EQ("Connection lost", boxes.text());
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(1, ttyCloseConnection(window));
    zt::pumpFor(200);
    EXPECT_LE(handleCount(), before + 4) << "the race left handles behind";
}

// A receive with a negative size on a connection with data waiting takes
// nothing and writes nothing.
TEST_F(TcpFault, NegativeReceiveSizeOnALiveConnection)
{
    LoopbackPeer peer;
    connectTo(peer);
    ASSERT_TRUE(peer.sendText("0123456789"));
    Sleep(100);
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(0, ttySocketRecv(window, buffer + 8, -1));
    EXPECT_EQ(0, ttySocketRecv(window, buffer + 8, INT_MIN));
    EXPECT_EQ(0, ttySocketRecv(window, nullptr, 10));
    for (char c : buffer)
        ASSERT_EQ('#', c) << "a negative size wrote into the buffer";
    int n = 0;
    zt::pumpUntil([&] { return (n = ttySocketRecv(window, buffer, 10)) > 0; }, 1000);
    EXPECT_EQ(10, n) << "the refused receives consumed data";
    EXPECT_EQ("0123456789", std::string(buffer, 10));
    EXPECT_EQ(1, ttyCloseConnection(window));
}

} // namespace

namespace {

// A host that finds the peer gone (its receive says so) closes and connects
// again before its message loop runs; the close notification of the old
// connection, still queued, must not end the new one.
TEST_F(TcpFault, StaleCloseNoticeSparesTheNextConnection)
{
    zt::MessageBoxCatcher boxes;
    LoopbackPeer first;
    connectTo(first);
    first.closeConnection();
    char buffer[16];
    DWORD start = GetTickCount();
    while (ttySocketRecv(window, buffer, sizeof buffer) != 0 && GetTickCount() - start < 2000)
        Sleep(5);
    Sleep(200);
    MSG m;
    bool noticeQueued = PeekMessageA(&m, window, WM_SOCKET_EVENT, WM_SOCKET_EVENT, PM_NOREMOVE);
    EXPECT_TRUE(noticeQueued) << "the old connection's notice should still wait in the queue";
    EXPECT_EQ(1, ttyCloseConnection(window));

    LoopbackPeer second;
    connectTo(second);
    zt::pumpFor(500);
    EXPECT_EQ(0, boxes.count()) << "box \"" << boxes.text() << "\" for the old connection";
    ASSERT_EQ(1, ttyIsConnected(window)) << "the old connection's notice closed the new one";
    EXPECT_EQ(1, ttyWriteCommBlock(window, "still here", 10));
    EXPECT_EQ("still here", second.receive(10));
    EXPECT_EQ(1, ttyCloseConnection(window));
}

// A notice queued for the window about a socket that has since been closed,
// as Winsock posts it, while the window goes on before its queue is pumped:
// the system may hand the closed socket's value to the next socket, so the
// notice must neither end nor disturb what the window does next.
TEST_F(TcpFault, QueuedNoticeOfAnEndedSocketChangesNothingLater)
{
    enum class Then { Reconnect, Listen, ListenAgain };
    const struct {
        const char *name;
        bool listenFirst; // the ended socket listened, else it was connected
        UINT notice;
        LPARAM reply;
        Then then;
    } cases[] = {
        {"close, then connect again", false, WM_SOCKET_EVENT, WSAMAKESELECTREPLY(FD_CLOSE, 0),
         Then::Reconnect},
        {"close, then listen", false, WM_SOCKET_EVENT, WSAMAKESELECTREPLY(FD_CLOSE, 0),
         Then::Listen},
        {"accept, then listen again", true, WM_SOCKET_ACCEPT, WSAMAKESELECTREPLY(FD_ACCEPT, 0),
         Then::ListenAgain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zt::MessageBoxCatcher boxes;
        LoopbackPeer first, second;
        if (c.listenFirst) {
            ttySetTCPIPPort(window, nettest::unusedPort());
            ASSERT_EQ(1, ttySocketListen(window));
        } else {
            connectTo(first);
        }
        // Every socket of the test is made before the window's ends, so
        // that the window's next socket is the first to be made after.
        unsigned short nextPort =
            c.then == Then::Reconnect ? second.listen() : nettest::unusedPort();
        SOCKET ended = zt::readState(window).socket;
        ASSERT_TRUE(PostMessageA(window, c.notice, static_cast<WPARAM>(ended), c.reply));
        if (c.listenFirst)
            ASSERT_EQ(1, ttySocketListen(window)); // the toggle stops it
        else
            ASSERT_EQ(1, ttyCloseConnection(window));

        ttySetTCPIPPort(window, nextPort);
        if (c.then == Then::Reconnect) {
            ASSERT_EQ(1, ttyOpenConnection(window, 0));
            ASSERT_TRUE(second.accept());
        } else {
            ASSERT_EQ(1, ttySocketListen(window));
        }
        const TtyState next = zt::readState(window);
        const std::string screenBefore = zt::screenText(window);
        if (next.socket != ended)
            std::printf("[ note ] %s: the new socket did not take the old value\n", c.name);
        zt::pumpFor(300);

        EXPECT_EQ(0, boxes.count()) << "box \"" << boxes.text() << "\"";
        const TtyState after = zt::readState(window);
        EXPECT_EQ(next.connected, after.connected);
        EXPECT_EQ(next.listening, after.listening);
        EXPECT_EQ(next.socket, after.socket);
        EXPECT_EQ(screenBefore, zt::screenText(window)) << "a diagnostic line was written";
        if (c.then == Then::Reconnect) {
            EXPECT_EQ(1, ttyWriteCommBlock(window, "still here", 10));
            EXPECT_EQ("still here", second.receive(10));
        }
        if (after.listening)
            ttySocketListen(window);
        ttyCloseConnection(window);
    }
}

// A close notice for a window that has no connection (here: one that
// listens, with the listening socket's own value) changes nothing.
TEST_F(TcpFault, CloseNoticeForAWindowNotConnectedChangesNothing)
{
    zt::MessageBoxCatcher boxes;
    ttySetTCPIPPort(window, nettest::unusedPort());
    ASSERT_EQ(1, ttySocketListen(window));
    const TtyState before = zt::readState(window);
    PostMessageA(window, WM_SOCKET_EVENT, static_cast<WPARAM>(before.socket),
                 WSAMAKESELECTREPLY(FD_CLOSE, 0));
    zt::pumpFor(300);
    EXPECT_EQ(0, boxes.count()) << "box \"" << boxes.text() << "\"";
    const TtyState after = zt::readState(window);
    EXPECT_EQ(1, after.listening);
    EXPECT_EQ(before.socket, after.socket);
    EXPECT_EQ(0, after.connected);
}

} // namespace
