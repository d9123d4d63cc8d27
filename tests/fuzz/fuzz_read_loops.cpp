// The timed read loops over a fuzzed line and clock: when bytes arrive and
// how many, how much one read takes, reads that come back empty, another
// reader emptying the queue, output that drains late or never, a tick
// counter that starts anywhere (the wrap included) and steps by 1 to 64 ms
// (15.625 as the system timer does), any length and any limits.
//
// Checked: no loop runs past its limit (an INFINITE one may, and is then
// stopped by the line), none returns more than asked or more than it took,
// every byte taken from the line is delivered in order, no read is asked
// to fill more than the caller's buffer holds, and the loops that never
// wait do not.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "serial/read_loop_rules.h"

namespace {

// The line stops a loop that has slept this long; only a limit longer
// than that (or INFINITE) lets a loop get there.
const std::uint64_t kRunawayMs = 100000;
struct Runaway {};

struct Arrival {
    std::uint64_t at; // ms after the start
    std::uint32_t count;
};

struct FuzzLine {
    std::uint64_t now = 0;       // true time, ms after the start
    std::uint32_t tickBase = 0;  // the counter's reading at the start
    std::uint32_t stepUs = 1000; // the counter's resolution
    std::vector<Arrival> arrivals;
    std::size_t arrived = 0;
    std::uint32_t queued = 0;
    std::uint8_t nextByte = 0;   // the line's bytes count up
    std::uint32_t outCount = 0;
    std::uint64_t outUntil = 0;  // output drains at this time
    std::uint32_t maxRead = 0xFFFFFFFFu;
    std::uint64_t refusedReads = 0; // bit n: the n-th read brings nothing
    std::uint64_t stolenQueries = 0; // bit n: another reader empties the queue
    int reads = 0;
    int queries = 0;
    int waits = 0;

    char *buffer = nullptr;
    std::size_t bufferSize = 0;
    std::vector<std::uint8_t> taken;

    void arrive()
    {
        while (arrived < arrivals.size() && arrivals[arrived].at <= now) {
            queued += arrivals[arrived].count;
            ++arrived;
        }
    }

    void pass(std::uint64_t ms)
    {
        now += ms;
        if (now > kRunawayMs)
            throw Runaway();
    }

    static FuzzLine &of(void *context) { return *static_cast<FuzzLine *>(context); }

    static int readBlock(void *context, char *at, DWORD count)
    {
        FuzzLine &line = of(context);
        line.arrive();
        const int index = line.reads++;
        // As the device read does: a count that is negative as an int is
        // refused.
        if (static_cast<std::int32_t>(count) < 0 || count == 0)
            return 0;
        FUZZ_CHECK(at >= line.buffer && at <= line.buffer + line.bufferSize);
        FUZZ_CHECK(count <= static_cast<std::size_t>(line.buffer + line.bufferSize - at));
        if (index < 64 && (line.refusedReads >> index & 1) != 0)
            return 0;
        std::uint32_t n = count < line.queued ? count : line.queued;
        if (n > line.maxRead)
            n = line.maxRead;
        for (std::uint32_t i = 0; i < n; ++i) {
            at[i] = static_cast<char>(line.nextByte);
            line.taken.push_back(line.nextByte++);
        }
        line.queued -= n;
        return static_cast<int>(n);
    }
    static DWORD inQueue(void *context)
    {
        FuzzLine &line = of(context);
        line.arrive();
        const int index = line.queries++;
        if (index < 64 && (line.stolenQueries >> index & 1) != 0)
            line.queued = 0;
        return line.queued;
    }
    static DWORD outQueue(void *context)
    {
        FuzzLine &line = of(context);
        return line.now < line.outUntil ? line.outCount : 0;
    }
    static DWORD ticks(void *context)
    {
        const FuzzLine &line = of(context);
        const std::uint64_t steps = line.now * 1000 / line.stepUs;
        return line.tickBase + static_cast<std::uint32_t>(steps * line.stepUs / 1000);
    }
    static void sleepOne(void *context)
    {
        ++of(context).waits;
        of(context).pass(1);
    }
    static void spin(void *context, DWORD limit)
    {
        // As spinDelay: until the counter has moved on by more than limit.
        FuzzLine &line = of(context);
        ++line.waits;
        const DWORD start = ticks(context);
        do
            line.pass(1);
        while (!spinDone(start, ticks(context), limit));
    }

    LoopPort port() { return LoopPort{this, readBlock, inQueue, outQueue, ticks, sleepOne, spin}; }
};

enum Loop { kLowLevel, kNew, kOld, kOldPaused, kLoop2, kXBytes, kSynch, kLoopCount };

DWORD takeLimit(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return INFINITE;
    case 1:
        return input.ConsumeIntegral<DWORD>();
    default:
        return input.ConsumeIntegralInRange<DWORD>(0, 2000);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FuzzLine line;
    const Loop loop = static_cast<Loop>(input.ConsumeIntegralInRange<int>(0, kLoopCount - 1));
    const int length = input.ConsumeIntegralInRange<int>(-8, 5000);
    const DWORD firstLimit = takeLimit(input);
    const DWORD gapLimit = takeLimit(input);
    line.tickBase = input.ConsumeIntegral<std::uint32_t>();
    line.stepUs = input.ConsumeBool() ? 15625 : input.ConsumeIntegralInRange<std::uint32_t>(1, 64) * 1000;
    line.outCount = input.ConsumeIntegral<std::uint32_t>();
    line.outUntil = input.ConsumeIntegralInRange<std::uint64_t>(0, 2000);
    if (input.ConsumeBool())
        line.outUntil = ~std::uint64_t{0};
    line.maxRead = input.ConsumeIntegralInRange<std::uint32_t>(1, 6000);
    line.refusedReads = input.ConsumeIntegral<std::uint64_t>();
    line.stolenQueries = input.ConsumeBool() ? input.ConsumeIntegral<std::uint64_t>() : 0;
    std::uint64_t at = 0;
    while (input.remaining_bytes() > 0 && line.arrivals.size() < 64) {
        at += input.ConsumeIntegralInRange<std::uint64_t>(0, 400);
        line.arrivals.push_back({at, input.ConsumeIntegralInRange<std::uint32_t>(1, 3000)});
    }

    // The caller's buffer: exactly length bytes (none for a length below 1).
    fuzz::Buffer buffer(length > 0 ? static_cast<std::size_t>(length) : 0);
    line.buffer = buffer.get();
    line.bufferSize = buffer.size;
    const LoopPort port = line.port();

    int got = 0;
    bool stopped = false;
    try {
        switch (loop) {
        case kLowLevel:
            got = llReadLoop(port, buffer.get(), length);
            break;
        case kNew:
            got = newReadLoop(port, buffer.get(), length);
            break;
        case kOld:
        case kOldPaused:
            got = oldReadLoop(port, buffer.get(), length, loop == kOldPaused);
            break;
        case kLoop2:
            got = readLoop2(port, buffer.get(), length, firstLimit, gapLimit);
            break;
        case kXBytes:
            got = readXBytes(port, buffer.get(), length, firstLimit);
            break;
        case kSynch:
            serialSynch(port);
            FUZZ_CHECK(line.taken.empty());
            return 0;
        default:
            return 0;
        }
    } catch (const Runaway &) {
        stopped = true;
    }

    // Longest each loop may take, in true ms: a wait for a limit ends once
    // the counter has moved by it, at most one step and one sleep late.
    const std::uint64_t step = (line.stepUs + 999) / 1000;
    const auto wait = [&](DWORD limit) -> std::uint64_t {
        return limit == INFINITE ? 2 * kRunawayMs : std::uint64_t{limit} + step + 1;
    };
    const std::uint64_t passes = kEmptyPassLimit + line.taken.size();
    std::uint64_t bound = 0;
    switch (loop) {
    case kLowLevel:
        bound = 0;
        break;
    case kNew:
        bound = 2 * wait(kDrainWait) + passes * (step + 1);
        break;
    case kOld:
        bound = 0;
        break;
    case kOldPaused:
        bound = passes * (step + 2);
        break;
    case kLoop2:
        // Every change of the queue starts the gap again.
        bound = wait(firstLimit) + (line.arrivals.size() + 1) * (wait(gapLimit) + 1);
        break;
    case kXBytes:
        bound = wait(firstLimit);
        break;
    default:
        break;
    }
    if (stopped) {
        FUZZ_CHECK(bound > kRunawayMs);
        return 0;
    }
    FUZZ_CHECK(line.now <= bound);
    if (loop == kLowLevel || loop == kOld)
        FUZZ_CHECK(line.waits == 0);

    FUZZ_CHECK(got >= 0);
    FUZZ_CHECK(got <= (length > 0 ? length : 0));
    const int cap = loop == kOld || loop == kOldPaused ? kOldLoopCap : kLoopCap;
    if (loop != kLoop2 && loop != kXBytes)
        FUZZ_CHECK(got <= cap);
    // Nothing taken is lost, nothing is made up, the order is kept.
    FUZZ_CHECK(static_cast<std::size_t>(got) == line.taken.size());
    if (got > 0)
        FUZZ_CHECK(std::memcmp(buffer.get(), line.taken.data(), line.taken.size()) == 0);
    return 0;
}
