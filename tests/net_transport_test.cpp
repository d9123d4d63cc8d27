// Switching a window between serial and network mode: one start-up of the
// socket library per window, the start-up line, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "net_loopback_peer.h"
#include "test_support.h"

using namespace nettest;

namespace {

const std::string kStartupLine = "Running-WinSock 2.0\n\r";

// None of these tests takes a start-up of its own unless it says so, so the
// socket library's count shows what the windows hold.
class NetTransport : public ::testing::Test {
protected:
    HWND owner = nullptr; // the window's parent, which owns its boxes
    HWND window = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(socketLibraryReleased());
        owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        window = zt::createTtyWindow(400, 400, owner);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        DestroyWindow(owner);
    }
};

TEST_F(NetTransport, EnteringTwiceStartsOnceAndOneSwitchBackReleases)
{
    EXPECT_EQ(ttyCommToSocket(window), 1);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.networkMode, 1);
    EXPECT_EQ(screenText(state), screenAfter(kStartupLine).cells) << "status first, then description";

    EXPECT_EQ(ttyCommToSocket(window), 1);
    EXPECT_EQ(screenText(zt::readState(window)), screenAfter(kStartupLine).cells);

    ttySocketToComm(window);
    EXPECT_EQ(zt::readState(window).networkMode, 0);
    EXPECT_TRUE(socketLibraryReleased());
}

TEST_F(NetTransport, EachWindowGivesBackOnlyItsOwnStartup)
{
    HWND other = zt::createTtyWindow();
    ASSERT_TRUE(other);
    ASSERT_EQ(ttyCommToSocket(window), 1);
    ASSERT_EQ(ttyCommToSocket(other), 1);
    ttySocketToComm(window);
    EXPECT_FALSE(socketLibraryReleased()) << "the other window still holds one";
    DestroyWindow(other); // leaving network mode on the way out
    EXPECT_TRUE(socketLibraryReleased());
}

TEST_F(NetTransport, SwitchBackInSerialModeDoesNothing)
{
    zt::MessageBoxCatcher catcher;
    ttySocketToComm(window);
    zt::pumpFor(100);
    EXPECT_FALSE(catcher.count() > 0);
    EXPECT_EQ(zt::readState(window).networkMode, 0);
}

TEST_F(NetTransport, GatewayMenuCommandsSwitch)
{
    SendMessageA(window, WM_COMMAND, CMD_GATEWAY_INTERNET, 0);
    EXPECT_EQ(zt::readState(window).networkMode, 1);
    SendMessageA(window, WM_COMMAND, CMD_GATEWAY_SERIAL, 0);
    EXPECT_EQ(zt::readState(window).networkMode, 0);
    EXPECT_TRUE(socketLibraryReleased());
}

TEST_F(NetTransport, SwitchBackRefusedWhileListening)
{
    ASSERT_EQ(ttyCommToSocket(window), 1);
    unsigned short port;
    {
        WinsockUser probe;
        port = unusedPort();
    }
    ttySetTCPIPPort(window, port);
    ASSERT_EQ(ttySocketListen(window), 1);
    {
        zt::MessageBoxCatcher catcher;
        ttySocketToComm(window);
        ASSERT_TRUE(catcher.count() > 0);
        EXPECT_EQ(catcher.text(), "Stop listening before switching.");
        EXPECT_EQ(catcher.caption(), "Error");
        EXPECT_EQ(catcher.owner(), owner);
    }
    EXPECT_EQ(zt::readState(window).networkMode, 1);
    EXPECT_EQ(zt::readState(window).listening, 1);

    ASSERT_EQ(ttySocketListen(window), 1);
    ttySocketToComm(window);
    EXPECT_EQ(zt::readState(window).networkMode, 0);
}

TEST_F(NetTransport, SwitchBackRefusedWhileConnected)
{
    WinsockUser winsock;
    LoopbackPeer peer;
    ASSERT_EQ(ttyCommToSocket(window), 1);
    ttySetHostName(window, "127.0.0.1");
    ttySetTCPIPPort(window, peer.listen());
    ASSERT_EQ(ttyOpenConnection(window, 0), 1);
    {
        zt::MessageBoxCatcher catcher;
        ttySocketToComm(window);
        ASSERT_TRUE(catcher.count() > 0);
        EXPECT_EQ(catcher.text(), "Close connection before switching.");
        EXPECT_EQ(catcher.caption(), "Error");
        EXPECT_EQ(catcher.owner(), owner);
    }
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.networkMode, 1);
    EXPECT_EQ(state.connected, 1);
}

} // namespace
