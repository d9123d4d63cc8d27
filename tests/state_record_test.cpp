// The per-window state record: defaults of a new window, lookups of bad
// handles, and destruction.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StateRecord, NewWindowHasEveryDefault)
{
    HWND w = zt::createTtyWindow();
    ASSERT_TRUE(zt::hasPrivateRecord(w));
    TtyState s = zt::readState(w);
    EXPECT_EQ(s.commHandle, nullptr);
    EXPECT_EQ(s.port, 1);
    EXPECT_EQ(std::string(s.screen, sizeof s.screen), std::string(800, ' '));
    EXPECT_EQ(s.connected, 0);
    EXPECT_EQ(s.localEcho, 0);
    EXPECT_EQ(s.newLine, 1);
    EXPECT_EQ(s.autoWrap, 1);
    EXPECT_EQ(s.displayErrors, 1);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.flowControl, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.baudRate, 9600u);
    EXPECT_EQ(s.caretVisible, 0);
    EXPECT_NE(s.font, nullptr);
    EXPECT_EQ(s.logFont.lfHeight, 12);
    EXPECT_EQ(s.logFont.lfWidth, 0);
    EXPECT_EQ(s.logFont.lfWeight, 0);
    EXPECT_EQ(s.logFont.lfCharSet, OEM_CHARSET);
    EXPECT_EQ(s.logFont.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
    EXPECT_EQ(s.logFont.lfFaceName[0], '\0');
    EXPECT_EQ(s.textColor, 0u);
    EXPECT_EQ(s.scrollX, -2);
    EXPECT_EQ(s.scrollY, -2);
    EXPECT_EQ(s.column, 0);
    EXPECT_EQ(s.row, 0);
    EXPECT_GT(s.charWidth, 0);
    EXPECT_GT(s.lineHeight, 0);
    EXPECT_NE(s.readOverlapped.hEvent, nullptr);
    EXPECT_NE(s.writeOverlapped.hEvent, nullptr);
    EXPECT_NE(s.readOverlapped.hEvent, s.writeOverlapped.hEvent);
    EXPECT_EQ(WaitForSingleObject(s.readOverlapped.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(s.writeOverlapped.Offset, 0u);
    EXPECT_EQ(s.networkMode, 0);
    EXPECT_STREQ(s.hostName, "UNKNOWN");
    EXPECT_EQ(s.socket, 0u);
    EXPECT_EQ(s.tcpPort, 12);
    EXPECT_EQ(s.listening, 0);
    DestroyWindow(w);
}

TEST(StateRecord, DestroyedWindowAndForeignHandlesHaveNoRecord)
{
    HWND w = zt::createTtyWindow();
    TtyState s = zt::readState(w);
    HANDLE readEvent = s.readOverlapped.hEvent;
    ASSERT_TRUE(DestroyWindow(w));
    // The events went with the record.
    EXPECT_EQ(WaitForSingleObject(readEvent, 0), WAIT_FAILED);
    EXPECT_EQ(ttyGetBaudRate(w), 0u);
    EXPECT_EQ(ttySetBaudRate(w, 1200), 0);

    // A window of another class: its extra bytes are not a record.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(edit, GWLP_USERDATA, 0x1234);
    EXPECT_EQ(ttyGetBaudRate(edit), 0u);
    DestroyWindow(edit);

    // Null and random handles, with no shared window published.
    ASSERT_EQ(ttyGetSharedTTYhWnd(), nullptr);
    EXPECT_EQ(ttyGetBaudRate(nullptr), 0u);
    EXPECT_EQ(ttyGetBaudRate(reinterpret_cast<HWND>(0x7654321)), 0u);
}

TEST(StateRecord, NestedLookupsDuringCreationFindTheRecord)
{
    // onSize runs inside creation, while creation holds the record; it must
    // find it and set the client size and scroll maxima.
    HWND w = zt::createTtyWindow(120, 90);
    TtyState s = zt::readState(w);
    EXPECT_GT(s.clientWidth, 0);
    EXPECT_GT(s.clientHeight, 0);
    // Two lookups in a row leave the record usable.
    EXPECT_EQ(ttySetBaudRate(w, 19200), 1);
    EXPECT_EQ(ttyGetBaudRate(w), 19200u);
    EXPECT_EQ(ttyGetBaudRate(w), 19200u);
    DestroyWindow(w);
}
