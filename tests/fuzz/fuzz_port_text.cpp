// The TCP port as typed into the Internet Settings dialog: any text, in a
// block of exactly its length and the NUL. Where the C library's strtol
// reads the same number without overflow, the port is its low 16 bits.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/port_text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string typed(reinterpret_cast<const char *>(data), size);
    fuzz::Buffer text = fuzz::exactString(typed);
    const std::uint16_t port = portFromText(text.get());

    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.get(), &end, 10);
    if (errno == 0)
        FUZZ_CHECK(port == static_cast<std::uint16_t>(static_cast<unsigned long>(value)));
    return 0;
}
