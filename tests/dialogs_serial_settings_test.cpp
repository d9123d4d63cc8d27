// The Terminal Settings dialog over an open serial port: the port cannot
// be changed, the line settings go to the device at once after OK and
// after Cancel, and a refused set-up closes the port with its message box.
#include <gtest/gtest.h>

#include <string>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

const char kCaption[] = "Terminal Settings";
const int kPortList = 544;
const int kBaudRateList = 545;
const int kXonXoff = 551;

class OpenPortSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        ttyCloseConnection(window);
        DestroyWindow(window);
    }

    void connect(int port)
    {
        ASSERT_EQ(ttySetPort(window, port), 1);
        zt::postWakeup();
        ASSERT_EQ(ttyOpenConnection(window, 0), 1);
        ASSERT_EQ(zt::readState(window).connected, 1);
    }

    void runSettings(std::function<void(HWND)> act)
    {
        dlg::DialogUser user(kCaption, act);
        SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
        ASSERT_TRUE(user.finish()) << "no Terminal Settings dialog";
    }

    // The settings the open device runs at now.
    DCB deviceSettings()
    {
        DCB block = {};
        block.DCBlength = sizeof block;
        EXPECT_TRUE(GetCommState(zt::readState(window).commHandle, &block));
        return block;
    }
    DWORD deviceBaudRate() { return deviceSettings().BaudRate; }

    HWND window = nullptr;
};

TEST_F(OpenPortSettings, PortListIsDisabledAndOkSetsTheDeviceUp)
{
    ASSERT_NO_FATAL_FAILURE(connect(2));
    bool portEnabled = true;
    std::string portShown;
    runSettings([&](HWND dialog) {
        portEnabled = dlg::enabled(dialog, kPortList);
        portShown = dlg::comboSelectedText(dialog, kPortList);
        dlg::chooseComboItem(dialog, kBaudRateList, "19.2k");
        dlg::press(dialog, IDOK);
    });
    EXPECT_FALSE(portEnabled);
    EXPECT_EQ(portShown, "COM2");
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 1) << "an accepted set-up keeps the port open";
    EXPECT_EQ(state.port, 2);
    EXPECT_EQ(state.baudRate, 19200u);
    EXPECT_EQ(deviceBaudRate(), 19200u);
}

// Values without a list item, set by the host, with the port open: the
// list opens without a selection, OK and Cancel keep the value, and the
// set-up that follows either keeps the line open at what the record says.
// The TELNET device has no item in the port list.
TEST_F(OpenPortSettings, ValueWithoutAnItemKeepsTheLineOpen)
{
    const struct {
        const char *name;
        int port;
        DWORD baudRate;
        int list;
    } cases[] = {
        {"TELNET port 5", 5, 9600, kPortList},
        {"baud 230400", 2, 230400, kBaudRateList},
    };
    for (const auto &c : cases) {
        for (int button : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(std::string(c.name) + (button == IDOK ? ", OK" : ", Cancel"));
            ASSERT_EQ(ttySetBaudRate(window, c.baudRate), 1);
            ASSERT_NO_FATAL_FAILURE(connect(c.port));
            int selection = 0;
            bool portEnabled = true;
            bool boxShown = false;
            runSettings([&](HWND dialog) {
                selection = dlg::comboSelection(dialog, c.list);
                portEnabled = dlg::enabled(dialog, kPortList);
                dlg::press(dialog, button);
                if (HWND box = dlg::waitForDialog("Communications", 1000)) {
                    boxShown = true;
                    dlg::press(box, IDOK);
                }
            });
            EXPECT_EQ(selection, CB_ERR);
            EXPECT_FALSE(portEnabled);
            EXPECT_FALSE(boxShown);
            TtyState state = zt::readState(window);
            EXPECT_EQ(state.port, c.port);
            EXPECT_EQ(state.baudRate, c.baudRate);
            EXPECT_EQ(state.connected, 1);
            if (state.connected) {
                EXPECT_EQ(deviceBaudRate(), c.baudRate);
            }
            ttyCloseConnection(window);
        }
    }
}

// A parity outside the device's codes, set by the host, is refused by the
// device: re-applied as it is by OK and Cancel alike (the Parity list opens
// without a selection and keeps it). The box names the baud rate whatever the
// device refused.
TEST_F(OpenPortSettings, RefusedSetUpClosesThePortAndSaysSo)
{
    for (bool viaCancel : {false, true}) {
        SCOPED_TRACE(viaCancel ? "Cancel" : "OK");
        ASSERT_EQ(ttySetParity(window, 0), 1);
        ASSERT_NO_FATAL_FAILURE(connect(2));
        ttyEnableTimer(window, TRUE);
        ASSERT_EQ(ttySetParity(window, 7), 1);
        dlg::BoxContent box;
        bool boxSeen = false;
        int timerDuringBox = -1;
        runSettings([&](HWND dialog) {
            dlg::press(dialog, viaCancel ? IDCANCEL : IDOK);
            HWND found = dlg::waitForDialog("Communications");
            boxSeen = found != nullptr;
            if (!found)
                return;
            timerDuringBox = ttyGetTimer(window);
            box = dlg::readBox(found);
            dlg::press(found, IDOK);
        });
        ASSERT_TRUE(boxSeen);
        EXPECT_EQ(box.text, "COM2 could not support the specified baud rate.");
        EXPECT_NE(box.icon, nullptr);
        EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
        EXPECT_EQ(timerDuringBox, 0);
        EXPECT_EQ(ttyGetTimer(window), 1);
        TtyState state = zt::readState(window);
        EXPECT_EQ(state.connected, 0);
        EXPECT_EQ(state.commHandle, nullptr);
        EXPECT_EQ(state.parity, 7) << "the refused value stays";
        EXPECT_EQ(state.baudRate, 9600u);
    }
}

// Cancel stores nothing from the dialog but still hands the record's
// settings to the device: here a speed the host set while the port was open.
TEST_F(OpenPortSettings, CancelSetsTheDeviceUpAgain)
{
    ASSERT_NO_FATAL_FAILURE(connect(2));
    ASSERT_EQ(ttySetBaudRate(window, 110), 1);
    ASSERT_EQ(deviceBaudRate(), 9600u);
    runSettings([&](HWND dialog) {
        dlg::chooseComboItem(dialog, kBaudRateList, "19.2k");
        dlg::press(dialog, IDCANCEL);
    });
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.baudRate, 110u);
    EXPECT_EQ(deviceBaudRate(), 110u);
}

// The window stays usable while the dialog is up: the dialog opened on a
// closed port, then the frame's Connect opened COM1 and the host changed
// the record. OK stores only what the user changed, and never the port of
// a window that is connected by then.
TEST_F(OpenPortSettings, OkKeepsWhatChangedWhileTheDialogWasUp)
{
    ASSERT_EQ(ttySetPort(window, 1), 1);
    bool connectedInDialog = false;
    runSettings([&](HWND dialog) {
        PostMessageA(window, WM_COMMAND, CMD_CONNECT, 0);
        // The drain after the open ends once a message waits.
        PostMessageA(window, WM_NULL, 0, 0);
        DWORD start = GetTickCount();
        while (!ttyIsConnected(window) && GetTickCount() - start < 5000)
            Sleep(10);
        connectedInDialog = ttyIsConnected(window) == 1;
        // The host's changes: parity and RTS/CTS, controls the user leaves.
        ttySetParity(window, 2);
        if (zt::LockedRecord record{window})
            record->flowControl |= ZOTTA_FLOW_RTSCTS;
        dlg::chooseComboItem(dialog, kPortList, "COM2");
        dlg::chooseComboItem(dialog, kBaudRateList, "19.2k");
        dlg::setChecked(dialog, kXonXoff, true);
        dlg::press(dialog, IDOK);
    });
    ASSERT_TRUE(connectedInDialog);
    TtyState state = zt::readState(window);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.port, 1) << "the open COM1 is labelled as another port";
    EXPECT_EQ(state.baudRate, 19200u);
    EXPECT_EQ(state.parity, 2) << "the host's parity is lost";
    EXPECT_EQ(state.flowControl, ZOTTA_FLOW_RTSCTS | ZOTTA_FLOW_XONXOFF);
    // The pseudo-terminal lines keep no parity, so only these show.
    DCB device = deviceSettings();
    EXPECT_EQ(device.BaudRate, 19200u);
    EXPECT_TRUE(device.fOutxCtsFlow);
    EXPECT_TRUE(device.fOutX);
}

} // namespace
