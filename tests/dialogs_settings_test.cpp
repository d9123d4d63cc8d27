// The Terminal Settings dialog of a window without an open port: what it
// shows, what OK and Cancel store, and the host's timer flag around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

const char kCaption[] = "Terminal Settings";

enum {
    kPort = 544,
    kBaudRate = 545,
    kDataBits = 546,
    kParity = 547,
    kStopBits = 548,
    kDtrDsr = 549,
    kRtsCts = 550,
    kXonXoff = 551,
    kAutoWrap = 552,
    kNewLine = 553,
    kLocalEcho = 554,
    kFont = 555,
    kCnReceive = 556,
    kDisplayErrors = 557,
};

class TerminalSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ttyEnableTimer(window, TRUE);
    }
    void TearDown() override { DestroyWindow(window); }

    // Opens the dialog through the menu command while user plays it.
    void runSettings(std::function<void(HWND)> act)
    {
        dlg::DialogUser user(kCaption, act);
        SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
        ASSERT_TRUE(user.finish()) << "no Terminal Settings dialog";
    }

    HWND window = nullptr;
};

TEST_F(TerminalSettings, NewWindowShowsTheDefaults)
{
    int timerDuringDialog = -1;
    runSettings([&](HWND dialog) {
        timerDuringDialog = ttyGetTimer(window);
        EXPECT_EQ(dlg::comboItems(dialog, kPort),
                  (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
        EXPECT_EQ(dlg::comboSelectedText(dialog, kPort), "COM1");
        EXPECT_TRUE(dlg::enabled(dialog, kPort));
        EXPECT_EQ(dlg::comboItems(dialog, kBaudRate),
                  (std::vector<std::string>{"110", "300", "600", "1200", "2400", "4800", "9600", "14.4k",
                                            "19.2k", "38.4k", "57.6", "115k", "256k"}));
        EXPECT_EQ(dlg::comboSelectedText(dialog, kBaudRate), "9600");
        EXPECT_EQ(dlg::comboItems(dialog, kDataBits), (std::vector<std::string>{"5", "6", "7", "8"}));
        EXPECT_EQ(dlg::comboSelectedText(dialog, kDataBits), "8");
        EXPECT_EQ(dlg::comboItems(dialog, kParity),
                  (std::vector<std::string>{"None", "Even", "Odd", "Mark", "Space"}));
        EXPECT_EQ(dlg::comboSelectedText(dialog, kParity), "None");
        EXPECT_EQ(dlg::comboItems(dialog, kStopBits), (std::vector<std::string>{"1"}));
        EXPECT_EQ(dlg::comboSelectedText(dialog, kStopBits), "1");
        EXPECT_FALSE(dlg::checked(dialog, kDtrDsr));
        EXPECT_FALSE(dlg::checked(dialog, kRtsCts));
        EXPECT_FALSE(dlg::checked(dialog, kXonXoff));
        EXPECT_TRUE(dlg::checked(dialog, kAutoWrap));
        EXPECT_TRUE(dlg::checked(dialog, kNewLine));
        EXPECT_FALSE(dlg::checked(dialog, kLocalEcho));
        EXPECT_TRUE(dlg::checked(dialog, kDisplayErrors));
        EXPECT_FALSE(dlg::checked(dialog, kCnReceive));
        EXPECT_FALSE(dlg::enabled(dialog, kCnReceive));
        dlg::press(dialog, IDCANCEL);
    });
    EXPECT_EQ(timerDuringDialog, 0) << "the host's timer runs during the dialog";
    EXPECT_EQ(ttyGetTimer(window), 1);
}

TEST_F(TerminalSettings, OkStoresEveryControl)
{
    runSettings([&](HWND dialog) {
        EXPECT_TRUE(dlg::chooseComboItem(dialog, kPort, "COM3"));
        EXPECT_TRUE(dlg::chooseComboItem(dialog, kBaudRate, "57.6"));
        EXPECT_TRUE(dlg::chooseComboItem(dialog, kDataBits, "7"));
        EXPECT_TRUE(dlg::chooseComboItem(dialog, kParity, "Odd"));
        dlg::setChecked(dialog, kDtrDsr, true);
        dlg::setChecked(dialog, kXonXoff, true);
        dlg::setChecked(dialog, kAutoWrap, false);
        dlg::setChecked(dialog, kNewLine, false);
        dlg::setChecked(dialog, kLocalEcho, true);
        dlg::setChecked(dialog, kDisplayErrors, false);
        dlg::press(dialog, IDOK);
    });
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.port, 3);
    EXPECT_EQ(state.baudRate, 57600u) << "\"57.6\" stands for 57600";
    EXPECT_EQ(state.byteSize, 7);
    EXPECT_EQ(state.parity, 1) << "\"Odd\" is parity code 1";
    EXPECT_EQ(state.stopBits, 0);
    EXPECT_EQ(state.flowControl, ZOTTA_FLOW_DTRDSR | ZOTTA_FLOW_XONXOFF);
    EXPECT_EQ(state.autoWrap, 0);
    EXPECT_EQ(state.newLine, 0);
    EXPECT_EQ(state.localEcho, 1);
    EXPECT_EQ(state.displayErrors, 0);
}

TEST_F(TerminalSettings, ParityLabelsMapToTheirCodes)
{
    const struct {
        const char *label;
        int code;
    } cases[] = {{"None", 0}, {"Even", 2}, {"Odd", 1}, {"Mark", 3}, {"Space", 4}};
    for (const auto &c : cases) {
        runSettings([&](HWND dialog) {
            EXPECT_TRUE(dlg::chooseComboItem(dialog, kParity, c.label));
            dlg::setChecked(dialog, kRtsCts, true);
            dlg::press(dialog, IDOK);
        });
        EXPECT_EQ(zt::readState(window).parity, c.code) << c.label;
        EXPECT_EQ(zt::readState(window).flowControl, ZOTTA_FLOW_RTSCTS);
    }
}

// Values a host set through the accessors that no list item stands for:
// the list opens without a selection, and neither OK nor Cancel changes
// the value, while the other lists still store what they show.
TEST_F(TerminalSettings, ValueWithoutAnItemIsKeptByOkAndCancel)
{
    const struct {
        const char *name;
        int list;
        int (*set)(HWND, int);
        int value;
        int (*get)(const TtyState &);
    } cases[] = {
        {"port 5", kPort, [](HWND w, int v) { return ttySetPort(w, v); }, 5, [](const TtyState &s) { return int(s.port); }},
        {"port 255", kPort, [](HWND w, int v) { return ttySetPort(w, v); }, 255, [](const TtyState &s) { return int(s.port); }},
        {"baud 12345", kBaudRate, [](HWND w, int v) { return ttySetBaudRate(w, DWORD(v)); }, 12345,
         [](const TtyState &s) { return int(s.baudRate); }},
        {"baud 56000", kBaudRate, [](HWND w, int v) { return ttySetBaudRate(w, DWORD(v)); }, 56000,
         [](const TtyState &s) { return int(s.baudRate); }},
        {"parity 7", kParity, [](HWND w, int v) { return ttySetParity(w, v); }, 7, [](const TtyState &s) { return int(s.parity); }},
    };
    for (const auto &c : cases) {
        for (int button : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(std::string(c.name) + (button == IDOK ? ", OK" : ", Cancel"));
            ASSERT_EQ(c.set(window, c.value), 1);
            int selection = 0;
            runSettings([&](HWND dialog) {
                selection = dlg::comboSelection(dialog, c.list);
                dlg::setChecked(dialog, kLocalEcho, true);
                dlg::press(dialog, button);
            });
            EXPECT_EQ(selection, CB_ERR);
            TtyState state = zt::readState(window);
            EXPECT_EQ(c.get(state), c.value);
            EXPECT_EQ(state.localEcho, button == IDOK ? 1 : 0);
            DestroyWindow(window);
            window = zt::createTtyWindow();
            ASSERT_NE(window, nullptr);
        }
    }
}

// "57.6" is 57600 both ways: a window at 57600 shows it, and choosing it
// stores 57600 (OkStoresEveryControl chooses it).
TEST_F(TerminalSettings, WindowAt57600ShowsTheEntry576)
{
    ASSERT_EQ(ttySetBaudRate(window, 57600), 1);
    std::string shown;
    runSettings([&](HWND dialog) {
        shown = dlg::comboSelectedText(dialog, kBaudRate);
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(shown, "57.6");
    EXPECT_EQ(zt::readState(window).baudRate, 57600u);
}

TEST_F(TerminalSettings, PortZeroShowsNoPort)
{
    ASSERT_EQ(ttySetPort(window, 0), 1);
    runSettings([&](HWND dialog) {
        EXPECT_EQ(dlg::comboSelection(dialog, kPort), CB_ERR);
        EXPECT_TRUE(dlg::chooseComboItem(dialog, kPort, "COM4"));
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(zt::readState(window).port, 4);
}

TEST_F(TerminalSettings, CancelKeepsEveryValue)
{
    TtyState before = zt::readState(window);
    runSettings([&](HWND dialog) {
        dlg::chooseComboItem(dialog, kPort, "COM2");
        dlg::chooseComboItem(dialog, kBaudRate, "115k");
        dlg::chooseComboItem(dialog, kDataBits, "5");
        dlg::chooseComboItem(dialog, kParity, "Space");
        dlg::setChecked(dialog, kRtsCts, true);
        dlg::setChecked(dialog, kNewLine, false);
        dlg::setChecked(dialog, kLocalEcho, true);
        dlg::press(dialog, IDCANCEL);
    });
    TtyState after = zt::readState(window);
    EXPECT_EQ(after.port, before.port);
    EXPECT_EQ(after.baudRate, before.baudRate);
    EXPECT_EQ(after.byteSize, before.byteSize);
    EXPECT_EQ(after.parity, before.parity);
    EXPECT_EQ(after.flowControl, before.flowControl);
    EXPECT_EQ(after.newLine, before.newLine);
    EXPECT_EQ(after.localEcho, before.localEcho);
}

TEST_F(TerminalSettings, FontDoesNothingAndLeavesTheDialogOpen)
{
    bool openAfterFont = false;
    runSettings([&](HWND dialog) {
        dlg::press(dialog, kFont);
        Sleep(300);
        openAfterFont = IsWindow(dialog) && IsWindowVisible(dialog);
        dlg::press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(openAfterFont);
}

TEST_F(TerminalSettings, TimerFlagComesBackAsItWas)
{
    for (BOOL enabled : {FALSE, TRUE}) {
        ttyEnableTimer(window, enabled);
        runSettings([&](HWND dialog) { dlg::press(dialog, IDOK); });
        EXPECT_EQ(ttyGetTimer(window), enabled ? 1 : 0);
    }
}

// In network mode the same command edits the host and port instead.
TEST_F(TerminalSettings, NetworkModeShowsTheInternetSettings)
{
    ASSERT_EQ(ttyCommToSocket(window), 1);
    ASSERT_EQ(zt::readState(window).networkMode, 1);
    bool terminalSettingsShown = true;
    int timerDuringDialog = -1;
    dlg::DialogUser user("Internet Settings", [&](HWND dialog) {
        terminalSettingsShown = dlg::findDialog(kCaption) != nullptr;
        timerDuringDialog = ttyGetTimer(window);
        dlg::typeText(dialog, 203, "2323");
        dlg::press(dialog, IDOK);
    });
    SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
    ASSERT_TRUE(user.finish()) << "no Internet Settings dialog";
    EXPECT_FALSE(terminalSettingsShown);
    EXPECT_EQ(timerDuringDialog, 0);
    EXPECT_EQ(ttyGetTimer(window), 1);
    EXPECT_EQ(zt::readState(window).tcpPort, 2323);
}

} // namespace

// The dialogs run the TTY window's messages; a host that destroys the
// window meanwhile must not leave the command working on a freed record
// or the host's timer held back.
TEST(SettingsLifetime, WindowDestroyedWhileADialogRuns)
{
    for (bool network : {false, true}) {
        HWND window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ttyEnableTimer(window, TRUE);
        if (network) {
            ASSERT_EQ(ttyCommToSocket(window), 1);
        }
        const char *caption = network ? "Internet Settings" : kCaption;
        zt::WindowWatcher watcher("#32770", caption,
                                  [window](HWND) { PostMessageA(window, WM_CLOSE, 0, 0); });
        SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
        EXPECT_TRUE(watcher.fired()) << caption;
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(ttyGetTimer(nullptr), 1) << caption;
    }
}
