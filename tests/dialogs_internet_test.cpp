// The Internet Settings dialog through ttySocketChangeSettings, and its
// host look-up with the Host Information dialog and the failure box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

const char kCaption[] = "Internet Settings";
const char kHostInfoCaption[] = "Host Information";

enum {
    kHostName = 201,
    kPortNumber = 203,
    kOfficialName = 206,
    kAliases = 207,
    kAddresses = 208,
    kCheckHost = 1000,
};

class InternetSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The look-up needs the socket library started in this process.
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    static void TearDownTestSuite() { WSACleanup(); }

    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ttyEnableTimer(window, TRUE);
    }
    void TearDown() override { DestroyWindow(window); }

    // Runs the dialog through the export while user plays it; the export's
    // result.
    int runDialog(std::function<void(HWND)> act)
    {
        dlg::DialogUser user(kCaption, act);
        int result = ttySocketChangeSettings(window, window);
        EXPECT_TRUE(user.finish()) << "no Internet Settings dialog";
        return result;
    }

    HWND window = nullptr;
};

TEST_F(InternetSettings, NewWindowShowsTheDefaultsAndCancelGivesTwo)
{
    std::string host, port;
    int timerDuringDialog = -1;
    int result = runDialog([&](HWND dialog) {
        host = dlg::itemText(dialog, kHostName);
        port = dlg::itemText(dialog, kPortNumber);
        timerDuringDialog = ttyGetTimer(window);
        dlg::typeText(dialog, kHostName, "elsewhere");
        dlg::press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(host, "UNKNOWN");
    EXPECT_EQ(port, "12");
    EXPECT_EQ(timerDuringDialog, 0);
    EXPECT_EQ(ttyGetTimer(window), 1);
    TtyState state = zt::readState(window);
    EXPECT_STREQ(state.hostName, "UNKNOWN");
    EXPECT_EQ(state.tcpPort, 12);
}

TEST_F(InternetSettings, OkStoresTheFieldsAndGivesOne)
{
    struct Case {
        const char *portText;
        unsigned port;
    };
    const Case cases[] = {{"2323", 2323}, {"70000", 4464}, {"-1", 65535}, {"abc", 0}, {"23abc", 23}};
    for (const Case &c : cases) {
        int result = runDialog([&](HWND dialog) {
            dlg::typeText(dialog, kHostName, "localhost");
            dlg::typeText(dialog, kPortNumber, c.portText);
            dlg::press(dialog, IDOK);
        });
        EXPECT_EQ(result, 1);
        TtyState state = zt::readState(window);
        EXPECT_STREQ(state.hostName, "localhost");
        EXPECT_EQ(state.tcpPort, c.port) << "port text \"" << c.portText << "\"";
    }
}

TEST_F(InternetSettings, LongHostNameKeepsItsFirst39Characters)
{
    std::string name;
    for (int i = 0; i < 45; ++i)
        name += static_cast<char>('a' + i % 26);
    runDialog([&](HWND dialog) {
        dlg::typeText(dialog, kHostName, name);
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(std::string(zt::readState(window).hostName), name.substr(0, 39));
}

TEST_F(InternetSettings, TimerFlagComesBackAsItWas)
{
    for (BOOL enabled : {FALSE, TRUE}) {
        ttyEnableTimer(window, enabled);
        int timerDuringDialog = -1;
        runDialog([&](HWND dialog) {
            timerDuringDialog = ttyGetTimer(window);
            dlg::press(dialog, IDOK);
        });
        EXPECT_EQ(timerDuringDialog, 0);
        EXPECT_EQ(ttyGetTimer(window), enabled ? 1 : 0);
    }
}

// The window stays usable while the dialog is up: the host writes both
// fields into the record meanwhile. OK, and "Check Host..." followed by
// Cancel, store a field only where the user changed its text from what the
// dialog showed; text typed back to what was shown is no change.
TEST_F(InternetSettings, StoresOnlyTheFieldsTheUserChanged)
{
    const char kHostsName[] = "moved.example";
    const WORD kHostsPort = 4242;
    struct Case {
        const char *label;
        const char *name; // typed into the host name field; null: left alone
        const char *port; // typed into the port field; null: left alone
        bool checkHost;   // "Check Host..." and then Cancel, instead of OK
        const char *storedName;
        WORD storedPort;
    };
    const Case cases[] = {
        {"OK, nothing typed", nullptr, nullptr, false, kHostsName, kHostsPort},
        {"OK, the port", nullptr, "2323", false, kHostsName, 2323},
        {"OK, the name", "127.0.0.1", nullptr, false, "127.0.0.1", kHostsPort},
        {"OK, both typed back as shown", "localhost", "12", false, kHostsName, kHostsPort},
        {"Check Host, the port", nullptr, "2323", true, kHostsName, 2323},
        {"Check Host, the name", "127.0.0.1", nullptr, true, "127.0.0.1", kHostsPort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The dialog opens on a name the look-up knows.
        ASSERT_EQ(ttySetHostName(window, "localhost"), 1);
        ASSERT_EQ(ttySetTCPIPPort(window, 12), 1);
        bool hostInfoSeen = false;
        runDialog([&](HWND dialog) {
            if (zt::LockedRecord record{window}) {
                lstrcpynA(record->hostName, kHostsName, sizeof record->hostName);
                record->tcpPort = kHostsPort;
            }
            if (c.name)
                dlg::typeText(dialog, kHostName, c.name);
            if (c.port)
                dlg::typeText(dialog, kPortNumber, c.port);
            if (!c.checkHost) {
                dlg::press(dialog, IDOK);
                return;
            }
            dlg::press(dialog, kCheckHost);
            HWND info = dlg::waitForDialog(kHostInfoCaption);
            hostInfoSeen = info != nullptr;
            if (info) {
                dlg::press(info, IDOK);
                dlg::waitGone(info);
            }
            dlg::press(dialog, IDCANCEL);
        });
        EXPECT_EQ(hostInfoSeen, c.checkHost);
        TtyState state = zt::readState(window);
        EXPECT_STREQ(state.hostName, c.storedName);
        EXPECT_EQ(state.tcpPort, c.storedPort);
    }
}

// The dialog belongs to the owner argument, not to the window whose record
// it edits.
TEST_F(InternetSettings, DialogIsOwnedByTheOwnerArgument)
{
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    HWND ownerSeen = nullptr;
    dlg::DialogUser user(kCaption, [&](HWND dialog) {
        ownerSeen = GetWindow(dialog, GW_OWNER);
        dlg::typeText(dialog, kHostName, "owned");
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(ttySocketChangeSettings(window, owner), 1);
    EXPECT_TRUE(user.finish()) << "no Internet Settings dialog";
    EXPECT_EQ(ownerSeen, owner);
    EXPECT_STREQ(zt::readState(window).hostName, "owned") << "the window's record is edited";
    DestroyWindow(owner);
}

TEST_F(InternetSettings, WindowWithoutStateGivesMinusOne)
{
    // A plain window of another class has no terminal state.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ttyEnableTimer(window, FALSE);
    EXPECT_EQ(ttySocketChangeSettings(other, other), -1);
    EXPECT_EQ(ttyGetTimer(window), 0) << "the flag was touched without a state";
    DestroyWindow(other);
}

// Check Host with a known name: the Host Information dialog lists the
// entry; only its OK closes it; the typed values are stored at once, and
// the Cancel that follows does not take them back.
TEST_F(InternetSettings, CheckHostShowsTheEntryAndCancelKeepsTheNewName)
{
    std::string official, officialBefore;
    std::vector<std::string> addresses;
    bool openAfterCancel = false, openAfterClose = false;
    bool hostInfoSeen = false;
    int result = runDialog([&](HWND dialog) {
        dlg::typeText(dialog, kHostName, "localhost");
        dlg::typeText(dialog, kPortNumber, "4000");
        dlg::press(dialog, kCheckHost);
        HWND info = dlg::waitForDialog(kHostInfoCaption);
        hostInfoSeen = info != nullptr;
        if (!info)
            return;
        official = dlg::itemText(info, kOfficialName);
        addresses = dlg::listItems(info, kAddresses);
        // Escape and the close box both arrive as IDCANCEL.
        dlg::press(info, IDCANCEL);
        Sleep(200);
        openAfterCancel = IsWindow(info) != FALSE;
        PostMessageA(info, WM_CLOSE, 0, 0);
        Sleep(200);
        openAfterClose = IsWindow(info) != FALSE;
        dlg::press(info, IDOK);
        EXPECT_TRUE(dlg::waitGone(info));
        dlg::press(dialog, IDCANCEL);
    });
    ASSERT_TRUE(hostInfoSeen);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(official.empty());
    EXPECT_NE(official, "HostName") << "official name not shown";
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(openAfterClose);
    TtyState state = zt::readState(window);
    EXPECT_STREQ(state.hostName, "localhost");
    EXPECT_EQ(state.tcpPort, 4000);
}

// The machine's own name resolves as well; its entry is shown whatever
// addresses it has (nothing connects to it).
TEST_F(InternetSettings, CheckHostWithTheMachineNameShowsItsEntry)
{
    char machine[256] = "";
    ASSERT_EQ(gethostname(machine, sizeof machine), 0);
    std::vector<std::string> addresses;
    int result = runDialog([&](HWND dialog) {
        dlg::typeText(dialog, kHostName, machine);
        dlg::press(dialog, kCheckHost);
        HWND info = dlg::waitForDialog(kHostInfoCaption);
        if (!info)
            return;
        addresses = dlg::listItems(info, kAddresses);
        dlg::press(info, IDOK);
        dlg::waitGone(info);
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(addresses.empty());
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
}

// A name the look-up does not know: the failure box, and the dialog stays
// open with the typed name already stored.
TEST_F(InternetSettings, UnknownHostShowsTheFailureBox)
{
    dlg::BoxContent box;
    bool boxSeen = false, openAfterBox = false;
    int result = runDialog([&](HWND dialog) {
        // The default name, "UNKNOWN", is not in the hosts file.
        dlg::press(dialog, kCheckHost);
        HWND error = dlg::waitForDialog("Error");
        boxSeen = error != nullptr;
        if (!error)
            return;
        box = dlg::readBox(error);
        dlg::press(error, IDOK);
        dlg::waitGone(error);
        openAfterBox = IsWindow(dialog) != FALSE;
        dlg::press(dialog, IDOK);
    });
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(box.text, "Make sure 'UNKNOWN' is listed in your hosts file. 11001 is the error. ");
    EXPECT_TRUE(openAfterBox);
}

// Without the socket library started in the process the look-up fails
// too, and the box names the library's error code.
TEST_F(InternetSettings, LookUpWithoutTheSocketLibraryReportsItsError)
{
    WSACleanup();
    dlg::BoxContent box;
    runDialog([&](HWND dialog) {
        dlg::typeText(dialog, kHostName, "localhost");
        dlg::press(dialog, kCheckHost);
        HWND error = dlg::waitForDialog("Error");
        if (!error)
            return;
        box = dlg::readBox(error);
        dlg::press(error, IDOK);
        dlg::waitGone(error);
        dlg::press(dialog, IDCANCEL);
    });
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(box.text, "Make sure 'localhost' is listed in your hosts file. 10093 is the error. ");
}

} // namespace
