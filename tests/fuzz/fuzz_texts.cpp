// The texts the library formats from outside values: a diagnostic line
// with any tag and text, the socket error and host-name failure texts with
// any code and name, the select result tag, the device error text with any
// mask, each into a buffer of exactly the size its caller passes. Each text
// stays in its buffer, NUL-terminated, with the length returned; a
// diagnostic line that has room for its line end keeps it. The same for the
// line of a device found gone, with any device name and error.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "net/net_text.h"
#include "serial/comm_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 2 * kDiagnosticBufferSize);
    const int code = input.ConsumeIntegral<int>();
    const DWORD mask = input.ConsumeIntegral<DWORD>();
    const BOOL display = input.ConsumeIntegral<std::uint8_t>() & 1;
    const bool nullTag = input.ConsumeBool();
    fuzz::Buffer tag = fuzz::exactString(input.ConsumeRandomLengthString(400));
    fuzz::Buffer name = fuzz::exactString(input.ConsumeRandomLengthString(400));
    fuzz::Buffer text = fuzz::exactString(input.ConsumeRemainingBytesAsString());

    {
        fuzz::Buffer line(bufferSize);
        const int length = formatDiagnosticLine(line.get(), line.size, text.get(),
                                                nullTag ? nullptr : tag.get());
        fuzz::checkTerminated(line, length);
        if (line.size >= 3) {
            FUZZ_CHECK(length >= 2);
            FUZZ_CHECK(std::memcmp(line.get() + length - 2, "\n\r", 2) == 0);
        }
    }
    {
        fuzz::Buffer out(bufferSize);
        fuzz::checkTerminated(out, formatSocketErrorText(out.get(), out.size, code));
    }
    {
        fuzz::Buffer out(bufferSize);
        fuzz::checkTerminated(out, formatAddressFailureText(out.get(), out.size,
                                                            nullTag ? nullptr : name.get(), code));
    }
    {
        fuzz::Buffer out(bufferSize);
        fuzz::checkTerminated(out, formatSelectResultTag(out.get(), out.size, code));
    }
    {
        fuzz::Buffer out(bufferSize);
        const int length = formatCommErrors(out.get(), out.size, mask, display);
        fuzz::checkTerminated(out, length);
        if (mask == 0 || !display)
            FUZZ_CHECK(length == 0);
    }
    {
        // A lost device's line: its name as the host set it, any error.
        fuzz::Buffer lostTag(bufferSize);
        fuzz::Buffer lostText(bufferSize / 2);
        deviceGone(mask);
        formatDeviceLost(lostTag.get(), lostTag.size, lostText.get(), lostText.size, name.get(),
                         mask);
        if (lostTag.size > 0)
            fuzz::checkTerminated(lostTag, static_cast<int>(std::strlen(lostTag.get())));
        if (lostText.size > 0)
            fuzz::checkTerminated(lostText, static_cast<int>(std::strlen(lostText.get())));
    }
    return 0;
}
