// zottaterm's words for a terminal: any view (phase, role, ports and
// counts of any value, the next connection's too; host, peer and received
// text of any bytes) into a status text of any size. Every text and buffer is a block of exactly its
// size; each result stays in its buffer, NUL-terminated.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "zottaterm_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    ZtView view{};
    view.network = input.ConsumeIntegral<int>();
    view.role = input.ConsumeIntegral<int>();
    view.phase = input.ConsumeIntegralInRange<int>(-1, ZT_PHASE_LISTEN_FAILED + 1);
    view.comPort = input.ConsumeIntegral<int>();
    view.baudRate = input.ConsumeIntegral<unsigned long>();
    view.tcpPort = input.ConsumeIntegral<unsigned>();
    view.received = input.ConsumeIntegral<unsigned long>();
    view.nextComPort = input.ConsumeIntegral<int>();
    view.nextPort = input.ConsumeIntegral<unsigned>();
    const std::uint8_t nulls = input.ConsumeIntegral<std::uint8_t>();
    const std::size_t tailChars = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::size_t textSize = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    fuzz::Buffer host = fuzz::exactString(input.ConsumeRandomLengthString(100));
    fuzz::Buffer peer = fuzz::exactString(input.ConsumeRandomLengthString(100));
    fuzz::Buffer lastPeer = fuzz::exactString(input.ConsumeRandomLengthString(100));
    fuzz::Buffer nextHost = fuzz::exactString(input.ConsumeRandomLengthString(100));
    fuzz::Buffer lastText = fuzz::exactString(input.ConsumeRemainingBytesAsString());
    view.host = (nulls & 1) ? nullptr : host.get();
    view.peer = (nulls & 2) ? nullptr : peer.get();
    view.lastPeer = (nulls & 4) ? nullptr : lastPeer.get();
    view.lastText = (nulls & 8) ? nullptr : lastText.get();
    view.nextHost = (nulls & 32) ? nullptr : nextHost.get();

    fuzz::Buffer state(textSize);
    ztDescribeState(&view, state.get(), state.size);
    if (state.size > 0)
        FUZZ_CHECK(std::memchr(state.get(), '\0', state.size) != nullptr);

    fuzz::Buffer detail(textSize);
    ztDescribeDetail(&view, tailChars, detail.get(), detail.size);
    if (detail.size > 0)
        FUZZ_CHECK(std::memchr(detail.get(), '\0', detail.size) != nullptr);

    ZtCommands commands;
    ztAvailableCommands((nulls & 16) ? nullptr : &view, &commands);
    return 0;
}
