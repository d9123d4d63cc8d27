// The byte streams of a device server's port: telnet negotiation and its
// answers, IAC doubling both ways, commands and subnegotiations consumed
// whatever their split between reads, and COM-PORT-OPTION's commands and
// the server's answers and notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/telnet_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace telnet;

Bytes bytes(std::initializer_list<int> list)
{
    Bytes out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

struct Decoded {
    Bytes data;
    Bytes reply;
};

// Feeds stream in pieces of at most piece bytes (0: at once).
Decoded decode(TelnetCodec *codec, const Bytes &stream, std::size_t piece = 0)
{
    Decoded out;
    std::size_t at = 0;
    do {
        std::size_t length = stream.size() - at;
        if (piece > 0 && length > piece)
            length = piece;
        // Exactly the room the interface promises is enough.
        Bytes data(length), reply(kReplyGrowth * length);
        std::size_t replyLength = 0;
        std::size_t shown =
            codecDecode(codec, stream.data() + at, length, data.data(), reply.data(), &replyLength);
        EXPECT_LE(shown, length);
        EXPECT_LE(replyLength, kReplyGrowth * length);
        out.data.insert(out.data.end(), data.begin(), data.begin() + static_cast<long>(shown));
        out.reply.insert(out.reply.end(), reply.begin(),
                         reply.begin() + static_cast<long>(replyLength));
        at += length;
    } while (at < stream.size());
    return out;
}

TelnetCodec started(RemoteKind kind)
{
    TelnetCodec codec;
    codecStart(&codec, kind);
    Bytes offers(kOffersMax);
    codecOffers(&codec, offers.data());
    return codec;
}

TEST(TelnetCodec, OffersAskForBinaryAndSgaBothWaysAndComPortForRfc2217)
{
    struct Case {
        RemoteKind kind;
        Bytes offers;
    } cases[] = {
        {RemoteKind::raw, {}},
        {RemoteKind::telnet, bytes({kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3})},
        {RemoteKind::comPort,
         bytes({kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac, kWill, 44})},
    };
    for (const Case &c : cases) {
        TelnetCodec codec;
        codecStart(&codec, c.kind);
        Bytes out(kOffersMax);
        out.resize(codecOffers(&codec, out.data()));
        EXPECT_EQ(out, c.offers) << static_cast<int>(c.kind);
        EXPECT_EQ(codecNegotiating(&codec), c.kind != RemoteKind::raw);
    }
}

// What a server says after our offers, and what we answer: agreement to
// what we asked is not answered again, everything else is refused, and a
// withdrawal of what was on is acknowledged.
TEST(TelnetCodec, NegotiationAnswers)
{
    struct Case {
        const char *what;
        RemoteKind kind;
        Bytes server;
        Bytes reply;
    } cases[] = {
        {"agreement to our requests",
         RemoteKind::telnet,
         bytes({kIac, kDo, 0, kIac, kWill, 0, kIac, kDo, 3, kIac, kWill, 3}),
         {}},
        {"ECHO offered, refused", RemoteKind::telnet, bytes({kIac, kWill, 1}),
         bytes({kIac, kDont, 1})},
        {"terminal type asked, refused", RemoteKind::telnet, bytes({kIac, kDo, 24}),
         bytes({kIac, kWont, 24})},
        {"withdrawal of nothing", RemoteKind::telnet, bytes({kIac, kWont, 1, kIac, kDont, 24}), {}},
        {"binary agreed then withdrawn", RemoteKind::telnet,
         bytes({kIac, kWill, 0, kIac, kWont, 0}), bytes({kIac, kDont, 0})},
        {"our binary agreed then refused", RemoteKind::telnet,
         bytes({kIac, kDo, 0, kIac, kDont, 0}), bytes({kIac, kWont, 0})},
        {"COM-PORT-OPTION from a telnet port, refused", RemoteKind::telnet, bytes({kIac, kDo, 44}),
         bytes({kIac, kWont, 44})},
        {"the server's own COM-PORT-OPTION, refused", RemoteKind::comPort, bytes({kIac, kWill, 44}),
         bytes({kIac, kDont, 44})},
        {"COM-PORT-OPTION agreed", RemoteKind::comPort, bytes({kIac, kDo, 44}), {}},
        {"a repeated agreement",
         RemoteKind::comPort,
         bytes({kIac, kDo, 44, kIac, kDo, 44, kIac, kWill, 3, kIac, kWill, 3}),
         {}},
    };
    for (const Case &c : cases) {
        TelnetCodec codec = started(c.kind);
        Decoded out = decode(&codec, c.server);
        EXPECT_TRUE(out.data.empty()) << c.what;
        EXPECT_EQ(out.reply, c.reply) << c.what;
    }
}

TEST(TelnetCodec, ComPortAgreedOrRefused)
{
    TelnetCodec codec = started(RemoteKind::comPort);
    EXPECT_FALSE(codecComPortOn(&codec));
    EXPECT_FALSE(codecComPortRefused(&codec));
    decode(&codec, bytes({kIac, kDo, 44}));
    EXPECT_TRUE(codecComPortOn(&codec));

    TelnetCodec refusing = started(RemoteKind::comPort);
    decode(&refusing,
           bytes({kIac, kDont, 44, kIac, kDo, 0, kIac, kWill, 0, kIac, kDo, 3, kIac, kWill, 3}));
    EXPECT_TRUE(codecComPortRefused(&refusing));
    EXPECT_FALSE(codecComPortOn(&refusing));
    EXPECT_FALSE(codecNegotiating(&refusing));
}

// Data among commands: IAC IAC is one 0xFF, commands and subnegotiations
// never show, whatever the cut between reads.
TEST(TelnetCodec, DataAmongCommandsAtEveryCut)
{
    struct Case {
        const char *what;
        RemoteKind kind;
        Bytes stream;
        Bytes data;
    } cases[] = {
        {"doubled IAC", RemoteKind::telnet, bytes({'a', kIac, kIac, 'b', kIac, kIac}),
         bytes({'a', 0xFF, 'b', 0xFF})},
        {"negotiation amid data", RemoteKind::telnet,
         bytes({'x', kIac, kWill, 1, 'y', kIac, kDo, 24, 'z'}), bytes({'x', 'y', 'z'})},
        {"NOP, GA, AYT and a stray SE", RemoteKind::telnet,
         bytes({kIac, 241, 'a', kIac, 249, kIac, 246, 'b', kIac, kSe}), bytes({'a', 'b'})},
        {"a subnegotiation holding IAC IAC", RemoteKind::comPort,
         bytes({'1', kIac, kSb, 44, 101, 0, 0, kIac, kIac, 0, kIac, kSe, '2'}), bytes({'1', '2'})},
        {"an unknown option's long subnegotiation", RemoteKind::telnet,
         bytes({'<', kIac, kSb, 24, 0, 'v', 't', '1', '0', '0', ' ', 'l', 'o', 'n', 'g', kIac, kSe,
                '>'}),
         bytes({'<', '>'})},
        {"a subnegotiation ended by another command", RemoteKind::telnet,
         bytes({kIac, kSb, 24, 1, kIac, kIac, 2, kIac, kWill, 1, 'k'}), bytes({'k'})},
        {"raw keeps everything", RemoteKind::raw, bytes({kIac, kWill, 1, kIac, kIac}),
         bytes({kIac, kWill, 1, kIac, kIac})},
    };
    for (const Case &c : cases) {
        TelnetCodec whole = started(c.kind);
        Decoded reference = decode(&whole, c.stream);
        EXPECT_EQ(reference.data, c.data) << c.what;
        for (std::size_t piece = 1; piece < c.stream.size(); ++piece) {
            TelnetCodec codec = started(c.kind);
            Decoded out = decode(&codec, c.stream, piece);
            EXPECT_EQ(out.data, c.data) << c.what << " in pieces of " << piece;
            EXPECT_EQ(out.reply, reference.reply) << c.what << " in pieces of " << piece;
        }
    }
}

// A negotiation as a device server sends it, cut at every byte into two
// reads: the same answers and data as in one read, and the same state.
TEST(TelnetCodec, NegotiationCutAtEveryByte)
{
    const Bytes stream =
        bytes({kIac,  kWill, 3,    kIac, kDo, 3,   kIac, kWill, 1,   kIac, kDo, 0,    kIac,
               kWill, 0,     kIac, kDo,  44,  'o', 'k',  kIac,  kSb, 44,   107, 0x30, kIac,
               kSe,   kIac,  kSb,  44,   101, 0,   1,    0xC2,  0,   kIac, kSe, kIac, kIac});
    TelnetCodec whole = started(RemoteKind::comPort);
    Decoded reference = decode(&whole, stream);
    EXPECT_EQ(reference.data, bytes({'o', 'k', 0xFF}));
    EXPECT_EQ(reference.reply, bytes({kIac, kDont, 1}));
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        TelnetCodec codec = started(RemoteKind::comPort);
        Bytes first(stream.begin(), stream.begin() + static_cast<long>(cut));
        Bytes second(stream.begin() + static_cast<long>(cut), stream.end());
        Decoded a = decode(&codec, first);
        Decoded b = decode(&codec, second);
        a.data.insert(a.data.end(), b.data.begin(), b.data.end());
        a.reply.insert(a.reply.end(), b.reply.begin(), b.reply.end());
        EXPECT_EQ(a.data, reference.data) << "cut at " << cut;
        EXPECT_EQ(a.reply, reference.reply) << "cut at " << cut;
        EXPECT_TRUE(codecComPortOn(&codec)) << "cut at " << cut;
        EXPECT_EQ(codec.answeredBaudRate, 115200u) << "cut at " << cut;
        EXPECT_EQ(codec.modemState, 0x30) << "cut at " << cut;
    }
}

TEST(TelnetCodec, EncodeDoublesIacInTelnetKindsOnly)
{
    const Bytes data = bytes({'a', 0xFF, 'b', 0xFF, 0xFF});
    struct Case {
        RemoteKind kind;
        std::size_t room;
        Bytes out;
        std::size_t taken;
    } cases[] = {
        {RemoteKind::raw, 16, data, 5},
        {RemoteKind::telnet, 16, bytes({'a', 0xFF, 0xFF, 'b', 0xFF, 0xFF, 0xFF, 0xFF}), 5},
        {RemoteKind::comPort, 16, bytes({'a', 0xFF, 0xFF, 'b', 0xFF, 0xFF, 0xFF, 0xFF}), 5},
        // A doubled byte is never split across two sends.
        {RemoteKind::telnet, 2, bytes({'a'}), 1},
        {RemoteKind::telnet, 3, bytes({'a', 0xFF, 0xFF}), 2},
        {RemoteKind::raw, 2, bytes({'a', 0xFF}), 2},
    };
    for (const Case &c : cases) {
        TelnetCodec codec;
        codecStart(&codec, c.kind);
        Bytes out(c.room);
        std::size_t taken = 0;
        out.resize(codecEncode(&codec, data.data(), data.size(), out.data(), c.room, &taken));
        EXPECT_EQ(out, c.out) << static_cast<int>(c.kind) << " room " << c.room;
        EXPECT_EQ(taken, c.taken) << static_cast<int>(c.kind) << " room " << c.room;
    }
}

Bytes command(int code, std::initializer_list<int> value)
{
    Bytes out = bytes({kIac, kSb, 44, code});
    for (int b : value) {
        out.push_back(static_cast<std::uint8_t>(b));
        if (b == 0xFF)
            out.push_back(0xFF);
    }
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(TelnetCodec, LineCommands)
{
    struct Case {
        const char *what;
        RemoteLine line;
        Bytes commands;
        unsigned controls;
    } cases[] = {
        {"9600 8N1, no flow, DTR on",
         {9600, 8, 0, 0, false, false, false, true},
         concat({command(1, {0, 0, 0x25, 0x80}), command(2, {8}), command(3, {1}), command(4, {1}),
                 command(5, {1}), command(5, {8})}),
         2},
        {"115200 7E2, RTS/CTS",
         {115200, 7, 2, 2, false, true, false, true},
         concat({command(1, {0, 1, 0xC2, 0}), command(2, {7}), command(3, {3}), command(4, {2}),
                 command(5, {3}), command(5, {8})}),
         2},
        {"odd, 1.5 stop bits, DTR/DSR, DTR off",
         {1200, 5, 1, 1, true, false, false, false},
         concat({command(1, {0, 0, 4, 0xB0}), command(2, {5}), command(3, {2}), command(4, {3}),
                 command(5, {19}), command(5, {18}), command(5, {9})}),
         3},
        {"mark, XON/XOFF",
         {300, 8, 3, 0, false, false, true, true},
         concat({command(1, {0, 0, 1, 0x2C}), command(2, {8}), command(3, {4}), command(4, {1}),
                 command(5, {2}), command(5, {8})}),
         2},
        {"a rate with 0xFF bytes, space, every flow bit",
         {0xFF00FFu, 8, 4, 0, true, true, true, true},
         concat({command(1, {0, 0xFF, 0, 0xFF}), command(2, {8}), command(3, {5}), command(4, {1}),
                 command(5, {3}), command(5, {8})}),
         2},
    };
    for (const Case &c : cases) {
        Bytes out(kLineCommandsMax);
        unsigned controls = 0;
        out.resize(codecLineCommands(c.line, out.data(), &controls));
        EXPECT_EQ(out, c.commands) << c.what;
        EXPECT_EQ(controls, c.controls) << c.what;
    }
    Bytes purge(8);
    purge.resize(codecPurgeCommand(kPurgeReceive, purge.data()));
    EXPECT_EQ(purge, command(12, {1}));
    Bytes control(8);
    control.resize(codecControlCommand(kControlDtrOff, control.data()));
    EXPECT_EQ(control, command(5, {9}));
}

TEST(TelnetCodec, ServerAnswersAndNotices)
{
    TelnetCodec codec = started(RemoteKind::comPort);
    decode(&codec, bytes({kIac, kDo, 44}));
    decode(&codec, concat({command(101, {0, 0, 0x4B, 0}), command(102, {7}), command(103, {3}),
                           command(104, {2}), command(105, {1}), command(105, {8}),
                           command(107, {0xB0}), command(106, {0x66}), command(106, {0x10})}));
    EXPECT_EQ(codec.answered,
              kAnsweredBaudRate | kAnsweredDataSize | kAnsweredParity | kAnsweredStopSize);
    EXPECT_EQ(codec.answeredBaudRate, 19200u);
    EXPECT_EQ(codec.answeredDataSize, 7);
    EXPECT_EQ(codec.answeredParity, 3);
    EXPECT_EQ(codec.answeredStopSize, 2);
    EXPECT_EQ(codec.controlAnswers, 2u);
    EXPECT_TRUE(codec.modemStateKnown);
    EXPECT_EQ(codec.modemState, 0xB0);
    EXPECT_EQ(codec.lineState, 0x10);
    // Overrun and parity from the first notice, break from the second; data
    // ready and the shift register's bits are no errors.
    EXPECT_EQ(codecTakeLineErrors(&codec), 0x16);
    EXPECT_EQ(codecTakeLineErrors(&codec), 0);
    codecClearAnswers(&codec);
    EXPECT_EQ(codec.answered, 0u);
    EXPECT_EQ(codec.controlAnswers, 0u);

    // A truncated answer says nothing; the same on a telnet port is ignored.
    decode(&codec, bytes({kIac, kSb, 44, 101, 0, 1, kIac, kSe}));
    EXPECT_EQ(codec.answered, 0u);
    TelnetCodec plain = started(RemoteKind::telnet);
    decode(&plain, command(101, {0, 0, 0x4B, 0}));
    EXPECT_EQ(plain.answered, 0u);
}

TEST(TelnetCodec, FramingValues)
{
    const std::uint8_t parities[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {9, 1}};
    for (const auto &p : parities)
        EXPECT_EQ(comPortParity(p[0]), p[1]) << int(p[0]);
    const std::uint8_t stops[][2] = {{0, 1}, {1, 3}, {2, 2}, {7, 1}};
    for (const auto &s : stops)
        EXPECT_EQ(comPortStopSize(s[0]), s[1]) << int(s[0]);
}

} // namespace
