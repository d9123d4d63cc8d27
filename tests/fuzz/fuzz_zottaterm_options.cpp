// zottaterm's command line: any number of arguments of any bytes and
// lengths (split at NUL bytes; the first input byte sizes a second, short
// error buffer). Each argument and each buffer is a block of exactly its
// size. Checked: the message fits, uncut, in ztErrorSize's buffer; a short
// buffer gets it cut and terminated; an accepted line gives options in
// their documented ranges.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "zottaterm_options.h"

namespace {

bool terminatedWithin(const char *text, std::size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

void checkOptions(const ZtOptions &options)
{
    FUZZ_CHECK(options.openKind >= ZT_OPEN_NONE && options.openKind <= ZT_OPEN_LISTEN);
    FUZZ_CHECK(options.comPort >= 1 && options.comPort <= 255);
    FUZZ_CHECK(options.baudRate >= 50 && options.baudRate <= 4000000);
    FUZZ_CHECK(options.pollMs >= 10 && options.pollMs <= 10000);
    FUZZ_CHECK(terminatedWithin(options.host, sizeof options.host));
    FUZZ_CHECK(terminatedWithin(options.device, sizeof options.device));
    FUZZ_CHECK(terminatedWithin(options.listenAddress, sizeof options.listenAddress));
    FUZZ_CHECK(terminatedWithin(options.typeText, sizeof options.typeText));
    if (options.openKind == ZT_OPEN_CONNECT)
        FUZZ_CHECK(options.host[0] != '\0');
    if (options.openKind == ZT_OPEN_CONNECT || options.openKind == ZT_OPEN_LISTEN)
        FUZZ_CHECK(options.tcpPort >= 1);
    if (options.hasGeometry) {
        FUZZ_CHECK(options.width >= 100 && options.width <= 8192);
        FUZZ_CHECK(options.height >= 100 && options.height <= 8192);
        FUZZ_CHECK(options.x >= 0 && options.x <= 16384 && options.y >= 0 && options.y <= 16384);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t shortSize = data[0] % 64;
    std::vector<fuzz::Buffer> args;
    args.push_back(fuzz::exactString("zottaterm"));
    std::string piece;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(fuzz::exactString(piece));
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    if (size > 1)
        args.push_back(fuzz::exactString(piece));
    std::vector<char *> argv;
    for (fuzz::Buffer &arg : args)
        argv.push_back(arg.get());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    fuzz::Buffer error(ztErrorSize(argc, argv.data()));
    ZtOptions options;
    const int result = ztParseOptions(argc, argv.data(), &options, error.get(), error.size);
    FUZZ_CHECK(result == ZT_PARSE_OK || result == ZT_PARSE_HELP || result == ZT_PARSE_ERROR);
    FUZZ_CHECK(terminatedWithin(error.get(), error.size));
    // Uncut: the buffer has room to spare past the message.
    FUZZ_CHECK(std::strlen(error.get()) + 1 < error.size);
    if (result == ZT_PARSE_ERROR)
        FUZZ_CHECK(error.get()[0] != '\0');
    if (result == ZT_PARSE_OK) {
        FUZZ_CHECK(error.get()[0] == '\0');
        checkOptions(options);
    }

    fuzz::Buffer cut(shortSize);
    ZtOptions again;
    FUZZ_CHECK(ztParseOptions(argc, argv.data(), &again, cut.get(), cut.size) == result);
    if (cut.size > 0) {
        FUZZ_CHECK(terminatedWithin(cut.get(), cut.size));
        FUZZ_CHECK(std::strncmp(cut.get(), error.get(), cut.size - 1) == 0);
    }
    return 0;
}
