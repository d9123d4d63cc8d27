// The menu states that WM_INITMENUPOPUP sets, read back from the real menu
// of a top-level TTY window, for each combination of connected, network
// mode and listening.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// The window's own record, reached the way the library reaches it: the
// block handle in the extra word. The fixture sets the three flags the
// popup looks at directly, so that no connection is needed.
struct MenuWindow : ::testing::Test {
    HWND window = nullptr;
    HMENU options = nullptr;
    HMENU gateway = nullptr;

    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        options = GetSubMenu(GetMenu(window), 0);
        gateway = GetSubMenu(GetMenu(window), 1);
        ASSERT_NE(nullptr, options);
        ASSERT_NE(nullptr, gateway);
    }
    void TearDown() override
    {
        if (window) {
            setFlags(false, false, false);
            DestroyWindow(window);
        }
    }

    void setFlags(bool connected, bool networkMode, bool listening)
    {
        HGLOBAL block = zt::recordBlock(window);
        auto *state = static_cast<TtyState *>(GlobalLock(block));
        ASSERT_NE(nullptr, state);
        state->connected = connected;
        state->networkMode = networkMode;
        state->listening = listening;
        GlobalUnlock(block);
    }

    void openPopup(HMENU popup, int position)
    {
        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
    }

    bool enabled(HMENU popup, UINT id)
    {
        return (GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    bool grayed(HMENU popup, UINT id)
    {
        return (GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == (MF_GRAYED | MF_DISABLED);
    }
    bool checked(HMENU popup, UINT id)
    {
        return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
};

struct OptionsCase {
    const char *what;
    bool connected, networkMode, listening;
    bool settings, connect, disconnect, listen, listenChecked;
};

// The outcome rule: Connect only when neither connected nor listening;
// Disconnect only when connected; Listen only in network mode and not
// connected; Settings whenever the window does not listen.
const OptionsCase optionsCases[] = {
    {"serial, unconnected", false, false, false, true, true, false, false, false},
    {"serial, connected", true, false, false, true, false, true, false, false},
    {"network, unconnected", false, true, false, true, true, false, true, false},
    {"network, connected", true, true, false, true, false, true, false, false},
    {"network, listening", false, true, true, false, false, false, true, true},
    // Not reached through the commands, but the rule still holds.
    {"serial, listening", false, false, true, false, false, false, false, true},
};

TEST_F(MenuWindow, OptionsPopupFollowsConnectionState)
{
    // Walk the table forwards and backwards on one menu, so that every
    // state is reached from others and nothing is left from before.
    const int count = sizeof optionsCases / sizeof optionsCases[0];
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < count; ++k) {
            const OptionsCase &c = optionsCases[pass == 0 ? k : count - 1 - k];
            SCOPED_TRACE(c.what);
            setFlags(c.connected, c.networkMode, c.listening);
            openPopup(options, 0);
            EXPECT_EQ(c.settings, enabled(options, CMD_SETTINGS));
            EXPECT_EQ(c.connect, enabled(options, CMD_CONNECT));
            EXPECT_EQ(c.disconnect, enabled(options, CMD_DISCONNECT));
            EXPECT_EQ(c.listen, enabled(options, CMD_LISTEN));
            EXPECT_EQ(c.listenChecked, checked(options, CMD_LISTEN));
            // Disabled items are grayed as well, never only disabled.
            for (UINT id : {CMD_SETTINGS, CMD_CONNECT, CMD_DISCONNECT, CMD_LISTEN})
                EXPECT_TRUE(enabled(options, id) || grayed(options, id)) << id;
        }
    }
}

TEST_F(MenuWindow, GatewayPopupChecksExactlyTheCurrentTransport)
{
    for (bool networkMode : {true, false, true}) {
        SCOPED_TRACE(networkMode ? "network" : "serial");
        setFlags(false, networkMode, false);
        openPopup(gateway, 1);
        EXPECT_EQ(networkMode, checked(gateway, CMD_GATEWAY_INTERNET));
        EXPECT_EQ(!networkMode, checked(gateway, CMD_GATEWAY_SERIAL));
    }
}

TEST_F(MenuWindow, PositionDecidesWhichRulesApply)
{
    // Options rules run for position 0 only, whatever menu comes with it,
    // and the Gateway rules for position 1 only.
    setFlags(false, false, false);
    openPopup(options, 0);
    openPopup(gateway, 1);
    setFlags(true, true, true);
    for (int position : {1, 2, 7})
        openPopup(options, position);
    for (int position : {0, 2})
        openPopup(gateway, position);
    EXPECT_TRUE(enabled(options, CMD_CONNECT));
    EXPECT_FALSE(enabled(options, CMD_DISCONNECT));
    EXPECT_TRUE(enabled(options, CMD_SETTINGS));
    EXPECT_FALSE(checked(options, CMD_LISTEN));
    EXPECT_TRUE(checked(gateway, CMD_GATEWAY_SERIAL));
    EXPECT_FALSE(checked(gateway, CMD_GATEWAY_INTERNET));
}

} // namespace
