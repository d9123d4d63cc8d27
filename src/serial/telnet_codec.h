// The byte streams of a serial port reached through a device server: raw
// TCP, telnet (RFC 854, with BINARY of RFC 856 and SUPPRESS-GO-AHEAD of
// RFC 858) and telnet with COM-PORT-OPTION (RFC 2217). Plain functions over
// a plain record, free of Win32, so that a test can cut the stream anywhere
// and a fuzzer can feed it anything.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telnet {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kOptionBinary = 0;
constexpr std::uint8_t kOptionSga = 3;
constexpr std::uint8_t kOptionComPort = 44;

// COM-PORT-OPTION commands as the client sends them; the server answers
// each with the same code plus kServerOffset.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kNotifyLineState = 6;
constexpr std::uint8_t kNotifyModemState = 7;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerOffset = 100;

// SET-CONTROL values of RFC 2217.
constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlXonXoff = 2;
constexpr std::uint8_t kControlHardware = 3;
constexpr std::uint8_t kControlDtrOn = 8;
constexpr std::uint8_t kControlDtrOff = 9;
constexpr std::uint8_t kControlInboundNoFlow = 14;
constexpr std::uint8_t kControlInboundXonXoff = 15;
constexpr std::uint8_t kControlInboundHardware = 16;
constexpr std::uint8_t kControlInboundDtr = 18;
constexpr std::uint8_t kControlDsr = 19;

// PURGE-DATA values.
constexpr std::uint8_t kPurgeReceive = 1;
constexpr std::uint8_t kPurgeTransmit = 2;

// The line-state bits that are errors (overrun, parity, framing, break):
// the same bits as a local device's error mask (CE_OVERRUN, CE_RXPARITY,
// CE_FRAME, CE_BREAK).
constexpr std::uint8_t kLineStateErrors = 0x1E;

} // namespace telnet

enum class RemoteKind : std::uint8_t { raw, telnet, comPort };

// Where one of our three options stands, on our side or the server's.
enum class OptionState : std::uint8_t { off, asked, on, refused };

// The answers of the server to COM-PORT-OPTION commands, one bit each, in
// TelnetCodec::answered.
constexpr unsigned kAnsweredBaudRate = 1u << 0;
constexpr unsigned kAnsweredDataSize = 1u << 1;
constexpr unsigned kAnsweredParity = 1u << 2;
constexpr unsigned kAnsweredStopSize = 1u << 3;

// Longest subnegotiation body kept; a longer one is consumed all the same.
constexpr std::size_t kSubnegotiationMax = 8;

struct TelnetCodec {
    RemoteKind kind;
    std::uint8_t parse; // the parser's state (telnet_codec.cpp)
    std::uint8_t verb;  // WILL/WONT/DO/DONT awaiting its option
    std::uint8_t subLength;
    std::uint8_t sub[kSubnegotiationMax + 1]; // option, then the body
    // Index 0 BINARY, 1 SGA, 2 COM-PORT-OPTION: ours (we WILL) and the
    // server's (it WILL).
    OptionState ours[3];
    OptionState theirs[3];
    // COM-PORT-OPTION answers since clearAnswers, and what they said.
    unsigned answered;
    unsigned controlAnswers;
    std::uint32_t answeredBaudRate;
    std::uint8_t answeredDataSize;
    std::uint8_t answeredParity;
    std::uint8_t answeredStopSize;
    // The last NOTIFY-MODEMSTATE and NOTIFY-LINESTATE values, and the line
    // errors reported since takeLineErrors.
    std::uint8_t modemState;
    std::uint8_t lineState;
    std::uint8_t lineErrors;
    bool modemStateKnown;
};

// A codec at the start of a connection of kind.
void codecStart(TelnetCodec *codec, RemoteKind kind);

// Room that codecOffers needs.
constexpr std::size_t kOffersMax = 15;
// Our opening requests: BINARY and SGA both ways, and WILL COM-PORT-OPTION
// for comPort; nothing for raw. Returns the length stored in out.
std::size_t codecOffers(TelnetCodec *codec, std::uint8_t *out);

constexpr std::size_t kReplyGrowth = 3;
// Takes length bytes received from the server. The data among them goes
// to data (room for length bytes is enough: nothing grows), what must be
// answered goes to reply: room for kReplyGrowth times length bytes, since
// the last byte of a command split from the rest brings a whole answer.
// Commands and subnegotiations are consumed whatever their split between
// calls. Returns the data count; *replyLength gets the reply's.
std::size_t codecDecode(TelnetCodec *codec, const std::uint8_t *in, std::size_t length,
                        std::uint8_t *data, std::uint8_t *reply, std::size_t *replyLength);

// Data to send: IAC doubled in the telnet kinds. Takes from in as long as
// out (outSize bytes) has room; returns what was stored, *taken what it
// took from in.
std::size_t codecEncode(const TelnetCodec *codec, const std::uint8_t *in, std::size_t length,
                        std::uint8_t *out, std::size_t outSize, std::size_t *taken);

// True once the server agreed to COM-PORT-OPTION; false while it has not
// answered or when it refused (see codecComPortRefused).
bool codecComPortOn(const TelnetCodec *codec);
bool codecComPortRefused(const TelnetCodec *codec);
// True while one of our requests waits for the server's answer.
bool codecNegotiating(const TelnetCodec *codec);

// The line of a window as COM-PORT-OPTION commands. parity and stopBits
// are the device-control-block values (NOPARITY..SPACEPARITY, ONESTOPBIT,
// ONE5STOPBITS, TWOSTOPBITS).
struct RemoteLine {
    std::uint32_t baudRate;
    std::uint8_t dataSize;
    std::uint8_t parity;
    std::uint8_t stopBits;
    bool dtrDsr;
    bool rtsCts;
    bool xonXoff;
    bool dtr;
};
// Room that codecLineCommands needs.
constexpr std::size_t kLineCommandsMax = 128;
// The commands that set line, with the count of SET-CONTROL commands among
// them in *controls (each is answered). Returns the length stored in out.
std::size_t codecLineCommands(const RemoteLine &line, std::uint8_t *out, unsigned *controls);
// PURGE-DATA for what (telnet::kPurgeReceive, kPurgeTransmit), and
// SET-CONTROL with value. Each returns the length stored in out (at most
// 8 bytes).
std::size_t codecPurgeCommand(std::uint8_t what, std::uint8_t *out);
std::size_t codecControlCommand(std::uint8_t value, std::uint8_t *out);

// The value a server sends for a window's parity or stop bits, for
// comparing with its answers.
std::uint8_t comPortParity(std::uint8_t parity);
std::uint8_t comPortStopSize(std::uint8_t stopBits);

void codecClearAnswers(TelnetCodec *codec);
// The line errors reported since the last call, as a device error mask.
std::uint8_t codecTakeLineErrors(TelnetCodec *codec);
