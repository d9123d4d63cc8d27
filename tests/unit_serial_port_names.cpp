// The plain rules behind the serial ports present: the natural order of
// port names, names that differ in case only, the names a window takes,
// and the name the system is handed for a name a host set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/port_names.h"

namespace {

TEST(PortNames, NaturalOrder)
{
    // Each name sorts before the next.
    const char *const ordered[] = {
        "CNCA0", "CNCA1", "CNCB0",  "COM1",   "COM2", "COM9", "COM010", "COM10",
        "com11", "COM20", "COM100", "COM200", "COMX", "USB2", "USB10",
    };
    const int count = sizeof ordered / sizeof ordered[0];
    for (int i = 0; i + 1 < count; ++i) {
        EXPECT_LT(comparePortNames(ordered[i], ordered[i + 1]), 0)
            << ordered[i] << " " << ordered[i + 1];
        EXPECT_GT(comparePortNames(ordered[i + 1], ordered[i]), 0)
            << ordered[i + 1] << " " << ordered[i];
    }
    EXPECT_EQ(comparePortNames("COM7", "COM7"), 0);
}

TEST(PortNames, SortKeepsOneOfEachName)
{
    std::vector<const char *> names = {"COM10", "COM2", "com2", "COM1", "COM2", "COM200", "COM3"};
    int kept = sortPortNames(names.data(), static_cast<int>(names.size()));
    std::vector<std::string> result(names.begin(), names.begin() + kept);
    EXPECT_EQ(result, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM10", "COM200"}));
    EXPECT_EQ(sortPortNames(names.data(), 0), 0);
}

TEST(PortNames, NamesDifferingInCaseAloneMeetWhateverSortsBetween)
{
    // com010 orders with COM10 and com10 by its number, yet is none of them.
    std::vector<const char *> names = {"com10", "com010", "COM10"};
    int kept = sortPortNames(names.data(), static_cast<int>(names.size()));
    std::vector<std::string> result(names.begin(), names.begin() + kept);
    EXPECT_EQ(result, (std::vector<std::string>{"com010", "COM10"}));
}

TEST(PortNames, NamesAWindowTakes)
{
    const std::string longest(kDeviceNameMax, 'A');
    const std::string longestPrefixed = "\\\\.\\" + std::string(kDeviceNameMax - 4, 'A');
    // The serial-device map's names of every kind, with the prefix or
    // without.
    for (const std::string &name :
         {std::string("COM1"), std::string("com256"), std::string("COM0"), std::string("COM257"),
          std::string("COM4096"), std::string("COM07"), std::string("CNCA0"), std::string("LPT1"),
          std::string("\\\\.\\COM17"), std::string("\\\\.\\TELNET"), longest, longestPrefixed})
        EXPECT_TRUE(isDeviceName(name.c_str())) << name;
    // Paths, wildcards, blanks, the prefix alone, a name too long.
    for (const std::string &name :
         {std::string(""), std::string("C:\\COM1"), std::string("COM1\\x"), std::string("//./COM1"),
          std::string("\\\\?\\COM1"), std::string("\\\\.\\"), std::string("\\\\.\\a\\b"),
          std::string("COM 1"), std::string("COM1 "), std::string("COM*"), std::string("A:"),
          std::string("tab\tname"), longest + "A", longestPrefixed + "A"})
        EXPECT_FALSE(isDeviceName(name.c_str())) << name;
    EXPECT_FALSE(isDeviceName(nullptr));
}

TEST(PortNames, NamesOpenInTheDeviceNamespace)
{
    const std::string longest(kDeviceNameMax, 'L');
    struct Case {
        std::string name, path;
    } cases[] = {
        {"COM7", "\\\\.\\COM7"},
        {"com200", "\\\\.\\com200"},
        {"COM0", "\\\\.\\COM0"},
        {"COM300", "\\\\.\\COM300"},
        {"CNCA0", "\\\\.\\CNCA0"},
        {"\\\\.\\COM17", "\\\\.\\COM17"},
        {"\\\\.\\TELNET", "\\\\.\\TELNET"},
        {longest, "\\\\.\\" + longest},
    };
    for (const Case &c : cases) {
        char path[kDevicePathSize];
        EXPECT_EQ(static_cast<int>(c.path.size()), devicePathOf(path, sizeof path, c.name.c_str()));
        EXPECT_EQ(c.path, path) << c.name;
    }
}

// Device servers' ports: the three schemes in any case, a host and a port
// number; anything else is not such a name (and, having "/" or ":" in it,
// no device name at all).
TEST(PortNames, DeviceServerPorts)
{
    struct Case {
        const char *name;
        bool taken;
        RemoteKind kind;
        const char *host;
        unsigned port;
    } cases[] = {
        {"socket://127.0.0.1:7000", true, RemoteKind::raw, "127.0.0.1", 7000},
        {"telnet://localhost:23", true, RemoteKind::telnet, "localhost", 23},
        {"rfc2217://ts-1.lab_a:65535", true, RemoteKind::comPort, "ts-1.lab_a", 65535},
        {"RFC2217://Host:1", true, RemoteKind::comPort, "Host", 1},
        {"rfc2217://host:0", false, RemoteKind::raw, "", 0},
        {"rfc2217://host:65536", false, RemoteKind::raw, "", 0},
        {"rfc2217://host:070", false, RemoteKind::raw, "", 0},
        {"rfc2217://host:123456", false, RemoteKind::raw, "", 0},
        {"rfc2217://host:", false, RemoteKind::raw, "", 0},
        {"rfc2217://host", false, RemoteKind::raw, "", 0},
        {"rfc2217://:7000", false, RemoteKind::raw, "", 0},
        {"rfc2217://a b:7000", false, RemoteKind::raw, "", 0},
        {"rfc2217://h/x:7000", false, RemoteKind::raw, "", 0},
        {"rfc2217://[::1]:7000", false, RemoteKind::raw, "", 0},
        {"rfc2217://host:7000 ", false, RemoteKind::raw, "", 0},
        {"rfc2217:/host:7000", false, RemoteKind::raw, "", 0},
        {"ssh://host:22", false, RemoteKind::raw, "", 0},
        {"telnet:/", false, RemoteKind::raw, "", 0},
    };
    for (const Case &c : cases) {
        RemoteKind kind = RemoteKind::raw;
        char host[kRemoteHostTextSize] = "";
        unsigned port = 0;
        EXPECT_EQ(parseRemoteName(c.name, &kind, host, sizeof host, &port), c.taken) << c.name;
        EXPECT_EQ(isDeviceName(c.name), c.taken) << c.name;
        if (!c.taken)
            continue;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_STREQ(host, c.host) << c.name;
        EXPECT_EQ(port, c.port) << c.name;
    }
    // The longest name a window takes, and one more.
    std::string longest = "socket://" + std::string(kDeviceNameMax - 9 - 2, 'h') + ":1";
    ASSERT_EQ(longest.size(), kDeviceNameMax);
    EXPECT_TRUE(isDeviceName(longest.c_str()));
    EXPECT_FALSE(isDeviceName(("s" + longest).c_str()));
}

} // namespace
