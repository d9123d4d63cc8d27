// The sample host's command line: every accepted form, and a clear message
// naming the argument for every refused one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zottaterm_options.h"
#include "zottaterm_state.h"

namespace {

struct Parsed {
    int result;
    ZtOptions options;
    std::string error;
};

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "zottaterm");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(&arg[0]);
    }
    Parsed parsed{};
    char error[200] = "untouched";
    parsed.result = ztParseOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options,
        error, sizeof error);
    parsed.error = error;
    return parsed;
}

TEST(ZottatermOptions, DefaultsOpenAnUnconnectedSerialTerminal)
{
    Parsed p = parse({});
    ASSERT_EQ(p.result, ZT_PARSE_OK);
    EXPECT_EQ(p.options.openKind, ZT_OPEN_NONE);
    EXPECT_EQ(p.options.comPort, 1);
    EXPECT_EQ(p.options.baudRate, 9600u);
    EXPECT_EQ(p.options.pollMs, 100u);
    EXPECT_EQ(p.options.topLevel, 0);
    EXPECT_EQ(p.options.teletype, 0);
    EXPECT_EQ(p.options.hasGeometry, 0);
    EXPECT_EQ(p.error, "");
}

TEST(ZottatermOptions, AcceptedForms)
{
    Parsed serial = parse({"--com", "7", "--baud", "115200", "--window", "--teletype", "--type",
                           "hi there"});
    ASSERT_EQ(serial.result, ZT_PARSE_OK) << serial.error;
    EXPECT_EQ(serial.options.teletype, 1);
    EXPECT_EQ(serial.options.openKind, ZT_OPEN_SERIAL);
    EXPECT_EQ(serial.options.comPort, 7);
    EXPECT_EQ(serial.options.baudRate, 115200u);
    EXPECT_EQ(serial.options.topLevel, 1);
    EXPECT_STREQ(serial.options.typeText, "hi there");

    Parsed client = parse({"--connect", "127.0.0.1:5023", "--poll", "20"});
    ASSERT_EQ(client.result, ZT_PARSE_OK) << client.error;
    EXPECT_EQ(client.options.openKind, ZT_OPEN_CONNECT);
    EXPECT_STREQ(client.options.host, "127.0.0.1");
    EXPECT_EQ(client.options.tcpPort, 5023);
    EXPECT_EQ(client.options.pollMs, 20u);

    // The last colon splits, so the host part may hold one itself.
    Parsed longest = parse({"--connect", std::string(39, 'h') + ":65535"});
    ASSERT_EQ(longest.result, ZT_PARSE_OK) << longest.error;
    EXPECT_EQ(std::string(longest.options.host), std::string(39, 'h'));
    EXPECT_EQ(longest.options.tcpPort, 65535);

    Parsed server = parse({"--listen", "1", "--geometry", "480x400+10+20"});
    ASSERT_EQ(server.result, ZT_PARSE_OK) << server.error;
    EXPECT_EQ(server.options.openKind, ZT_OPEN_LISTEN);
    EXPECT_EQ(server.options.tcpPort, 1);
    EXPECT_EQ(server.options.hasGeometry, 1);
    EXPECT_EQ(server.options.width, 480);
    EXPECT_EQ(server.options.height, 400);
    EXPECT_EQ(server.options.x, 10);
    EXPECT_EQ(server.options.y, 20);

    // A port by its name, whatever its number or kind (every name the port
    // list gives); the longest names taken.
    const std::string longestName = "\\\\.\\" + std::string(59, 'x');
    for (const std::string &name :
         {std::string("COM7"), std::string("com256"), std::string("COM0"), std::string("COM300"),
          std::string("CNCA0"), std::string("\\\\.\\COM17"), longestName, std::string(63, 'x'),
          std::string("rfc2217://127.0.0.1:7000"), std::string("telnet://ts-1.lab:23"),
          std::string("socket://localhost:65535")}) {
        Parsed named = parse({"--port", name, "--baud", "19200"});
        ASSERT_EQ(named.result, ZT_PARSE_OK) << named.error;
        EXPECT_EQ(named.options.openKind, ZT_OPEN_SERIAL);
        EXPECT_EQ(std::string(named.options.device), name);
        EXPECT_EQ(named.options.baudRate, 19200u);
    }
    EXPECT_STREQ(serial.options.device, "") << "--com names no device";

    Parsed onOne = parse({"--listen", "127.0.0.1:5023"});
    ASSERT_EQ(onOne.result, ZT_PARSE_OK) << onOne.error;
    EXPECT_EQ(onOne.options.openKind, ZT_OPEN_LISTEN);
    EXPECT_STREQ(onOne.options.listenAddress, "127.0.0.1");
    EXPECT_EQ(onOne.options.tcpPort, 5023);
    Parsed widest = parse({"--listen", "255.255.255.255:65535"});
    ASSERT_EQ(widest.result, ZT_PARSE_OK) << widest.error;
    EXPECT_STREQ(widest.options.listenAddress, "255.255.255.255");
    EXPECT_STREQ(server.options.listenAddress, "") << "a port alone: every interface";

    Parsed sizeOnly = parse({"--geometry", "300x200"});
    ASSERT_EQ(sizeOnly.result, ZT_PARSE_OK);
    EXPECT_EQ(sizeOnly.options.x, 0);

    EXPECT_EQ(parse({"--com", "2", "--help"}).result, ZT_PARSE_HELP);
}

TEST(ZottatermOptions, RefusedFormsSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        const char *error;
    };
    const Case cases[] = {
        {{"--com"}, "--com needs a value"},
        {{"--com", "0"}, "--com: '0' is not a port number from 1 to 255"},
        {{"--com", "256"}, "--com: '256' is not a port number from 1 to 255"},
        {{"--com", "2x"}, "--com: '2x' is not a port number from 1 to 255"},
        {{"--com", "-1"}, "--com: '-1' is not a port number from 1 to 255"},
        {{"--com", "1", "--baud", "fast"}, "--baud: 'fast' is not a line speed from 50 to 4000000"},
        {{"--com", "1", "--baud", "0"}, "--baud: '0' is not a line speed from 50 to 4000000"},
        {{"--com", "1", "--baud", "99999999999"},
            "--baud: '99999999999' is not a line speed from 50 to 4000000"},
        {{"--baud", "9600"}, "--baud only goes with --com or --port"},
        {{"--connect", "h:1", "--baud", "9600"}, "--baud only goes with --com or --port"},
        {{"--port"}, "--port needs a value"},
        {{"--connect", "localhost"},
            "--connect: 'localhost' is not HOST:PORT (host up to 39 characters, port 1-65535)"},
        {{"--connect", ":23"},
            "--connect: ':23' is not HOST:PORT (host up to 39 characters, port 1-65535)"},
        {{"--connect", "host:0"},
            "--connect: 'host:0' is not HOST:PORT (host up to 39 characters, port 1-65535)"},
        {{"--connect", "host:65536"},
            "--connect: 'host:65536' is not HOST:PORT (host up to 39 characters, port 1-65535)"},
        {{"--connect", std::string(40, 'h') + ":23"},
            "--connect: 'hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh:23' is not HOST:PORT "
            "(host up to 39 characters, port 1-65535)"},
        {{"--com", "1", "--listen", "23"},
            "--listen: give only one of --com, --port, --connect and --listen"},
        {{"--connect", "a:1", "--com", "1"},
            "--com: give only one of --com, --port, --connect and --listen"},
        {{"--com", "1", "--port", "COM7"},
            "--port: give only one of --com, --port, --connect and --listen"},
        {{"--type", "hello"}, "--type needs a connection: give --com, --port, --connect or --listen"},
        {{"--com", "1", "--type", std::string(201, 'x')},
            "--type: the text is longer than 200 characters"},
        {{"--poll", "5"}, "--poll: '5' is not a period from 10 to 10000 ms"},
        {{"--geometry", "640x480junk"},
            "--geometry: '640x480junk' is not WxH or WxH+X+Y (100-8192 pixels)"},
        {{"--geometry", "50x50"}, "--geometry: '50x50' is not WxH or WxH+X+Y (100-8192 pixels)"},
        {{"--geometry", "640x480+1"},
            "--geometry: '640x480+1' is not WxH or WxH+X+Y (100-8192 pixels)"},
        {{"--geometry", "640x480+-1+0"},
            "--geometry: '640x480+-1+0' is not WxH or WxH+X+Y (100-8192 pixels)"},
        {{"--serial"}, "unknown argument '--serial'"},
        {{"COM1"}, "unknown argument 'COM1'"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, ZT_PARSE_ERROR) << c.error;
        EXPECT_EQ(p.error, c.error);
    }

    // The names a TTY window does not take, and listen places that are
    // not [ADDRESS:]PORT.
    const std::string longName = "\\\\.\\" + std::string(60, 'x');
    for (const std::string &name :
         {std::string("\\\\.\\"), std::string("C:\\COM1"), std::string("COM1\\x"),
          std::string("\\\\.\\a\\b"), std::string("\\\\.\\a b"), std::string("COM 1"),
          std::string("//./COM1"), std::string(""), longName, std::string(64, 'x'),
          std::string("rfc2217://host"), std::string("rfc2217://:1"),
          std::string("telnet://host:0"), std::string("socket://host:65536"),
          std::string("socket://host:07"), std::string("telnet://a b:23"),
          std::string("ssh://host:22")}) {
        Parsed p = parse({"--port", name});
        EXPECT_EQ(p.result, ZT_PARSE_ERROR) << name;
        EXPECT_EQ(p.error, "--port: '" + name + "' is not a serial port name (a device such as "
                           "CNCA0, or rfc2217://, telnet:// or socket://HOST:PORT; up to 63 "
                           "characters)");
    }
    for (const char *place : {"http", "0", "65536", "127.0.0.1:", ":23", "127.0.0:23",
                              "127.0.0.256:23", "127.0.0.1.1:23", "localhost:23", "1..2.3:4",
                              "0127.0.0.1:23", "127.0.0.1:23:"}) {
        Parsed p = parse({"--listen", place});
        EXPECT_EQ(p.result, ZT_PARSE_ERROR) << place;
        EXPECT_EQ(p.error, std::string("--listen: '") + place +
                               "' is not [ADDRESS:]PORT (an IPv4 address, a TCP port from 1 to "
                               "65535)");
    }
}

TEST(ZottatermOptions, ErrorBufferHoldsTheWholeMessage)
{
    // The message quotes the argument in full, however long it is.
    std::string arg = "--" + std::string(600, 'x');
    std::vector<char *> argv = {const_cast<char *>("zottaterm"), &arg[0]};
    std::vector<char> error(ztErrorSize(2, argv.data()), '?');
    ZtOptions options;
    ASSERT_EQ(ztParseOptions(2, argv.data(), &options, error.data(), error.size()), ZT_PARSE_ERROR);
    EXPECT_EQ(std::string(error.data()), "unknown argument '" + arg + "'");
}

// The words the Wine sessions do not reach: the TELNET device, a peer whose
// address is not known, the received tail cut to the room given; and what
// a connection or listening socket says when the settings for the next one
// differ from it.
TEST(ZottatermState, DescribesTheRarerStates)
{
    struct Case {
        ZtView view;
        size_t tail;
        const char *state;
        const char *detail;
    };
    const Case cases[] = {
        {{0, 0, ZT_PHASE_CONNECTED, 7, 115200, "", 0, "", "", 0, "", 7, "", 0, nullptr, nullptr, nullptr, nullptr}, 40,
            "TELNET (port 7) at 115200 baud: connected", "Data shows in the window"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_CONNECTED, 1, 9600, "vm", 23, "", "", 0, "", 1, "vm", 23, nullptr, nullptr, nullptr, nullptr}, 40,
            "Peer connected on port 23", "Nothing received yet"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_LISTENING, 1, 9600, "vm", 23, "", "", 0, "", 1, "vm", 23, nullptr, nullptr, nullptr, nullptr}, 40,
            "Listening on port 23", "Waiting for a peer"},
        {{1, ZT_ROLE_CLIENT, ZT_PHASE_CONNECTED, 1, 9600, "h", 23, "", "", 12, "hello world!", 1,
             "h", 23, nullptr, nullptr, nullptr, nullptr}, 5,
            "Connected to h:23", "12 bytes in, last \"orld!\""},
        {{1, ZT_ROLE_CLIENT, ZT_PHASE_CONNECTED, 1, 9600, "h", 23, "", "", 12, "hello world!", 1,
             "h", 23, nullptr, nullptr, nullptr, nullptr}, 0,
            "Connected to h:23", "12 bytes in"},
        // The title keeps the connection as made; the next one is named.
        {{1, ZT_ROLE_CLIENT, ZT_PHASE_CONNECTED, 1, 9600, "h", 23, "", "", 0, "", 1, "other", 23, nullptr, nullptr, nullptr, nullptr},
            40, "Connected to h:23", "Nothing received yet; next: other:23"},
        {{1, ZT_ROLE_CLIENT, ZT_PHASE_CONNECTED, 1, 9600, "h", 23, "", "", 0, "", 1, "h", 4242, nullptr, nullptr, nullptr, nullptr},
            40, "Connected to h:23", "Nothing received yet; next: h:4242"},
        // A server's host setting is the machine's own name: only the port counts.
        {{1, ZT_ROLE_SERVER, ZT_PHASE_CONNECTED, 1, 9600, "vm", 23, "1.2.3.4:5", "", 0, "", 1,
             "me", 4242, nullptr, nullptr, nullptr, nullptr}, 40, "Peer 1.2.3.4:5 on port 23", "Nothing received yet; next: port 4242"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_LISTENING, 1, 9600, "vm", 23, "", "", 0, "", 1, "me", 23, nullptr, nullptr, nullptr, nullptr},
            40, "Listening on port 23", "Waiting for a peer"},
        {{0, 0, ZT_PHASE_CONNECTED, 2, 9600, "", 0, "", "", 0, "", 3, "", 0, nullptr, nullptr, nullptr, nullptr}, 40,
            "COM2 at 9600 baud: connected", "Data shows in the window; next: COM3"},
        // Idle, the settings are the words themselves.
        {{1, ZT_ROLE_CLIENT, ZT_PHASE_IDLE, 1, 9600, "h", 23, "", "", 0, "", 1, "other", 4242, nullptr, nullptr, nullptr, nullptr},
            40, "Not connected (h:23)", ""},
        // A serial device by its name; the next open's name when it differs.
        {{0, 0, ZT_PHASE_CONNECTED, 1, 9600, "", 0, "", "", 0, "", 1, "", 0, "\\\\.\\COM17",
             "\\\\.\\COM17", nullptr, nullptr}, 40, "\\\\.\\COM17 at 9600 baud: connected",
            "Data shows in the window"},
        {{0, 0, ZT_PHASE_CONNECTED, 1, 9600, "", 0, "", "", 0, "", 1, "", 0, "COM17", "COM7",
             nullptr, nullptr}, 40, "COM17 at 9600 baud: connected", "Data shows in the window; next: COM7"},
        {{0, 0, ZT_PHASE_IDLE, 1, 9600, "", 0, "", "", 0, "", 1, "", 0, "COM200", "COM200",
             nullptr, nullptr}, 40, "COM200 at 9600 baud: not connected", ""},
        // A server on one address names it; on every interface, the port alone.
        {{1, ZT_ROLE_SERVER, ZT_PHASE_LISTENING, 1, 9600, "vm", 23, "", "", 0, "", 1, "vm", 23,
             nullptr, nullptr, "127.0.0.1", nullptr}, 40, "Listening on 127.0.0.1:23", "Waiting for a peer"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_LISTENING, 1, 9600, "vm", 23, "", "", 0, "", 1, "vm", 23,
             nullptr, nullptr, "0.0.0.0", nullptr}, 40, "Listening on port 23", "Waiting for a peer"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_CONNECTED, 1, 9600, "vm", 23, "127.0.0.1:9", "", 0, "", 1,
             "vm", 23, nullptr, nullptr, "127.0.0.1", nullptr}, 40, "Peer 127.0.0.1:9 on 127.0.0.1:23",
            "Nothing received yet"},
        {{1, ZT_ROLE_SERVER, ZT_PHASE_LISTEN_FAILED, 1, 9600, "vm", 23, "", "", 0, "", 1, "vm", 23,
             nullptr, nullptr, "10.9.8.7", nullptr}, 40, "Not listening (10.9.8.7:23)",
            "The port is in use or the address not local"},
        // A terminal that logs says so first.
        {{0, 0, ZT_PHASE_CONNECTED, 2, 9600, "", 0, "", "", 0, "", 2, "", 0, nullptr, nullptr,
             nullptr, "boot.log"}, 40, "COM2 at 9600 baud: connected",
            "Logging to boot.log; Data shows in the window"},
        {{0, 0, ZT_PHASE_IDLE, 2, 9600, "", 0, "", "", 0, "", 2, "", 0, nullptr, nullptr,
             nullptr, "boot.log"}, 40, "COM2 at 9600 baud: not connected", "Logging to boot.log"},
    };
    for (const Case &c : cases) {
        char state[96], detail[128];
        ztDescribeState(&c.view, state, sizeof state);
        ztDescribeDetail(&c.view, c.tail, detail, sizeof detail);
        EXPECT_STREQ(state, c.state);
        EXPECT_STREQ(detail, c.detail);
    }

    ZtCommands none;
    ztAvailableCommands(nullptr, &none);
    EXPECT_EQ(none.settings + none.connect + none.disconnect + none.listen + none.gatewaySerial +
                  none.gatewayInternet + none.close,
              0)
        << "without a terminal every command is greyed";
}

// A piece of long text is a second of line time: the rate over the bits of
// one frame, start and stop bits included.
TEST(ZottatermState, LinePieceIsASecondOfLineTime)
{
    struct Case {
        unsigned long baud;
        unsigned byteSize, parity, stopBits;
        unsigned long bytes;
    } cases[] = {
        {9600, 8, 0, 0, 960},        // 10 bits
        {115200, 8, 0, 0, 11520},
        {300, 7, 2, 0, 30},          // even parity: 10 bits
        {110, 8, 0, 2, 10},          // two stop bits: 11 bits
        {9600, 5, 0, 1, 1280},       // one and a half stop bits: 7.5 bits
        {50, 8, 3, 2, 4},            // mark parity, two stop bits: 12 bits
        {4000000, 8, 0, 0, 400000},
        {4294967295ul, 8, 0, 0, 429496729},
        {9600, 8, 0, 7, 872},        // an unknown stop-bit code counts as two
        {5, 8, 0, 0, 1},             // less than a byte a second: one byte
        {0, 8, 0, 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.bytes, ztLineBytesPerSecond(c.baud, c.byteSize, c.parity, c.stopBits))
            << c.baud << " baud, " << c.byteSize << " bits, parity " << c.parity << ", stop "
            << c.stopBits;
    }
}

} // namespace
