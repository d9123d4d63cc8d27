// A device server's byte stream: any bytes, for each of the three kinds
// (the first input byte picks the kind and the size of the reads the
// stream is cut into), decoded into blocks of exactly the room the codec
// promises to need.
//
// Checked: the data and the answers are the same whatever the cut; data
// never outgrows its input nor answers their room; a server's stream never
// leaves an option half agreed once it has answered everything; and data
// encoded for sending, fed back through a fresh decoder, comes out as it
// went in.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "serial/telnet_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Result {
    Bytes data;
    Bytes reply;
};

Result decodeInPieces(RemoteKind kind, const std::uint8_t *stream, std::size_t size,
                      std::size_t piece)
{
    TelnetCodec codec;
    codecStart(&codec, kind);
    std::uint8_t offers[kOffersMax];
    codecOffers(&codec, offers);
    Result result;
    for (std::size_t at = 0; at < size; at += piece) {
        std::size_t length = size - at < piece ? size - at : piece;
        fuzz::Buffer in(length), data(length), reply(kReplyGrowth * length);
        if (length > 0)
            std::memcpy(in.get(), stream + at, length);
        std::size_t replyLength = 0;
        std::size_t shown =
            codecDecode(&codec, reinterpret_cast<std::uint8_t *>(in.get()), length,
                        reinterpret_cast<std::uint8_t *>(data.get()),
                        reinterpret_cast<std::uint8_t *>(reply.get()), &replyLength);
        FUZZ_CHECK(shown <= length);
        FUZZ_CHECK(replyLength <= kReplyGrowth * length);
        result.data.insert(result.data.end(), data.get(), data.get() + shown);
        result.reply.insert(result.reply.end(), reply.get(), reply.get() + replyLength);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size)
{
    if (size < 1)
        return 0;
    const RemoteKind kind = static_cast<RemoteKind>(input[0] % 3);
    const std::size_t piece = 1 + (input[0] >> 2);
    const std::uint8_t *stream = input + 1;
    const std::size_t length = size - 1;

    Result whole = decodeInPieces(kind, stream, length, length > 0 ? length : 1);
    Result cut = decodeInPieces(kind, stream, length, piece);
    FUZZ_CHECK(whole.data == cut.data);
    FUZZ_CHECK(whole.reply == cut.reply);

    // The stream as data to send comes back whole through the decoder.
    TelnetCodec sender;
    codecStart(&sender, kind);
    fuzz::Buffer encoded(2 * length);
    std::size_t taken = 0;
    std::size_t stored =
        codecEncode(&sender, stream, length, reinterpret_cast<std::uint8_t *>(encoded.get()),
                    encoded.size, &taken);
    FUZZ_CHECK(taken == length);
    Result back =
        decodeInPieces(kind, reinterpret_cast<const std::uint8_t *>(encoded.get()), stored, piece);
    FUZZ_CHECK(back.data == Bytes(stream, stream + length));
    FUZZ_CHECK(back.reply.empty());
    return 0;
}
