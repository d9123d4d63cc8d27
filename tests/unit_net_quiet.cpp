// Network operations on a record served as the published shared record, so
// that a test can set options no export reaches: with displayErrors off no
// line reaches the screen and every other effect stays the same; with it on,
// an over-long line is cut and keeps its line end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/internal.h"
#include "net_loopback_peer.h"

using namespace nettest;

namespace {

class NetQuiet : public ::testing::Test {
protected:
    TtyState record;
    HWND published = nullptr;
    HWND window = nullptr;

    void SetUp() override
    {
        window = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_TRUE(window);
        std::memset(&record, 0, sizeof record);
        std::memset(record.screen, ' ', sizeof record.screen);
        record.autoWrap = 1;
        record.newLine = 1;
        record.displayErrors = 0;
        record.tcpPort = 12;
        std::strcpy(record.hostName, "UNKNOWN");
        published = window;
        sharedState = &record;
        sharedWindow = &published;
    }
    void TearDown() override
    {
        if (record.networkMode) {
            record.connected = 0;
            record.listening = 0;
            ttySocketToComm(window);
        }
        sharedState = nullptr;
        sharedWindow = nullptr;
        DestroyWindow(window);
    }
    std::string screen() const { return std::string(record.screen, sizeof record.screen); }
    std::string blank() const { return std::string(sizeof record.screen, ' '); }
};

TEST_F(NetQuiet, NoLinesWithDisplayErrorsOff)
{
    EXPECT_EQ(ttyCommToSocket(window), 1);
    EXPECT_EQ(record.networkMode, 1);

    EXPECT_EQ(socketConnect(window), 0) << "unknown host";
    EXPECT_EQ(record.socket, 0u);

    WinsockUser winsock;
    std::strcpy(record.hostName, "127.0.0.1");
    record.tcpPort = unusedPort();
    EXPECT_EQ(socketConnect(window), 0) << "refused";
    EXPECT_EQ(record.socket, 0u);
    EXPECT_EQ(record.connected, 0);

    char buffer[8];
    EXPECT_EQ(ttySocketRecv(window, buffer, sizeof buffer), 0);
    EXPECT_EQ(socketSendByte(window, 'x'), 0);
    EXPECT_EQ(screen(), blank());
    EXPECT_EQ(record.column, 0);
    EXPECT_EQ(record.row, 0);
}

TEST_F(NetQuiet, OverlongLineIsCutKeepingItsLineEnd)
{
    record.displayErrors = 1;
    std::string text(300, 't');
    netDiagnostic(window, text.c_str(), "tag");
    // 197 characters of "tag-ttt..." then "\n\r": five rows of 40 with the
    // blank rows of the wrap, the rest on the sixth, the cursor two rows on.
    std::string body = "tag-" + std::string(193, 't');
    EXPECT_EQ(screen(), screenAfter(body + "\n\r").cells);
    EXPECT_EQ(record.column, 0);
    EXPECT_EQ(record.row, screenAfter(body + "\n\r").row);
}

TEST_F(NetQuiet, ServerAddressTakesMachineNameAndAnyAddress)
{
    WinsockUser winsock;
    record.tcpPort = 4321;
    sockaddr_in address;
    std::memset(&address, 0xAB, sizeof address);
    ASSERT_EQ(buildSocketAddress(window, &address, 0), 1);
    char name[40] = "";
    gethostname(name, sizeof name);
    EXPECT_STREQ(record.hostName, name);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(address.sin_port, htons(4321));

    std::strcpy(record.hostName, "127.0.0.1");
    ASSERT_EQ(buildSocketAddress(window, &address, 1), 1);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(screen(), blank());
}

} // namespace
