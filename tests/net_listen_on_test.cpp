// Listening on one local address with exclusive use (ttySocketListenOn):
// peers of other addresses refused, the option on the listening socket,
// addresses that are not local, the orderly end of its connections, and
// listening again after each peer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "net_loopback_peer.h"
#include "test_support.h"

using namespace nettest;

namespace {

const std::string kStartupLine = "Running-WinSock 2.0\n\r";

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

class ListenOn : public ::testing::Test {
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

    bool connectedSoon()
    {
        return zt::pumpUntil([&] { return zt::readState(window).connected == 1; }, 3000);
    }
    std::string screenLines()
    {
        TtyState state = zt::readState(window);
        return screenText(state);
    }
    void expectLines(const std::string &lines)
    {
        EXPECT_EQ(screenLines(), screenAfter(kStartupLine + lines).cells);
    }
};

TEST_F(ListenOn, ServesItsAddressAndRefusesAnother)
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

TEST_F(ListenOn, NullListensOnEveryInterfaceExclusively)
{
    ASSERT_EQ(ttySocketListenOn(window, nullptr), 1);
    EXPECT_EQ(socketOption(zt::readState(window).socket, SO_EXCLUSIVEADDRUSE), 1);
    Socket peer;
    ASSERT_EQ(connectTo("127.0.0.2", port, &peer.s), 0);
    EXPECT_TRUE(connectedSoon());
}

TEST_F(ListenOn, TheOldListenKeepsItsOwnOption)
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

TEST_F(ListenOn, AddressesThatAreNotLocalAreRefusedWithTheBindLine)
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
TEST_F(ListenOn, ListensAgainOnTheSamePortAfterEachPeerCloses)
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

TEST_F(ListenOn, TheWindowEndsItsConnectionInOrderAndTheOldListenDoesNot)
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

TEST_F(ListenOn, APeerThatNeverEndsIsClosedAfterTheWait)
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

} // namespace
