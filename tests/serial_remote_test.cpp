// Serial ports behind a real device server: the harness's ser2net serves a
// virtual line through a raw, a telnet and an RFC 2217 accepter, and the
// test plays the device on the line's other end (COM51, COM52, COM53).
// A window named "socket://", "telnet://" or "rfc2217://" is a serial
// window: byte-exact data both ways (0xFF included), the drain's screen,
// the read loops, the line set from the window on the device's end, purge,
// and the server or the device going away.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

struct Kind {
    const char *scheme;
    const char *accepter; // in the harness's ser2net-ports
    const char *line;     // the harness's line of the device
    int deviceCom;        // the device's end of it
};
const Kind kRaw{"socket", "raw", "rraw", zt::kDeviceServerRawCom};
const Kind kTelnet{"telnet", "telnet", "rtelnet", zt::kDeviceServerTelnetCom};
const Kind kRfc2217{"rfc2217", "rfc2217", "r2217", zt::kDeviceServerRfc2217Com};

int accepterPort(const char *accepter)
{
    return zt::deviceServerPort(accepter);
}

std::string nameFor(const char *scheme, const char *accepter)
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(accepterPort(accepter));
}

std::string nameOf(const Kind &kind)
{
    return nameFor(kind.scheme, kind.accepter);
}

// Every byte value, 0xFF in runs as well, over length bytes.
std::string everyByte(std::size_t length, unsigned seed)
{
    std::string data(length, '\0');
    unsigned value = seed;
    for (std::size_t i = 0; i < length; ++i) {
        value = value * 1103515245u + 12345u;
        data[i] = (i % 509) < 16 ? '\xFF' : static_cast<char>(i % 256 ^ (value >> 24));
    }
    return data;
}

// The device's end as the harness's pseudo-terminal shows it.
std::string deviceTermios(const Kind &kind)
{
    return zt::unixOutput("stty -F '" + zt::harnessDir() + "/lines/" + kind.line + "' -a");
}

// The screen's text without its blanks, so that a line the screen wrapped
// (onto the row after the next) reads on; texts looked for are given
// without blanks too.
std::string screenLines(HWND window)
{
    std::string text = zt::screenText(window);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

bool hasWord(const std::string &text, const std::string &word)
{
    std::size_t at = 0;
    while ((at = text.find(word, at)) != std::string::npos) {
        bool before = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == ';';
        std::size_t end = at + word.size();
        bool after =
            end == text.size() || text[end] == ' ' || text[end] == '\n' || text[end] == ';';
        if (before && after)
            return true;
        at = end;
    }
    return false;
}

// Waits up to ms for condition without running messages: a message would
// run the drain, which takes the data onto the screen.
bool waitUntil(const std::function<bool()> &condition, DWORD ms)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(5);
    }
    return true;
}

// A window, with the harness's device server there; each test opens what
// it needs.
class DeviceServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(accepterPort("raw"), 0) << "the harness lists no ser2net ports";
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window) {
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
    }
    // Names the window and opens it; the posted message lets the open's
    // drain come back.
    int open(const std::string &name)
    {
        EXPECT_EQ(1, ttySetDeviceName(window, name.c_str())) << name;
        zt::postWakeup();
        return ttyOpenConnection(window, 0);
    }
    HWND window = nullptr;
};

// The same for each of the server's three accepters.
class RemotePort : public DeviceServer, public testing::WithParamInterface<Kind> {
protected:
    // Reads with ttyReadCommBlock until length bytes came or the input
    // stayed empty for 5 s.
    std::string readBlocks(std::size_t length)
    {
        std::string got;
        std::string block(16384, '\0');
        DWORD idle = GetTickCount();
        while (got.size() < length && GetTickCount() - idle < 5000) {
            int count = ttyReadCommBlock(window, &block[0], static_cast<DWORD>(block.size()));
            if (count > 0) {
                got.append(block, 0, static_cast<std::size_t>(count));
                idle = GetTickCount();
            } else {
                Sleep(1);
            }
        }
        return got;
    }
};

TEST_P(RemotePort, MegabyteEachWayByteExact)
{
    const Kind &kind = GetParam();
    zt::SerialPeer device(kind.deviceCom);
    ASSERT_TRUE(device.ok());
    ASSERT_EQ(1, open(nameOf(kind)));
    ASSERT_EQ(1, ttyIsConnected(window));
    EXPECT_NE(nullptr, zt::readState(window).commHandle);
    EXPECT_EQ(static_cast<DWORD>(EV_RXCHAR), ttyGetCommEventMask(window, 0));

    const std::size_t kLength = 1 << 20;
    const std::string toHost = everyByte(kLength, 1);
    std::thread writer([&] { EXPECT_TRUE(device.write(toHost)); });
    std::string got = readBlocks(kLength);
    writer.join();
    EXPECT_EQ(got.size(), kLength);
    EXPECT_TRUE(got == toHost) << "the device's data came in changed";

    const std::string toDevice = everyByte(kLength, 2);
    std::string received;
    std::thread reader([&] { received = device.read(kLength, 30000); });
    const DWORD offset = zt::readState(window).writeOverlapped.Offset;
    for (std::size_t at = 0; at < kLength; at += 4096)
        ASSERT_EQ(1, ttyWriteCommBlock(window, toDevice.data() + at, 4096));
    reader.join();
    EXPECT_EQ(received.size(), kLength);
    EXPECT_TRUE(received == toDevice) << "the window's data went out changed";
    EXPECT_EQ(zt::readState(window).writeOverlapped.Offset - offset, kLength);

    EXPECT_EQ(1, ttyWriteCommByte(window, 0xFF));
    EXPECT_EQ("\xFF", device.read(1));
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
}

TEST_P(RemotePort, DrainShowsWhatTheDeviceSends)
{
    const Kind &kind = GetParam();
    zt::SerialPeer device(kind.deviceCom);
    ASSERT_EQ(1, open(nameOf(kind)));
    zt::clearScreen(window);
    ASSERT_TRUE(device.write("remote \xFF\xFFline"));
    EXPECT_TRUE(zt::pumpUntil(
        [&] { return zt::screenRow(window, 0).rfind("remote \xFF\xFFline", 0) == 0; }, 5000))
        << zt::screenRow(window, 0);
    // Typed characters go to the device as on a local line.
    SendMessageA(window, WM_CHAR, 'k', 0);
    EXPECT_EQ("k", device.read(1));
}

TEST_P(RemotePort, ReadLoopsAndQueueCounts)
{
    const Kind &kind = GetParam();
    zt::SerialPeer device(kind.deviceCom);
    ASSERT_EQ(1, open(nameOf(kind)));
    ASSERT_TRUE(device.write("12345\xFF"
                             "7890"));
    char buffer[64] = {};
    EXPECT_EQ(10, ttyReadCommXBytes(window, buffer, 10, 5000));
    EXPECT_EQ(std::string(buffer, 10), "12345\xFF"
                                       "7890");

    ASSERT_TRUE(device.write("abc"));
    EXPECT_TRUE(waitUntil([&] { return ttyComStatInQue(window) == 3; }, 5000));
    EXPECT_EQ(0u, ttyComStatOutQue(window));
    EXPECT_EQ(3, ttyNewReadCommLoop(window, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, 3), "abc");

    ASSERT_TRUE(device.write("gap"));
    EXPECT_EQ(3, ttyReadCommLoop2(window, buffer, sizeof buffer, 5000, 300));
    EXPECT_EQ(std::string(buffer, 3), "gap");

    // Purge empties what the window holds.
    ASSERT_TRUE(device.write("stale"));
    EXPECT_TRUE(waitUntil([&] { return ttyComStatInQue(window) == 5; }, 5000));
    EXPECT_EQ(1, ttyFlushComm(window, 1));
    EXPECT_EQ(0u, ttyComStatInQue(window));
    EXPECT_EQ(1, ttyFlushComm(window, 0));
}

INSTANTIATE_TEST_SUITE_P(EveryAccepter, RemotePort, testing::Values(kRaw, kTelnet, kRfc2217),
                         [](const testing::TestParamInfo<Kind> &info) {
                             return std::string(info.param.accepter);
                         });

// The window's line reaches the device: rate, stop bits and flow control
// as the pseudo-terminal shows them. A pseudo-terminal keeps itself at 8
// data bits without parity whatever it is told (ser2net still answers
// with the framing asked for), so data size and parity are checked only
// as the server's answers, through the setup's result.
TEST_F(DeviceServer, LineSettingsReachTheDevice)
{
    zt::SerialPeer device(kRfc2217.deviceCom);
    struct Case {
        DWORD baud;
        BYTE stopBits;
        BYTE flow;
        const char *speed, *stop, *rtscts, *ixon;
    } cases[] = {
        {19200, TWOSTOPBITS, ZOTTA_FLOW_RTSCTS, "speed 19200 baud", "cstopb", "crtscts", "-ixon"},
        {115200, ONESTOPBIT, ZOTTA_FLOW_XONXOFF, "speed 115200 baud", "-cstopb", "-crtscts",
         "ixon"},
        {2400, ONESTOPBIT, 0, "speed 2400 baud", "-cstopb", "-crtscts", "-ixon"},
    };
    bool opened = false;
    for (const Case &c : cases) {
        ASSERT_EQ(1, ttySetBaudRate(window, c.baud));
        {
            zt::LockedRecord record(window);
            ASSERT_TRUE(record);
            record->stopBits = c.stopBits;
            record->flowControl = c.flow;
        }
        // The first at the open, the others by a setup of the open port.
        if (!opened) {
            ASSERT_EQ(1, open(nameOf(kRfc2217)));
            opened = true;
        } else {
            ASSERT_EQ(1, ttySetupConnection(window));
        }
        std::string termios = deviceTermios(kRfc2217);
        EXPECT_NE(termios.find(c.speed), std::string::npos) << termios;
        EXPECT_TRUE(hasWord(termios, c.stop)) << c.stop << "\n" << termios;
        EXPECT_TRUE(hasWord(termios, c.rtscts)) << c.rtscts << "\n" << termios;
        EXPECT_TRUE(hasWord(termios, c.ixon)) << c.ixon << "\n" << termios;
    }
    {
        zt::LockedRecord record(window);
        record->byteSize = 7;
        record->parity = EVENPARITY;
    }
    EXPECT_EQ(1, ttySetupConnection(window));
    std::string termios = deviceTermios(kRfc2217);
    EXPECT_TRUE(hasWord(termios, "cs8")) << termios;
    EXPECT_TRUE(hasWord(termios, "-parenb")) << termios;
    // The line still carries data after every setup.
    ASSERT_TRUE(device.write("after"));
    char buffer[8] = {};
    EXPECT_EQ(5, ttyReadCommXBytes(window, buffer, 5, 5000));
}

// rfc2217:// in front of a plain telnet accepter: the refusal is said once
// on the screen, and the port works as telnet.
TEST_F(DeviceServer, RefusedComPortOptionWorksAsTelnet)
{
    zt::SerialPeer device(kTelnet.deviceCom);
    const std::string name = nameFor("rfc2217", "telnet");
    ASSERT_EQ(1, open(name));
    EXPECT_EQ(1, ttySetupConnection(window));
    const std::string screen = screenLines(window);
    const std::string said = "theserverrefusedCOM-PORT-OPTION";
    std::size_t first = screen.find(said);
    EXPECT_NE(first, std::string::npos) << screen;
    EXPECT_EQ(screen.find(said, first + 1), std::string::npos) << screen;
    ASSERT_EQ(1, ttyWriteCommBlock(window,
                                   "\xFF\xFF"
                                   "x",
                                   3));
    EXPECT_EQ("\xFF\xFF"
              "x",
              device.read(3));
    ASSERT_TRUE(device.write("y\xFF"));
    char buffer[4] = {};
    EXPECT_EQ(2, ttyReadCommXBytes(window, buffer, 2, 5000));
    EXPECT_EQ(std::string(buffer, 2), "y\xFF");
}

// A device that cannot be opened: ser2net says why and closes; the open
// fails as for a missing local device and the text stays on the screen.
TEST_F(DeviceServer, MissingDeviceShowsTheServersText)
{
    zt::clearScreen(window);
    EXPECT_EQ(-1, open(nameFor("rfc2217", "missing")));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
    EXPECT_NE(screenLines(window).find("Deviceopenfailure"), std::string::npos)
        << screenLines(window);
}

// Nothing listening, and a name that the hosts file does not know: the
// open fails at once with the socket library's error on the screen.
TEST_F(DeviceServer, UnreachableServersFailTheOpen)
{
    struct Case {
        std::string name;
        const char *error;
    } cases[] = {
        {"socket://127.0.0.1:1", "10061"},
        {"telnet://no-such-host.invalid:23", "11001"},
    };
    for (const Case &c : cases) {
        zt::clearScreen(window);
        EXPECT_EQ(-1, open(c.name)) << c.name;
        EXPECT_EQ(0, ttyIsConnected(window));
        EXPECT_NE(screenLines(window).find(c.error), std::string::npos) << c.name << "\n"
                                                                        << screenLines(window);
    }
}

// The server stopped while data flows: the drain shows what came, then the
// device's line, and the window is disconnected as for a lost device.
TEST_F(DeviceServer, ServerStoppedMidStreamEndsTheConnection)
{
    zt::SerialPeer device(kRaw.deviceCom);
    const std::string name = nameOf(kRaw);
    ASSERT_EQ(1, open(name));
    zt::clearScreen(window);
    ASSERT_TRUE(device.write("before"));
    ASSERT_TRUE(
        zt::pumpUntil([&] { return zt::screenRow(window, 0).rfind("before", 0) == 0; }, 5000));
    {
        struct Server {
            Server() { ok = zt::harnessCommandDone(zt::startHarnessCommand("kill-ser2net", "")); }
            ~Server() { zt::harnessCommandDone(zt::startHarnessCommand("start-ser2net", "")); }
            bool ok;
        } stopped;
        ASSERT_TRUE(stopped.ok);
        EXPECT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 0; }, 10000));
        EXPECT_NE(screenLines(window).find(name + "lost"), std::string::npos)
            << screenLines(window);
        EXPECT_EQ(nullptr, zt::readState(window).commHandle);
    }
    // Served again, the same window opens again.
    ASSERT_EQ(1, open(name));
    ASSERT_TRUE(device.write("again"));
    char buffer[8] = {};
    EXPECT_EQ(5, ttyReadCommXBytes(window, buffer, 5, 5000));
}

// The device behind the server goes (its line's relay stopped): ser2net
// closes, and the window ends the connection as for a lost device.
TEST_F(DeviceServer, DeviceEndRemovedEndsTheConnection)
{
    const std::string name = nameOf(kRaw);
    ASSERT_EQ(1, open(name));
    zt::clearScreen(window);
    {
        zt::StoppedRelay removed(kRaw.line);
        ASSERT_TRUE(removed.ok());
        EXPECT_TRUE(zt::pumpUntil([&] { return ttyIsConnected(window) == 0; }, 10000));
        EXPECT_NE(screenLines(window).find(name + "lost"), std::string::npos)
            << zt::screenText(window);
    }
}

HMODULE library()
{
    return GetModuleHandleA("ZOTTA.dll");
}

// A name server that does not answer: the look-up runs as long as the
// stand-in below, far beyond what an open may take.
const DWORD kSlowLookUp = 15000;
hostent *WINAPI slowGethostbyname(const char *)
{
    Sleep(kSlowLookUp);
    WSASetLastError(WSAHOST_NOT_FOUND);
    return nullptr;
}

// The open's time limit holds for the name's look-up too: the open gives
// up with WSAETIMEDOUT long before the look-up would have ended.
TEST_F(DeviceServer, LookUpIsBoundedByTheOpensTime)
{
    zt::ImportPatch<decltype(gethostbyname)> patch(library(), "wsock32.dll", "gethostbyname",
                                                   slowGethostbyname);
    ASSERT_NE(patch.real(), nullptr);
    zt::clearScreen(window);
    const DWORD start = GetTickCount();
    EXPECT_EQ(-1, open("rfc2217://slow-name-server:7000"));
    EXPECT_LT(GetTickCount() - start, kSlowLookUp);
    EXPECT_NE(screenLines(window).find("10060"), std::string::npos) << zt::screenText(window);
}

// A server that stops taking data: a write gives up after the line's write
// time-out, as a serial write does, with what went out counted; a doubled
// IAC cut in half has its second byte sent first by the next write.
std::atomic<int> sendRoom{-1};
decltype(send) *realSend = nullptr;
int WINAPI cloggedSend(SOCKET socket, const char *data, int length, int flags)
{
    int room = sendRoom;
    if (room < 0)
        return realSend(socket, data, length, flags);
    if (room == 0) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    int count = realSend(socket, data, length < room ? length : room, flags);
    if (count > 0)
        sendRoom -= count;
    return count;
}

TEST_F(DeviceServer, WriteNotTakenInTimeCountsWhatWentOut)
{
    zt::SerialPeer device(kTelnet.deviceCom);
    ASSERT_EQ(1, open(nameOf(kTelnet)));
    zt::ImportPatch<decltype(send)> patch(library(), "wsock32.dll", "send", cloggedSend);
    realSend = patch.real();
    ASSERT_NE(realSend, nullptr);
    const DWORD before = zt::readState(window).writeOverlapped.Offset;
    // "a" and the first byte of the doubled 0xFF go out.
    sendRoom = 2;
    EXPECT_EQ(1, ttyWriteCommBlock(window,
                                   "a\xFF"
                                   "bc",
                                   4));
    sendRoom = -1;
    EXPECT_EQ(zt::readState(window).writeOverlapped.Offset - before, 2u);
    EXPECT_EQ(1, ttyIsConnected(window)) << "a write that times out keeps the line";
    EXPECT_EQ(1, ttyWriteCommBlock(window, "z", 1));
    EXPECT_EQ("a\xFFz", device.read(3));
}

// The Connect command names the port in its boxes; Terminal Settings' OK
// sets the open port's line up on the device behind the server.
TEST_F(DeviceServer, ConnectAndTerminalSettingsWorkOnARemotePort)
{
    const std::string missing = nameFor("rfc2217", "missing");
    ASSERT_EQ(1, ttySetDeviceName(window, missing.c_str()));
    EXPECT_EQ("Could not open " + missing + ".", zt::connectBox(window));

    // A rate the server answers with another value: refused, as a device
    // refuses settings, and the box names the port.
    const std::string name = nameOf(kRfc2217);
    zt::SerialPeer device(kRfc2217.deviceCom);
    ASSERT_EQ(1, ttySetDeviceName(window, name.c_str()));
    ASSERT_EQ(1, ttySetBaudRate(window, 0));
    EXPECT_EQ(name + " could not support the specified baud rate.", zt::connectBox(window));
    EXPECT_EQ(0, ttyIsConnected(window));

    ASSERT_EQ(1, ttySetBaudRate(window, 9600));
    EXPECT_EQ("", zt::connectBox(window));
    ASSERT_EQ(1, ttyIsConnected(window));
    dlg::DialogUser user("Terminal Settings", [](HWND dialog) {
        dlg::chooseComboItem(dialog, 545, "19.2k");
        dlg::press(dialog, IDOK);
    });
    SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
    ASSERT_TRUE(user.finish()) << "no Terminal Settings dialog";
    EXPECT_EQ(1, ttyIsConnected(window));
    EXPECT_NE(deviceTermios(kRfc2217).find("speed 19200 baud"), std::string::npos)
        << deviceTermios(kRfc2217);
}

// A COM-PORT-OPTION server of the test's own, to see what the window sends
// where a pseudo-terminal cannot show it (DTR, purge): it agrees to the
// option with its negotiation sent one byte at a time, answers each
// framing command with the value asked (or answers a rate of its own), and
// keeps every byte it receives.
class ScriptedServer {
public:
    explicit ScriptedServer(DWORD answeredRate = 0) : answeredRate_(answeredRate)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(listener_, 1);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        stop_ = true;
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    std::string name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    std::string received()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }
    // Times the subnegotiation "IAC SB 44 body IAC SE" came.
    int count(const std::string &body)
    {
        const std::string whole = "\xFF\xFA\x2C" + body + "\xFF\xF0";
        std::string text = received();
        int n = 0;
        for (std::size_t at = text.find(whole); at != std::string::npos;
             at = text.find(whole, at + 1))
            ++n;
        return n;
    }

private:
    void serve()
    {
        SOCKET peer = accept(listener_, nullptr, nullptr);
        if (peer == INVALID_SOCKET)
            return;
        DWORD wait = 50;
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char *>(&wait), sizeof wait);
        const char agreement[] = "\xFF\xFD\x00\xFF\xFB\x00\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x2C"
                                 "\xFF\xFA\x2C\x6B\x30\xFF\xF0";
        for (std::size_t i = 0; i + 1 < sizeof agreement; ++i) {
            send(peer, agreement + i, 1, 0);
            Sleep(2);
        }
        std::size_t scanned = 0;
        while (!stop_) {
            char chunk[512];
            int count = recv(peer, chunk, sizeof chunk, 0);
            if (count == 0)
                break;
            std::string text;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (count > 0)
                    received_.append(chunk, static_cast<std::size_t>(count));
                text = received_;
            }
            // Every whole framing command is answered once.
            for (std::size_t at; (at = text.find("\xFF\xFA\x2C", scanned)) != std::string::npos;) {
                std::size_t end = text.find("\xFF\xF0", at);
                if (end == std::string::npos)
                    break;
                std::string body = text.substr(at + 3, end - at - 3);
                scanned = end + 2;
                if (body.empty() || body[0] < 1 || body[0] > 4)
                    continue;
                if (body[0] == 1 && answeredRate_) {
                    body = std::string("\x01", 1);
                    for (int shift = 24; shift >= 0; shift -= 8)
                        body += static_cast<char>((answeredRate_ >> shift) & 0xFF);
                }
                body[0] = static_cast<char>(body[0] + 100);
                std::string answer = "\xFF\xFA\x2C" + body + "\xFF\xF0";
                send(peer, answer.data(), static_cast<int>(answer.size()), 0);
            }
        }
        closesocket(peer);
    }

    DWORD answeredRate_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

const std::string kDtrOn("\x05\x08", 2);
const std::string kDtrOff("\x05\x09", 2);

TEST_F(DeviceServer, DtrAndPurgeReachTheServer)
{
    ScriptedServer server;
    ASSERT_EQ(1, open(server.name()));
    ASSERT_EQ(1, ttySetupConnection(window));
    // Nothing of the server's negotiation, cut into single bytes, and of
    // its answers and notices is taken for data.
    EXPECT_EQ(0u, ttyComStatInQue(window));
    EXPECT_EQ(1, ttyFlushComm(window, 1));
    EXPECT_EQ(1, ttyFlushComm(window, 0));
    EXPECT_EQ(1, ttyCloseConnection(window));
    EXPECT_TRUE(waitUntil([&] { return server.count(kDtrOff) == 1; }, 5000));
    EXPECT_EQ(server.count(kDtrOn), 2) << "DTR is raised at the open and at every setup";
    EXPECT_EQ(server.count(std::string("\x0C\x01", 2)), 1) << "the receive side purged";
    EXPECT_EQ(server.count(std::string("\x0C\x02", 2)), 1) << "the transmit side purged";
    EXPECT_EQ(server.count(std::string("\x01\x00\x00\x25\x80", 5)), 2) << "9600 baud asked";
}

TEST_F(DeviceServer, ServerAnsweringAnotherRateRefusesTheSettings)
{
    ScriptedServer server(4800);
    EXPECT_EQ(-2, open(server.name()));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
}

// A notice of received data runs the drain, which gives the thread back
// once the port is empty, without waiting for another message to come.
TEST_F(DeviceServer, NoticeDrainsAndGivesTheThreadBack)
{
    const UINT kNotice = WM_USER + 2;
    zt::SerialPeer device(kRaw.deviceCom);
    ASSERT_EQ(1, open(nameOf(kRaw)));
    zt::clearScreen(window);
    ASSERT_TRUE(device.write("notice"));
    MSG message;
    ASSERT_TRUE(waitUntil(
        [&] { return PeekMessageA(&message, window, kNotice, kNotice, PM_NOREMOVE) != FALSE; },
        5000));
    // Without the keyboard focus the window has no caret, whose blinking
    // would bring messages; every other message goes first, so that the
    // notice is the only one.
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    while (PeekMessageA(&message, nullptr, 0, kNotice - 1, PM_REMOVE) ||
           PeekMessageA(&message, nullptr, kNotice + 1, 0xFFFFFFFF, PM_REMOVE))
        DispatchMessageA(&message);
    ASSERT_TRUE(PeekMessageA(&message, window, kNotice, kNotice, PM_REMOVE));

    std::atomic<bool> done{false}, rescued{false};
    const DWORD thread = GetCurrentThreadId();
    std::thread watchdog([&] {
        if (!waitUntil([&] { return done.load(); }, 10000)) {
            rescued = true;
            PostThreadMessageA(thread, WM_NULL, 0, 0);
        }
    });
    DispatchMessageA(&message);
    done = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "the drain held the thread until another message came";
    EXPECT_EQ(zt::screenRow(window, 0).rfind("notice", 0), 0u) << zt::screenRow(window, 0);
}

} // namespace
