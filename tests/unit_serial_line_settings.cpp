// The device a window's port number names, the device control block built
// from its line settings, and the device's time-outs.
#include <gtest/gtest.h>

#include <cstring>

#include "serial/dcb_setup.h"

namespace {

// ---- Device names ----

TEST(DeviceName, PortPicksComOrTelnet)
{
    struct Case {
        BYTE port;
        const char *name;
    } cases[] = {
        {0, "COM0"}, {1, "COM1"}, {4, "COM4"}, {5, "\\\\.\\TELNET"}, {255, "\\\\.\\TELNET"},
    };
    for (const Case &c : cases) {
        char name[32];
        buildDeviceName(name, sizeof name, "COM", c.port);
        EXPECT_STREQ(c.name, name) << "port " << int(c.port);
    }
}

// ---- Device control block ----

// A block as a device might report it, with every field that the settings
// do not decide set to something recognisable.
DCB reportedBlock()
{
    DCB block;
    std::memset(&block, 0, sizeof block);
    block.DCBlength = sizeof block;
    block.fDsrSensitivity = 1;
    block.fTXContinueOnXoff = 1;
    block.fErrorChar = 1;
    block.fNull = 1;
    block.fAbortOnError = 1;
    block.ErrorChar = '?';
    block.EofChar = 26;
    block.EvtChar = '!';
    // The decided fields start opposite to what most cases expect.
    block.fBinary = 0;
    block.fParity = 0;
    block.fDtrControl = DTR_CONTROL_DISABLE;
    block.fRtsControl = RTS_CONTROL_TOGGLE;
    block.fOutX = 1;
    block.fInX = 1;
    block.fOutxCtsFlow = 1;
    block.fOutxDsrFlow = 1;
    return block;
}

TEST(LineSettings, FlowControlFlagsMapToHandshakes)
{
    struct Case {
        BYTE flow;
        unsigned dsrFlow, dtrControl, ctsFlow, rtsControl, xonXoff;
    } cases[] = {
        {0, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_ENABLE, 0},
        {1, 1, DTR_CONTROL_HANDSHAKE, 0, RTS_CONTROL_ENABLE, 0},
        {2, 0, DTR_CONTROL_ENABLE, 1, RTS_CONTROL_HANDSHAKE, 0},
        {4, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_ENABLE, 1},
        {7, 1, DTR_CONTROL_HANDSHAKE, 1, RTS_CONTROL_HANDSHAKE, 1},
        // Bits other than 1, 2 and 4 change nothing.
        {8, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_ENABLE, 0},
        {0xF8 | 4, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_ENABLE, 1},
        {0xFF, 1, DTR_CONTROL_HANDSHAKE, 1, RTS_CONTROL_HANDSHAKE, 1},
    };
    for (const Case &c : cases) {
        DCB block = reportedBlock();
        applyLineSettings(&block, 9600, 8, 0, 0, c.flow);
        SCOPED_TRACE(testing::Message() << "flowControl " << int(c.flow));
        EXPECT_EQ(c.dsrFlow, block.fOutxDsrFlow);
        EXPECT_EQ(c.dtrControl, block.fDtrControl);
        EXPECT_EQ(c.ctsFlow, block.fOutxCtsFlow);
        EXPECT_EQ(c.rtsControl, block.fRtsControl);
        EXPECT_EQ(c.xonXoff, block.fOutX);
        EXPECT_EQ(c.xonXoff, block.fInX);
    }
}

TEST(LineSettings, LineFieldsCopiedAndFixedFieldsSet)
{
    DCB block = reportedBlock();
    applyLineSettings(&block, 0xFFFFFFFFu, 7, 0, 2, 0);
    EXPECT_EQ(0xFFFFFFFFu, block.BaudRate);
    EXPECT_EQ(7, block.ByteSize);
    EXPECT_EQ(0, block.Parity);
    EXPECT_EQ(2, block.StopBits);
    EXPECT_EQ(1u, block.fBinary);
    EXPECT_EQ(1u, block.fParity) << "parity checking is on even for no parity";
    EXPECT_EQ(17, block.XonChar);
    EXPECT_EQ(19, block.XoffChar);
    EXPECT_EQ(100, block.XonLim);
    EXPECT_EQ(100, block.XoffLim);

    applyLineSettings(&block, 110, 8, 4, 1, 0);
    EXPECT_EQ(110u, block.BaudRate);
    EXPECT_EQ(4, block.Parity);
    EXPECT_EQ(1, block.StopBits);
}

// Whatever the device reports (a former user's flags, every bit set, none),
// the block handed back is the same, field for field and byte for byte, and
// each field the settings do not decide has its neutral value.
TEST(LineSettings, EveryOtherFieldGetsItsNeutralValueWhateverTheDeviceHeld)
{
    DCB fromZero;
    std::memset(&fromZero, 0, sizeof fromZero);
    applyLineSettings(&fromZero, 9600, 8, 0, 0, 7);

    DCB allSet;
    std::memset(&allSet, 0xFF, sizeof allSet);
    DCB pattern;
    for (std::size_t i = 0; i < sizeof pattern; ++i)
        reinterpret_cast<unsigned char *>(&pattern)[i] = static_cast<unsigned char>(i * 37 + 5);
    for (DCB in : {reportedBlock(), allSet, pattern}) {
        DCB block = in;
        applyLineSettings(&block, 9600, 8, 0, 0, 7);
        EXPECT_EQ(0, std::memcmp(&block, &fromZero, sizeof block));
        EXPECT_EQ(sizeof(DCB), block.DCBlength);
        EXPECT_EQ(0u, block.fDsrSensitivity);
        EXPECT_EQ(1u, block.fTXContinueOnXoff);
        EXPECT_EQ(0u, block.fErrorChar);
        EXPECT_EQ(0u, block.fNull);
        EXPECT_EQ(0u, block.fAbortOnError);
        EXPECT_EQ(0u, block.fDummy2);
        EXPECT_EQ(0, block.wReserved);
        EXPECT_EQ(0, block.ErrorChar);
        EXPECT_EQ(0, block.EofChar);
        EXPECT_EQ(0, block.EvtChar);
        EXPECT_EQ(0, block.wReserved1);
    }
}

// ---- Device time-outs ----

TEST(LineTimeouts, ReadsReturnAtOnceWritesGetTheirLineTimeAndFiveSeconds)
{
    struct Case {
        DWORD baud, perByte;
    } cases[] = {
        // 12 bits per byte, rounded up to whole milliseconds.
        {300, 40}, {1200, 10}, {9600, 2}, {11999, 2}, {12000, 1}, {115200, 1},
        {0xFFFFFFFFu, 1}, {0, 1}, {110, 110},
    };
    for (const Case &c : cases) {
        COMMTIMEOUTS t;
        std::memset(&t, 0xA5, sizeof t);
        lineTimeouts(&t, c.baud);
        SCOPED_TRACE(testing::Message() << c.baud << " baud");
        EXPECT_EQ(MAXDWORD, t.ReadIntervalTimeout);
        EXPECT_EQ(0u, t.ReadTotalTimeoutMultiplier);
        EXPECT_EQ(0u, t.ReadTotalTimeoutConstant);
        EXPECT_EQ(c.perByte, t.WriteTotalTimeoutMultiplier);
        EXPECT_EQ(5000u, t.WriteTotalTimeoutConstant);
        // Every byte of a block fits in its limit: 10-bit frames at this
        // rate, 4096 bytes.
        if (c.baud >= 110) {
            EXPECT_GT(writeTimeLimit(t, 4096), 4096ull * 12 * 1000 / c.baud);
        }
    }
}

TEST(LineTimeouts, WriteLimitGrowsWithTheBlockAndStaysFinite)
{
    COMMTIMEOUTS t = {MAXDWORD, 0, 0, 2, 5000};
    EXPECT_EQ(5000u, writeTimeLimit(t, 0));
    EXPECT_EQ(5000u + 2 * 2048, writeTimeLimit(t, 2048));
    t.WriteTotalTimeoutMultiplier = 0xFFFFFFFFu;
    EXPECT_EQ(INFINITE - 1, writeTimeLimit(t, 0xFFFFFFFFu));
    COMMTIMEOUTS none = {MAXDWORD, 0, 0, 0, 0};
    EXPECT_EQ(INFINITE, writeTimeLimit(none, 100));
}

} // namespace
