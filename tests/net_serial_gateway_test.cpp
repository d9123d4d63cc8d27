// The transport switch next to an open serial line: entering network mode
// is refused, and the way back in serial mode does nothing.
#include <gtest/gtest.h>

#include "net_loopback_peer.h"
#include "test_support.h"

namespace {

TEST(NetSerialGateway, SwitchWithSerialLineOpen)
{
    HWND window = zt::createTtyWindow();
    ASSERT_TRUE(window);
    ttySetPort(window, 1);
    zt::postWakeup();
    ASSERT_EQ(ttyOpenConnection(window, 0), 1);
    {
        zt::MessageBoxCatcher catcher;
        EXPECT_EQ(ttyCommToSocket(window), 0);
        ASSERT_TRUE(catcher.count() > 0);
        EXPECT_EQ(catcher.text(), "Close connection before switching.");
        EXPECT_EQ(catcher.caption(), "Error");
    }
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.networkMode, 0);
    EXPECT_EQ(state.connected, 1);
    EXPECT_TRUE(nettest::socketLibraryReleased()) << "no start-up was taken";

    zt::MessageBoxCatcher quiet;
    ttySocketToComm(window);
    zt::pumpFor(100);
    EXPECT_FALSE(quiet.count() > 0);
    EXPECT_EQ(zt::readState(window).connected, 1);
    DestroyWindow(window);
}

} // namespace
