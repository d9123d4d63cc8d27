// The connection parameters as a host reads and sets them: stored widths,
// host-name limits, and windows without state.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "zotta.h"

namespace {

class Accessors : public testing::Test {
protected:
    void SetUp() override
    {
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        zt::pumpFor(10);
    }
    std::string hostName()
    {
        char buffer[64];
        std::fill(buffer, buffer + sizeof buffer, '#');
        EXPECT_EQ(1, ttyGetHostName(window, buffer));
        return buffer;
    }
    HWND window = nullptr;
};

TEST_F(Accessors, DefaultsOfANewWindow)
{
    EXPECT_EQ(9600u, ttyGetBaudRate(window));
    EXPECT_EQ(1, ttyGetPort(window));
    EXPECT_EQ(0, ttyGetParity(window));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ("UNKNOWN", hostName());
    int port = -1;
    EXPECT_EQ(1, ttyGetTCPIPPort(window, &port));
    EXPECT_EQ(12, port);
}

TEST_F(Accessors, StoredWidths)
{
    struct Case {
        int given, port, parity, tcpPort;
    } cases[] = {
        {0, 0, 0, 0},
        {4, 4, 4, 4},
        {255, 255, 255, 255},
        {258, 2, 2, 258},
        {300, 44, 44, 300},
        {65535, 255, 255, 65535},
        {65536 + 80, 80, 80, 80},
        {-1, 255, 255, 65535},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(1, ttySetPort(window, c.given));
        EXPECT_EQ(c.port, ttyGetPort(window));
        EXPECT_EQ(1, ttySetParity(window, c.given));
        EXPECT_EQ(c.parity, ttyGetParity(window));
        EXPECT_EQ(1, ttySetTCPIPPort(window, c.given));
        int port = 0x7FFFFFFF;
        EXPECT_EQ(1, ttyGetTCPIPPort(window, &port));
        EXPECT_EQ(c.tcpPort, port) << "all 32 bits are written";
    }
    for (DWORD rate : {0u, 110u, 256000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(1, ttySetBaudRate(window, rate));
        EXPECT_EQ(rate, ttyGetBaudRate(window));
    }
}

TEST_F(Accessors, HostNameKeepsAtMost39Characters)
{
    const std::string name39(39, 'h');
    struct Case {
        std::string given, stored;
    } cases[] = {
        {name39, name39},
        {name39 + "X", name39},
        {name39 + "XYZ0123456789", name39},
        {"", ""},
        {"100%s%n%d.example", "100%s%n%d.example"},
        {"localhost", "localhost"},
    };
    for (const Case &c : cases) {
        std::string given = c.given;
        EXPECT_EQ(1, ttySetHostName(window, given.c_str()));
        EXPECT_EQ(c.given, given) << "the caller's text is not changed";
        EXPECT_EQ(c.stored, hostName());
    }
}

TEST_F(Accessors, SettersChangeTheRecordOnly)
{
    // A port number set while closed is used by the next open; nothing is
    // opened or applied by the setter itself.
    EXPECT_EQ(1, ttySetPort(window, 3));
    EXPECT_EQ(1, ttySetBaudRate(window, 12345));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
}

TEST(AccessorsNoState, NothingReadOrWritten)
{
    HWND none = GetDesktopWindow();
    EXPECT_EQ(0u, ttyGetBaudRate(none));
    EXPECT_EQ(0, ttySetBaudRate(none, 1));
    EXPECT_EQ(0, ttyGetPort(none));
    EXPECT_EQ(0, ttySetPort(none, 1));
    EXPECT_EQ(0, ttyGetParity(none));
    EXPECT_EQ(0, ttySetParity(none, 1));
    EXPECT_EQ(0, ttyIsConnected(none));
    EXPECT_EQ(0, ttySetHostName(none, "x"));
    EXPECT_EQ(0, ttySetTCPIPPort(none, 1));
    char buffer[40] = "untouched";
    EXPECT_EQ(0, ttyGetHostName(none, buffer));
    EXPECT_STREQ("untouched", buffer);
    int port = 777;
    EXPECT_EQ(0, ttyGetTCPIPPort(none, &port));
    EXPECT_EQ(777, port);
}

} // namespace
