// The telnet and COM-PORT-OPTION byte streams (RFC 854, 855, 856, 858,
// 2217).
#include "telnet_codec.h"

#include <cstring>

using namespace telnet;

namespace {

enum Parse : std::uint8_t {
    kData,      // plain data
    kCommand,   // after IAC
    kOption,    // after IAC WILL/WONT/DO/DONT
    kSubOption, // after IAC SB
    kSubBody,   // inside a subnegotiation
    kSubIac,    // after IAC inside a subnegotiation
};

// Our three options' slots in TelnetCodec::ours and ::theirs; -1 for every
// other option, which is refused.
int slotOf(const TelnetCodec *codec, std::uint8_t option)
{
    switch (option) {
    case kOptionBinary:
        return 0;
    case kOptionSga:
        return 1;
    case kOptionComPort:
        return codec->kind == RemoteKind::comPort ? 2 : -1;
    default:
        return -1;
    }
}

struct Out {
    std::uint8_t *bytes;
    std::size_t length;
    void put(std::uint8_t byte) { bytes[length++] = byte; }
    void command(std::uint8_t verb, std::uint8_t option)
    {
        put(kIac);
        put(verb);
        put(option);
    }
};

// The server's WILL or WONT for option (it offers or withdraws its side).
// Every answer here is at most three bytes for the three received.
void onTheirs(TelnetCodec *codec, bool will, std::uint8_t option, Out *reply)
{
    int slot = slotOf(codec, option);
    // COM-PORT-OPTION is ours to offer, never the server's.
    if (slot == 2)
        slot = -1;
    if (slot < 0) {
        // Refused; a withdrawal of what was never on needs no answer.
        if (will)
            reply->command(kDont, option);
        return;
    }
    OptionState &state = codec->theirs[slot];
    if (will) {
        // An answer to our DO, or a repeat, is not answered again.
        if (state != OptionState::on && state != OptionState::asked)
            reply->command(kDo, option);
        state = OptionState::on;
    } else {
        if (state == OptionState::on)
            reply->command(kDont, option);
        state = state == OptionState::asked ? OptionState::refused : OptionState::off;
    }
}

// The server's DO or DONT for option (it asks for our side or refuses it).
void onOurs(TelnetCodec *codec, bool doIt, std::uint8_t option, Out *reply)
{
    int slot = slotOf(codec, option);
    if (slot < 0) {
        if (doIt)
            reply->command(kWont, option);
        return;
    }
    OptionState &state = codec->ours[slot];
    if (doIt) {
        if (state != OptionState::on && state != OptionState::asked)
            reply->command(kWill, option);
        state = OptionState::on;
    } else {
        if (state == OptionState::on)
            reply->command(kWont, option);
        state = state == OptionState::asked ? OptionState::refused : OptionState::off;
    }
}

std::uint32_t bigEndian(const std::uint8_t *bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) |
           (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// A whole subnegotiation: only COM-PORT-OPTION's server messages mean
// anything to us; a body cut at kSubnegotiationMax is still taken as far
// as it goes.
void onSubnegotiation(TelnetCodec *codec)
{
    if (codec->kind != RemoteKind::comPort || codec->subLength < 2 ||
        codec->sub[0] != kOptionComPort)
        return;
    const std::uint8_t *body = codec->sub + 2;
    const std::size_t length = codec->subLength - 2u;
    switch (codec->sub[1]) {
    case kServerOffset + kSetBaudRate:
        if (length >= 4) {
            codec->answeredBaudRate = bigEndian(body);
            codec->answered |= kAnsweredBaudRate;
        }
        break;
    case kServerOffset + kSetDataSize:
        if (length >= 1) {
            codec->answeredDataSize = body[0];
            codec->answered |= kAnsweredDataSize;
        }
        break;
    case kServerOffset + kSetParity:
        if (length >= 1) {
            codec->answeredParity = body[0];
            codec->answered |= kAnsweredParity;
        }
        break;
    case kServerOffset + kSetStopSize:
        if (length >= 1) {
            codec->answeredStopSize = body[0];
            codec->answered |= kAnsweredStopSize;
        }
        break;
    case kServerOffset + kSetControl:
        ++codec->controlAnswers;
        break;
    case kServerOffset + kNotifyLineState:
        if (length >= 1) {
            codec->lineState = body[0];
            codec->lineErrors |= static_cast<std::uint8_t>(body[0] & kLineStateErrors);
        }
        break;
    case kServerOffset + kNotifyModemState:
        if (length >= 1) {
            codec->modemState = body[0];
            codec->modemStateKnown = true;
        }
        break;
    default:
        break;
    }
}

// One byte after IAC, outside a subnegotiation.
void onCommandByte(TelnetCodec *codec, std::uint8_t byte, Out *data)
{
    switch (byte) {
    case kIac:
        data->put(kIac);
        codec->parse = kData;
        break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
        codec->verb = byte;
        codec->parse = kOption;
        break;
    case kSb:
        codec->parse = kSubOption;
        break;
    default:
        // NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, a stray SE: nothing to
        // show and nothing to answer.
        codec->parse = kData;
        break;
    }
}

void keepSubByte(TelnetCodec *codec, std::uint8_t byte)
{
    if (codec->subLength < sizeof codec->sub)
        codec->sub[codec->subLength++] = byte;
}

void putCommand(Out *out, std::uint8_t command, const std::uint8_t *value, std::size_t length)
{
    out->put(kIac);
    out->put(kSb);
    out->put(kOptionComPort);
    out->put(command);
    for (std::size_t i = 0; i < length; ++i) {
        out->put(value[i]);
        if (value[i] == kIac)
            out->put(kIac);
    }
    out->put(kIac);
    out->put(kSe);
}

void putControl(Out *out, std::uint8_t value, unsigned *controls)
{
    putCommand(out, kSetControl, &value, 1);
    ++*controls;
}

} // namespace

void codecStart(TelnetCodec *codec, RemoteKind kind)
{
    std::memset(codec, 0, sizeof *codec);
    codec->kind = kind;
    codec->parse = kData;
    for (int i = 0; i < 3; ++i) {
        codec->ours[i] = OptionState::off;
        codec->theirs[i] = OptionState::off;
    }
}

std::size_t codecOffers(TelnetCodec *codec, std::uint8_t *out)
{
    Out offers{out, 0};
    if (codec->kind == RemoteKind::raw)
        return 0;
    const std::uint8_t both[] = {kOptionBinary, kOptionSga};
    for (int slot = 0; slot < 2; ++slot) {
        offers.command(kWill, both[slot]);
        codec->ours[slot] = OptionState::asked;
        offers.command(kDo, both[slot]);
        codec->theirs[slot] = OptionState::asked;
    }
    if (codec->kind == RemoteKind::comPort) {
        offers.command(kWill, kOptionComPort);
        codec->ours[2] = OptionState::asked;
    }
    return offers.length;
}

std::size_t codecDecode(TelnetCodec *codec, const std::uint8_t *in, std::size_t length,
                        std::uint8_t *data, std::uint8_t *reply, std::size_t *replyLength)
{
    Out shown{data, 0};
    Out answer{reply, 0};
    if (codec->kind == RemoteKind::raw) {
        if (length > 0)
            std::memcpy(data, in, length);
        *replyLength = 0;
        return length;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = in[i];
        switch (codec->parse) {
        case kData:
            if (byte == kIac)
                codec->parse = kCommand;
            else
                shown.put(byte);
            break;
        case kCommand:
            onCommandByte(codec, byte, &shown);
            break;
        case kOption:
            if (codec->verb == kWill || codec->verb == kWont)
                onTheirs(codec, codec->verb == kWill, byte, &answer);
            else
                onOurs(codec, codec->verb == kDo, byte, &answer);
            codec->parse = kData;
            break;
        case kSubOption:
            codec->subLength = 0;
            keepSubByte(codec, byte);
            // The command code follows; a kept length of 1 means none yet.
            codec->parse = kSubBody;
            break;
        case kSubBody:
            if (byte == kIac)
                codec->parse = kSubIac;
            else
                keepSubByte(codec, byte);
            break;
        case kSubIac:
            if (byte == kIac) {
                keepSubByte(codec, kIac);
                codec->parse = kSubBody;
            } else {
                // IAC SE ends it; any other command ends it as well (RFC
                // 855 leaves no other way out) and is then taken as one.
                onSubnegotiation(codec);
                codec->parse = kData;
                if (byte != kSe)
                    onCommandByte(codec, byte, &shown);
            }
            break;
        default:
            codec->parse = kData;
            break;
        }
    }
    *replyLength = answer.length;
    return shown.length;
}

std::size_t codecEncode(const TelnetCodec *codec, const std::uint8_t *in, std::size_t length,
                        std::uint8_t *out, std::size_t outSize, std::size_t *taken)
{
    const bool doubling = codec->kind != RemoteKind::raw;
    std::size_t stored = 0;
    std::size_t used = 0;
    while (used < length) {
        std::size_t need = doubling && in[used] == kIac ? 2 : 1;
        if (outSize - stored < need)
            break;
        out[stored++] = in[used];
        if (need == 2)
            out[stored++] = kIac;
        ++used;
    }
    *taken = used;
    return stored;
}

bool codecComPortOn(const TelnetCodec *codec)
{
    return codec->kind == RemoteKind::comPort && codec->ours[2] == OptionState::on;
}

bool codecComPortRefused(const TelnetCodec *codec)
{
    return codec->kind == RemoteKind::comPort && codec->ours[2] == OptionState::refused;
}

bool codecNegotiating(const TelnetCodec *codec)
{
    for (int i = 0; i < 3; ++i)
        if (codec->ours[i] == OptionState::asked || codec->theirs[i] == OptionState::asked)
            return true;
    return false;
}

std::uint8_t comPortParity(std::uint8_t parity)
{
    // NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3, SPACEPARITY 4
    // against RFC 2217's NONE 1, ODD 2, EVEN 3, MARK 4, SPACE 5.
    return parity <= 4 ? static_cast<std::uint8_t>(parity + 1) : 1;
}

std::uint8_t comPortStopSize(std::uint8_t stopBits)
{
    // ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2 against 1, 3 and 2.
    switch (stopBits) {
    case 1:
        return 3;
    case 2:
        return 2;
    default:
        return 1;
    }
}

std::size_t codecLineCommands(const RemoteLine &line, std::uint8_t *out, unsigned *controls)
{
    Out commands{out, 0};
    *controls = 0;
    const std::uint8_t baud[] = {static_cast<std::uint8_t>(line.baudRate >> 24),
                                 static_cast<std::uint8_t>(line.baudRate >> 16),
                                 static_cast<std::uint8_t>(line.baudRate >> 8),
                                 static_cast<std::uint8_t>(line.baudRate)};
    putCommand(&commands, kSetBaudRate, baud, sizeof baud);
    putCommand(&commands, kSetDataSize, &line.dataSize, 1);
    const std::uint8_t parity = comPortParity(line.parity);
    putCommand(&commands, kSetParity, &parity, 1);
    const std::uint8_t stop = comPortStopSize(line.stopBits);
    putCommand(&commands, kSetStopSize, &stop, 1);
    // One outbound setting only: RTS/CTS before DTR/DSR before XON/XOFF,
    // the order in which a line's wires outrank its data; DTR/DSR also
    // holds the server's input by DTR.
    if (line.rtsCts) {
        putControl(&commands, kControlHardware, controls);
    } else if (line.dtrDsr) {
        putControl(&commands, kControlDsr, controls);
        putControl(&commands, kControlInboundDtr, controls);
    } else if (line.xonXoff) {
        putControl(&commands, kControlXonXoff, controls);
    } else {
        putControl(&commands, kControlNoFlow, controls);
    }
    putControl(&commands, line.dtr ? kControlDtrOn : kControlDtrOff, controls);
    return commands.length;
}

std::size_t codecPurgeCommand(std::uint8_t what, std::uint8_t *out)
{
    Out command{out, 0};
    putCommand(&command, kPurgeData, &what, 1);
    return command.length;
}

std::size_t codecControlCommand(std::uint8_t value, std::uint8_t *out)
{
    Out command{out, 0};
    putCommand(&command, kSetControl, &value, 1);
    return command.length;
}

void codecClearAnswers(TelnetCodec *codec)
{
    codec->answered = 0;
    codec->controlAnswers = 0;
}

std::uint8_t codecTakeLineErrors(TelnetCodec *codec)
{
    std::uint8_t errors = codec->lineErrors;
    codec->lineErrors = 0;
    return errors;
}
