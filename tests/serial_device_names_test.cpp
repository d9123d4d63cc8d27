// Serial devices by name (ttySetDeviceName, ttyGetDeviceName) over the
// harness's lines that no port number reaches, the names refused, the
// port-number rule for hosts that set none, the Connect command's boxes,
// Terminal Settings on a named window, and the list of the ports present
// (ttyListSerialPorts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs_user.h"
#include "test_support.h"

namespace {

std::string deviceName(HWND window)
{
    char name[ZOTTA_DEVICE_NAME_MAX + 1];
    std::memset(name, '#', sizeof name);
    int length = ttyGetDeviceName(window, name, sizeof name);
    EXPECT_EQ(length, static_cast<int>(strnlen(name, sizeof name)));
    return name;
}

// The names of a list as ttyListSerialPorts writes it, and the bytes it
// took (the extra NUL included).
std::vector<std::string> namesIn(const char *list, size_t *used = nullptr)
{
    std::vector<std::string> names;
    const char *at = list;
    while (*at) {
        names.push_back(at);
        at += names.back().size() + 1;
    }
    if (used)
        *used = static_cast<size_t>(at - list) + 1;
    return names;
}

struct NamedDevice : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override { DestroyWindow(window); }
    int open()
    {
        zt::postWakeup();
        return ttyOpenConnection(window, 0);
    }
};

TEST_F(NamedDevice, RoundTripOnEveryLineThatOnlyANameReaches)
{
    for (int port : zt::kNamedLinePorts) {
        const std::string com = "COM" + std::to_string(port);
        for (const std::string &name : {com, "\\\\.\\" + com}) {
            SCOPED_TRACE(name);
            zt::SerialPeer peer(port + zt::kNamedLineFarOffset);
            ASSERT_TRUE(peer.ok());
            ASSERT_EQ(1, ttySetDeviceName(window, name.c_str()));
            EXPECT_EQ(name, deviceName(window));
            // The port number stays what it was; only the name decides.
            EXPECT_EQ(1, ttyGetPort(window));

            ASSERT_EQ(1, open());
            EXPECT_EQ(1, ttyIsConnected(window));
            EXPECT_EQ(static_cast<DWORD>(EV_RXCHAR), ttyGetCommEventMask(window, 0));
            EXPECT_EQ(1, ttyWriteCommBlock(window, "ping\r", 5));
            EXPECT_EQ("ping\r", peer.read(5));

            ASSERT_TRUE(peer.write("pong!"));
            ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= 5; }, 2000));
            char buffer[8] = {};
            EXPECT_EQ(5, ttyReadCommXBytes(window, buffer, 5, 2000));
            EXPECT_EQ("pong!", std::string(buffer, 5));

            // The drain of the comm notification shows what arrives.
            ASSERT_TRUE(peer.write("seen"));
            ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= 4; }, 2000));
            zt::postWakeup();
            SendMessageA(window, WM_COMMNOTIFY, 0, 4);
            EXPECT_NE(std::string::npos, zt::screenText(window).find("seen"));

            EXPECT_EQ(1, ttyCloseConnection(window));
            EXPECT_EQ(0, ttyIsConnected(window));
        }
    }
}

TEST(NamedDeviceKinds, AnMdiChildOpensByNameToo)
{
    zt::KindWindow child(true);
    ASSERT_NE(nullptr, child.window);
    zt::SerialPeer peer(10 + zt::kNamedLineFarOffset);
    ASSERT_EQ(1, ttySetDeviceName(child.window, "COM10"));
    zt::postWakeup();
    ASSERT_EQ(1, ttyOpenConnection(child.window, 0));
    EXPECT_EQ(1, ttyWriteCommByte(child.window, 'm'));
    EXPECT_EQ("m", peer.read(1));
    EXPECT_EQ(1, ttyCloseConnection(child.window));
}

TEST_F(NamedDevice, RefusedNamesChangeNothing)
{
    ASSERT_EQ(1, ttySetDeviceName(window, "COM7"));
    const std::string tooLong = "\\\\.\\" + std::string(ZOTTA_DEVICE_NAME_MAX - 3, 'A');
    const std::string tooLongBare(ZOTTA_DEVICE_NAME_MAX + 1, 'A');
    const char *const refused[] = {
        "C:\\ports\\com7",
        "COM7\\x",
        "\\\\.\\COM7\\x",
        "\\\\.\\C:",
        "//./COM7",
        "\\\\?\\COM7",
        "COM7 ",
        "COM 7",
        "\\\\.\\",
        "\\\\.\\ COM7",
        tooLong.c_str(),
        tooLongBare.c_str(),
    };
    for (const char *name : refused) {
        EXPECT_EQ(0, ttySetDeviceName(window, name)) << name;
        EXPECT_EQ("COM7", deviceName(window)) << name;
    }
    const std::string longest = tooLong.substr(0, ZOTTA_DEVICE_NAME_MAX);
    // Any name of the device namespace, with its prefix or without: the
    // serial-device map holds names of every kind (CNCA0, COM0, COM300).
    const std::string longestBare(ZOTTA_DEVICE_NAME_MAX, 'A');
    const char *const taken[] = {
        "COM1",  "COM9", "COM10", "COM256", "com200", "COM0",          "COM257",        "COM1000",
        "COM07", "COM",  "COM-7", "LPT1",   "CNCA0",  "\\\\.\\TELNET", "\\\\.\\COM0",
        longest.c_str(), longestBare.c_str(),
    };
    for (const char *name : taken) {
        EXPECT_EQ(1, ttySetDeviceName(window, name)) << name;
        EXPECT_EQ(name, deviceName(window));
    }
}

TEST_F(NamedDevice, NameCannotChangeWhileTheDeviceIsOpen)
{
    zt::SerialPeer peer(7 + zt::kNamedLineFarOffset);
    ASSERT_EQ(1, ttySetDeviceName(window, "COM7"));
    ASSERT_EQ(1, open());
    EXPECT_EQ(0, ttySetDeviceName(window, "COM10"));
    EXPECT_EQ(0, ttySetDeviceName(window, nullptr));
    EXPECT_EQ(0, ttySetDeviceName(window, ""));
    EXPECT_EQ("COM7", deviceName(window));
    ASSERT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(1, ttySetDeviceName(window, "COM10"));
    EXPECT_EQ("COM10", deviceName(window));
}

TEST_F(NamedDevice, WithoutANameThePortNumberDecides)
{
    struct Case {
        int port;
        const char *name;
    } cases[] = {
        {0, "COM0"}, {1, "COM1"}, {4, "COM4"}, {5, "\\\\.\\TELNET"}, {255, "\\\\.\\TELNET"}};
    for (const Case &c : cases) {
        ASSERT_EQ(1, ttySetPort(window, c.port));
        EXPECT_EQ(c.name, deviceName(window)) << c.port;
    }

    // NULL and "" both return to the rule; the port then opens as always.
    for (const char *back : {static_cast<const char *>(nullptr), ""}) {
        ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));
        ASSERT_EQ(1, ttySetDeviceName(window, back));
        ASSERT_EQ(1, ttySetPort(window, 2));
        EXPECT_EQ("COM2", deviceName(window));
        zt::SerialPeer peer(zt::farEndOf(2));
        ASSERT_EQ(1, open());
        EXPECT_EQ(1, ttyWriteCommByte(window, 'x'));
        EXPECT_EQ("x", peer.read(1));
        ASSERT_EQ(1, ttyCloseConnection(window));
    }

    // Another window keeps the rule while this one has a name.
    HWND other = zt::createTtyWindow();
    ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));
    EXPECT_EQ("COM1", deviceName(other));
    DestroyWindow(other);
}

TEST_F(NamedDevice, GetDeviceNameNeedsRoomForTheWholeName)
{
    ASSERT_EQ(1, ttySetDeviceName(window, "\\\\.\\COM17"));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(0, ttyGetDeviceName(window, buffer, 9));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ('#', buffer[1]);
    EXPECT_EQ(9, ttyGetDeviceName(window, buffer, 10));
    EXPECT_STREQ("\\\\.\\COM17", buffer);
    EXPECT_EQ(0, ttyGetDeviceName(window, nullptr, 10));
    EXPECT_EQ(0, ttyGetDeviceName(window, buffer, 0));
    EXPECT_EQ(0, ttyGetDeviceName(window, buffer, -1));
}

// What a Connect message box showed; empty when none came.
TEST_F(NamedDevice, ConnectBoxesNameTheDevice)
{
    // The harness has no COM99 and no device of that name.
    ASSERT_EQ(1, ttySetDeviceName(window, "COM99"));
    EXPECT_EQ("Could not open COM99.", zt::connectBox(window));
    ASSERT_EQ(1, ttySetDeviceName(window, "\\\\.\\NOSUCHDEV"));
    EXPECT_EQ("Could not open \\\\.\\NOSUCHDEV.", zt::connectBox(window));

    // No character size a driver knows: the device refuses the settings.
    ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));
    {
        zt::LockedRecord record(window);
        ASSERT_TRUE(record);
        record->byteSize = 3;
    }
    EXPECT_EQ("COM17 could not support the specified baud rate.", zt::connectBox(window));
    EXPECT_EQ(0, ttyIsConnected(window));

    {
        zt::LockedRecord record(window);
        record->byteSize = 8;
    }
    zt::SerialPeer peer(17 + zt::kNamedLineFarOffset);
    EXPECT_EQ("", zt::connectBox(window));
    EXPECT_EQ(1, ttyIsConnected(window));
    EXPECT_EQ(1, ttyWriteCommByte(window, 'k'));
    EXPECT_EQ("k", peer.read(1));
}

TEST_F(NamedDevice, NameGoesWithTheWindow)
{
    ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));
    DestroyWindow(window);
    EXPECT_EQ(0, ttyGetDeviceName(window, nullptr, 0));
    char buffer[32];
    EXPECT_EQ(0, ttyGetDeviceName(window, buffer, sizeof buffer));
    EXPECT_EQ(0, ttySetDeviceName(window, "COM7"));
    window = zt::createTtyWindow();
    EXPECT_EQ("COM1", deviceName(window));
}

const int kPortList = 544;
const int kBaudRateList = 545;

// Opens Terminal Settings through the menu command while act plays the user.
void runSettings(HWND window, std::function<void(HWND)> act)
{
    dlg::DialogUser user("Terminal Settings", act);
    SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
    ASSERT_TRUE(user.finish()) << "no Terminal Settings dialog";
}

TEST_F(NamedDevice, TerminalSettingsKeepsTheNameUntilAPortIsPicked)
{
    ASSERT_EQ(1, ttySetPort(window, 2));
    ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));

    // OK with another control changed, and Cancel: the name stays, and the
    // port list, which offers COM1 to COM4, shows none of them.
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        int selection = 0;
        std::vector<std::string> items;
        runSettings(window, [&](HWND dialog) {
            selection = dlg::comboSelection(dialog, kPortList);
            items = dlg::comboItems(dialog, kPortList);
            EXPECT_TRUE(dlg::chooseComboItem(dialog, kBaudRateList, "19.2k"));
            dlg::press(dialog, button);
        });
        EXPECT_EQ(CB_ERR, selection);
        EXPECT_EQ((std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}), items);
        EXPECT_EQ("COM17", deviceName(window));
        EXPECT_EQ(2, ttyGetPort(window));
        EXPECT_EQ(button == IDOK ? 19200u : 9600u, ttyGetBaudRate(window));
        ttySetBaudRate(window, 9600);
    }

    // Picking COM2, the port the record already holds, is still a choice:
    // the window goes back to the port-number rule.
    runSettings(window, [&](HWND dialog) {
        dlg::chooseComboItem(dialog, kPortList, "COM2");
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ("COM2", deviceName(window));
    EXPECT_EQ(2, ttyGetPort(window));
    ASSERT_EQ(1, ttySetPort(window, 3));
    EXPECT_EQ("COM3", deviceName(window)) << "a name is still set";

    // Without a name the list shows the port as before.
    int selection = CB_ERR;
    runSettings(window, [&](HWND dialog) {
        selection = dlg::comboSelection(dialog, kPortList);
        dlg::press(dialog, IDOK);
    });
    EXPECT_EQ(2, selection);
}

TEST_F(NamedDevice, TerminalSettingsRefusedOnANamedDeviceNamesIt)
{
    zt::SerialPeer peer(17 + zt::kNamedLineFarOffset);
    ASSERT_EQ(1, ttySetDeviceName(window, "\\\\.\\COM17"));
    ASSERT_EQ(1, open());
    std::string box;
    runSettings(window, [&](HWND dialog) {
        // A host stores a character size no driver knows while the dialog
        // is up; the set-up that follows OK is refused.
        {
            zt::LockedRecord record(window);
            record->byteSize = 3;
        }
        dlg::press(dialog, IDOK);
        if (HWND found = dlg::waitForDialog("Communications", 5000)) {
            box = dlg::readBox(found).text;
            dlg::press(found, IDOK);
        }
    });
    EXPECT_EQ("\\\\.\\COM17 could not support the specified baud rate.", box);
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ("\\\\.\\COM17", deviceName(window));
}

// ---- The ports present ----

// The harness's map lists every end of its lines, in an order that is not
// the ports' own.
const std::vector<std::string> kHarnessPorts = {
    "COM1",  "COM2",  "COM3",  "COM4",  "COM7",  "COM10", "COM11",  "COM12",  "COM13",
    "COM14", "COM15", "COM17", "COM27", "COM30", "COM37", "COM200", "COM220",
};

TEST(SerialPortList, ListsThePortsPresentInNaturalOrder)
{
    char list[1024];
    std::memset(list, '#', sizeof list);
    int count = ttyListSerialPorts(list, sizeof list);
    size_t used = 0;
    EXPECT_EQ(kHarnessPorts, namesIn(list, &used));
    EXPECT_EQ(static_cast<int>(kHarnessPorts.size()), count);
    EXPECT_EQ('#', list[used]) << "written past the list's end";

    EXPECT_EQ(count, ttyListSerialPorts(nullptr, 0));
    EXPECT_EQ(count, ttyListSerialPorts(nullptr, 100));
    EXPECT_EQ(count, ttyListSerialPorts(list, -1));
}

TEST(SerialPortList, ABufferTooSmallHoldsWholeNamesOnly)
{
    size_t full = 1;
    for (const std::string &name : kHarnessPorts)
        full += name.size() + 1;
    // Sizes around each name's end: the first names that fit whole, then
    // the closing NUL, and nothing written beyond.
    for (size_t size = 1; size <= full; ++size) {
        SCOPED_TRACE(size);
        std::vector<char> list(full + 8, '#');
        EXPECT_EQ(static_cast<int>(kHarnessPorts.size()),
                  ttyListSerialPorts(list.data(), static_cast<int>(size)));
        size_t used = 0;
        std::vector<std::string> names = namesIn(list.data(), &used);
        ASSERT_LE(used, size);
        ASSERT_LE(names.size(), kHarnessPorts.size());
        EXPECT_TRUE(std::equal(names.begin(), names.end(), kHarnessPorts.begin()));
        // The next name would not have fitted with its NUL and the list's.
        if (names.size() < kHarnessPorts.size()) {
            EXPECT_GT(used + kHarnessPorts[names.size()].size() + 1, size);
        }
        for (size_t i = used; i < list.size(); ++i)
            ASSERT_EQ('#', list[i]) << "byte " << i;
    }
}

// An entry of the map: the port, under a value name of the given length
// (the registry's value names run to 16383 characters).
struct MapEntry {
    std::string port;
    size_t valueNameLength = 20;
    MapEntry(const std::string &name) : port(name) {}
};

// RegEnumValueA as the library calls it: the real map, then the entries of
// mapExtra after its own (as a virtual port driver adds them), with an
// error from one index on (the whole key's trouble: every later index fails
// too) or at one index alone (that value's trouble). A list that keeps
// asking is cut off after kEnumCallLimit calls with "no more items", so
// that it fails the test instead of hanging it.
struct EnumFault {
    DWORD index;
    bool atThatIndexOnly;
    LONG error;
};
const EnumFault kNoFault = {MAXDWORD, true, ERROR_SUCCESS};
EnumFault enumFault = kNoFault;
std::vector<MapEntry> mapExtra;
DWORD mapOwnCount;
unsigned long enumCalls;
decltype(RegEnumValueA) *realEnumValue;
const unsigned long kEnumCallLimit = 100000;

LSTATUS WINAPI standInEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    if (++enumCalls > kEnumCallLimit)
        return ERROR_NO_MORE_ITEMS;
    if (index == enumFault.index || (index > enumFault.index && !enumFault.atThatIndexOnly))
        return enumFault.error;
    if (index < mapOwnCount)
        return realEnumValue(key, index, name, nameLength, reserved, type, data, dataLength);
    if (index - mapOwnCount >= mapExtra.size())
        return ERROR_NO_MORE_ITEMS;
    const MapEntry &entry = mapExtra[index - mapOwnCount];
    std::string valueName = "\\Device\\ZottaTest" + std::to_string(index);
    valueName.resize(entry.valueNameLength, 'N');
    // Both sizes count the terminating NUL.
    if (*nameLength < valueName.size() + 1 || *dataLength < entry.port.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(name, valueName.c_str(), valueName.size() + 1);
    *nameLength = static_cast<DWORD>(valueName.size());
    *type = REG_SZ;
    std::memcpy(data, entry.port.c_str(), entry.port.size() + 1);
    *dataLength = static_cast<DWORD>(entry.port.size() + 1);
    return ERROR_SUCCESS;
}

// The ports of the serial-device map at each index, as the system gives them.
std::vector<std::string> mapEntriesByIndex()
{
    std::vector<std::string> entries;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return entries;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        char data[256] = {};
        DWORD dataLength = sizeof data - 1;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, nullptr,
                          reinterpret_cast<BYTE *>(data), &dataLength) != ERROR_SUCCESS)
            break;
        entries.push_back(data);
    }
    RegCloseKey(key);
    return entries;
}

// The stand-in in the library's import table while this lives, over a map
// of the harness's ports and extra.
struct MapStandIn {
    zt::ImportPatch<decltype(RegEnumValueA)> patch{GetModuleHandleA("ZOTTA.dll"), "advapi32.dll",
                                                   "RegEnumValueA", standInEnumValue};
    explicit MapStandIn(std::vector<MapEntry> extra = {})
    {
        realEnumValue = patch.real();
        mapOwnCount = static_cast<DWORD>(mapEntriesByIndex().size());
        mapExtra = std::move(extra);
        enumFault = kNoFault;
        enumCalls = 0;
    }
    ~MapStandIn()
    {
        mapExtra.clear();
        enumFault = kNoFault;
    }
    MapStandIn(const MapStandIn &) = delete;
    MapStandIn &operator=(const MapStandIn &) = delete;
};

// CreateFileA as the library calls it: records the path, and opens the
// harness's COM17 in place of a port that only the stand-in map lists.
std::vector<std::string> openedPaths;
decltype(CreateFileA) *realCreateFile;

HANDLE WINAPI standInCreateFile(LPCSTR path, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE templateFile)
{
    openedPaths.push_back(path);
    bool virtualPort = false;
    for (const MapEntry &entry : mapExtra)
        virtualPort = virtualPort || "\\\\.\\" + entry.port == path;
    return realCreateFile(virtualPort ? "\\\\.\\COM17" : path, access, share, security,
                          disposition, flags, templateFile);
}

TEST_F(NamedDevice, EveryListedPortIsTakenAndOpensInTheDeviceNamespace)
{
    // Names that port drivers register (a virtual pair, numbers the COM
    // rule never had; the last under the longest value name there is),
    // beside entries no window can take.
    const std::string longest(ZOTTA_DEVICE_NAME_MAX, 'L');
    const std::vector<std::string> taken = {"CNCA0",   "cncb12", "COM0", "COM300",
                                            "COM4096", longest,  "COM42"};
    const std::vector<std::string> left = {"", "bad name", "C:x", "a\\b", longest + "L"};
    std::vector<MapEntry> extra(taken.begin(), taken.end());
    extra.back().valueNameLength = 16383;
    extra.insert(extra.end(), left.begin(), left.end());
    MapStandIn map(extra);
    ASSERT_NE(nullptr, map.patch.real());
    zt::ImportPatch<decltype(CreateFileA)> openPatch{GetModuleHandleA("ZOTTA.dll"), "kernel32.dll",
                                                     "CreateFileA", standInCreateFile};
    ASSERT_NE(nullptr, openPatch.real());
    realCreateFile = openPatch.real();

    char list[2048];
    const int count = ttyListSerialPorts(list, sizeof list);
    const std::vector<std::string> names = namesIn(list);
    EXPECT_EQ(static_cast<int>(names.size()), count);
    EXPECT_EQ(kHarnessPorts.size() + taken.size(), names.size());
    for (const std::string &name : left)
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), name)) << name;

    zt::SerialPeer peer(17 + zt::kNamedLineFarOffset);
    ASSERT_TRUE(peer.ok());
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1, ttySetDeviceName(window, name.c_str()));
        EXPECT_EQ(name, deviceName(window));
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            continue;
        openedPaths.clear();
        ASSERT_EQ(1, open());
        EXPECT_EQ(std::vector<std::string>{"\\\\.\\" + name}, openedPaths);
        EXPECT_EQ(1, ttyWriteCommByte(window, 'v'));
        EXPECT_EQ("v", peer.read(1));
        EXPECT_EQ(1, ttyCloseConnection(window));
    }
}

TEST(SerialPortList, AKeyThatFailsEndsTheListAndAValueThatFailsIsSkipped)
{
    const std::vector<std::string> byIndex = mapEntriesByIndex();
    ASSERT_EQ(kHarnessPorts.size(), byIndex.size());
    const DWORD total = static_cast<DWORD>(byIndex.size());
    struct Case {
        EnumFault fault;
        // The calls a list that stops or skips where it should makes.
        unsigned long calls;
    } cases[] = {
        {{0, false, ERROR_KEY_DELETED}, 1},
        {{0, false, ERROR_INVALID_HANDLE}, 1},
        {{3, false, ERROR_KEY_DELETED}, 4},
        {{3, false, ERROR_ACCESS_DENIED}, 4},
        // A name or data too long for the buffers: that value alone.
        {{0, true, ERROR_MORE_DATA}, total + 1},
        {{5, true, ERROR_MORE_DATA}, total + 1},
    };
    MapStandIn map;
    ASSERT_NE(nullptr, map.patch.real());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.fault.error << " at " << c.fault.index
                                        << (c.fault.atThatIndexOnly ? " only" : " on"));
        enumFault = c.fault;
        enumCalls = 0;
        std::vector<std::string> expected;
        for (const std::string &port : kHarnessPorts) {
            const DWORD index = static_cast<DWORD>(
                std::find(byIndex.begin(), byIndex.end(), port) - byIndex.begin());
            if (index < c.fault.index || (index > c.fault.index && c.fault.atThatIndexOnly))
                expected.push_back(port);
        }
        char list[1024];
        const int count = ttyListSerialPorts(list, sizeof list);
        EXPECT_EQ(c.calls, enumCalls);
        EXPECT_EQ(expected, namesIn(list));
        EXPECT_EQ(static_cast<int>(expected.size()), count);
    }
}

} // namespace
