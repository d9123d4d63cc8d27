// A settings dialog that outlives its TTY window: an MDI child's dialog
// belongs to the frame, and ttySocketChangeSettings takes any owner, so the
// window can be destroyed while the dialog stays up. Whatever is pressed
// then, nothing may reach the freed record, nor the block that the heap
// hands out next in its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

const char kTerminalCaption[] = "Terminal Settings";
const char kInternetCaption[] = "Internet Settings";
const char kHostInfoCaption[] = "Host Information";
const int kDtrDsr = 549;
const int kRtsCts = 550;
const int kXonXoff = 551;
const int kLocalEcho = 554;
const int kHostName = 201;
const int kPortNumber = 203;
const int kCheckHost = 1000;
const unsigned char kFill = 0xA5;

// A moveable block of a record's size, as the heap gives it after the
// record was freed (often with the old handle and address), filled with a
// pattern that any write of the dialog would break.
struct Bystander {
    HGLOBAL block = nullptr;
    void allocate()
    {
        block = GlobalAlloc(GMEM_MOVEABLE, sizeof(TtyState));
        if (void *bytes = GlobalLock(block)) {
            std::memset(bytes, kFill, sizeof(TtyState));
            GlobalUnlock(block);
        }
    }
    ~Bystander()
    {
        if (block)
            GlobalFree(block);
    }
    // Empty when untouched; otherwise what was found.
    std::string damage() const
    {
        if (!block)
            return "no block";
        UINT locks = GlobalFlags(block) & GMEM_LOCKCOUNT;
        if (locks != 0)
            return "lock count " + std::to_string(locks);
        const auto *bytes = static_cast<const unsigned char *>(GlobalLock(block));
        std::string found;
        for (size_t i = 0; i < sizeof(TtyState) && found.empty(); ++i)
            if (bytes[i] != kFill)
                found = "byte " + std::to_string(i) + " written";
        GlobalUnlock(block);
        return found;
    }
};

enum class Press { Ok, Cancel, CheckHost };

const char *pressName(Press press)
{
    return press == Press::Ok ? "OK" : press == Press::Cancel ? "Cancel" : "Check Host";
}

// With the window gone: changes every control the dialog reads, presses
// the button, and for "Check Host..." closes the Host Information dialog
// and then the dialog with Cancel.
void playAfterDestruction(HWND dialog, bool internet, Press press)
{
    if (internet) {
        dlg::typeText(dialog, kHostName, "localhost");
        dlg::typeText(dialog, kPortNumber, "2323");
    } else {
        dlg::setChecked(dialog, kDtrDsr, true);
        dlg::setChecked(dialog, kRtsCts, true);
        dlg::setChecked(dialog, kXonXoff, true);
        dlg::setChecked(dialog, kLocalEcho, true);
    }
    if (press == Press::CheckHost) {
        dlg::press(dialog, kCheckHost);
        if (HWND info = dlg::waitForDialog(kHostInfoCaption, 5000)) {
            dlg::press(info, IDOK);
            dlg::waitGone(info);
        }
        dlg::press(dialog, IDCANCEL);
        return;
    }
    dlg::press(dialog, press == Press::Ok ? IDOK : IDCANCEL);
}

class DialogOutlivesWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The look-up of "Check Host..." needs the socket library.
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    static void TearDownTestSuite() { WSACleanup(); }
};

// The MDI child is destroyed by WM_MDIDESTROY while the dialog that its
// Settings command opened is up; the dialog stays, owned by the frame.
TEST_F(DialogOutlivesWindow, MdiChildDestroyedUnderItsSettingsDialog)
{
    const struct {
        bool internet;
        Press press;
    } cases[] = {
        {false, Press::Ok},       {false, Press::Cancel},    {true, Press::Ok},
        {true, Press::Cancel},    {true, Press::CheckHost},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.internet ? "Internet Settings, " : "Terminal Settings, ") +
                     pressName(c.press));
        zt::MdiFrame frame = zt::createMdiFrame();
        HWND child = zt::createMdiChild(frame);
        ASSERT_NE(child, nullptr);
        if (c.internet) {
            ASSERT_EQ(ttyCommToSocket(child), 1);
        }
        Bystander bystander;
        bool dialogOutlived = false;
        dlg::DialogUser user(c.internet ? kInternetCaption : kTerminalCaption, [&](HWND dialog) {
            SendMessageA(frame.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
            dialogOutlived = !IsWindow(child) && IsWindow(dialog);
            bystander.allocate();
            playAfterDestruction(dialog, c.internet, c.press);
        });
        SendMessageA(child, WM_COMMAND, CMD_SETTINGS, 0);
        ASSERT_TRUE(user.finish()) << "no dialog";
        EXPECT_TRUE(dialogOutlived);
        EXPECT_EQ(bystander.damage(), "");
        EXPECT_EQ(ttyGetTimer(nullptr), 1) << "the host's timer comes back";
        zt::destroyMdiFrame(frame);
    }
}

// ttySocketChangeSettings with no owner or another window as owner: the
// TTY window is closed while the dialog is up.
TEST_F(DialogOutlivesWindow, WindowClosedUnderInternetSettingsOfAnotherOwner)
{
    HWND other = zt::createTtyWindow(200, 200);
    ASSERT_NE(other, nullptr);
    for (HWND owner : {static_cast<HWND>(nullptr), other}) {
        for (Press press : {Press::Ok, Press::Cancel, Press::CheckHost}) {
            SCOPED_TRACE(std::string(owner ? "other owner, " : "no owner, ") + pressName(press));
            HWND window = zt::createTtyWindow();
            ASSERT_NE(window, nullptr);
            ttyEnableTimer(window, TRUE);
            Bystander bystander;
            bool dialogOutlived = false;
            dlg::DialogUser user(kInternetCaption, [&](HWND dialog) {
                SendMessageA(window, WM_CLOSE, 0, 0);
                dialogOutlived = !IsWindow(window) && IsWindow(dialog);
                bystander.allocate();
                playAfterDestruction(dialog, true, press);
            });
            int result = ttySocketChangeSettings(window, owner);
            ASSERT_TRUE(user.finish()) << "no dialog";
            EXPECT_EQ(result, press == Press::Ok ? 1 : 2);
            EXPECT_TRUE(dialogOutlived);
            EXPECT_EQ(bystander.damage(), "");
            EXPECT_EQ(ttyGetTimer(nullptr), 1);
        }
    }
    DestroyWindow(other);
}

// "Check Host..." takes the fields even when the dialog is then cancelled:
// with the window alive they reach its record.
TEST_F(DialogOutlivesWindow, CheckHostThenCancelStoresTheFieldsOfALiveWindow)
{
    HWND window = zt::createTtyWindow();
    ASSERT_NE(window, nullptr);
    dlg::DialogUser user(kInternetCaption, [&](HWND dialog) {
        playAfterDestruction(dialog, true, Press::CheckHost);
    });
    EXPECT_EQ(ttySocketChangeSettings(window, nullptr), 2);
    ASSERT_TRUE(user.finish());
    TtyState state = zt::readState(window);
    EXPECT_STREQ(state.hostName, "localhost");
    EXPECT_EQ(state.tcpPort, 2323);
    DestroyWindow(window);
}

} // namespace
