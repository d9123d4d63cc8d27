// The serial layer's plain rules: the device error text and the timed read
// loops run against a simulated line and tick clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "serial/comm_errors.h"
#include "serial/read_loop_rules.h"

namespace {

// ---- Device error text ----

TEST(CommErrors, ShownOnlyForNonZeroMaskWithDisplayErrors)
{
    // The device's error bits by value, so that the rules build without
    // the Windows headers: framing 8, receive overrun 1, overrun 2, parity 4.
    struct Case {
        DWORD mask;
        BOOL display;
        const char *text;
    } cases[] = {
        {0, TRUE, ""},
        {0x8, FALSE, ""},
        {0x8, TRUE, "<CE-8>"},
        {0x1 | 0x2 | 0x4, TRUE, "<CE-7>"},
        {0xFFFFFFFFu, TRUE, "<CE-4294967295>"},
    };
    for (const Case &c : cases) {
        char text[24] = "junk";
        int length = formatCommErrors(text, sizeof text, c.mask, c.display);
        EXPECT_STREQ(c.text, text) << "mask " << c.mask;
        EXPECT_EQ(static_cast<int>(std::strlen(c.text)), length);
    }
}

TEST(CommErrors, TextCutToItsBuffer)
{
    char text[6];
    formatCommErrors(text, sizeof text, 12345, TRUE);
    EXPECT_STREQ("<CE-1", text);
}

// ---- Clock rules ----

TEST(Clock, WaitMeasuresElapsedAcrossTheWrap)
{
    struct Case {
        DWORD start, now, limit;
        bool up;
    } cases[] = {
        {100, 199, 100, false},
        {100, 200, 100, true},
        {100, 100, 0, true},
        // Starts close enough to the wrap that start + limit wraps.
        {0xFFFFFF9Cu, 0xFFFFFFF0u, 300, false},
        {0xFFFFFF9Cu, 199, 300, false},
        {0xFFFFFF9Cu, 200, 300, true},
        // A 16 ms counter jumps from 0xFFFFFFF0 to 0 over start + limit.
        {0xFFFFFED0u, 0xFFFFFFF0u, 300, false},
        {0xFFFFFED0u, 0, 300, true},
        {0, 0xFFFFFFFEu, INFINITE, false},
        {5, 4, INFINITE, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.up, timeUp(c.start, c.now, c.limit))
            << c.start << " to " << c.now << " limit " << c.limit;
}

TEST(Clock, SpinMeasuresElapsedAcrossTheWrap)
{
    EXPECT_FALSE(spinDone(1000, 1000, 0));
    EXPECT_TRUE(spinDone(1000, 1001, 0));
    EXPECT_FALSE(spinDone(1000, 1001, 1));
    EXPECT_TRUE(spinDone(1000, 1002, 1));
    EXPECT_FALSE(spinDone(0xFFFFFFFEu, 0, 2));
    EXPECT_TRUE(spinDone(0xFFFFFFFEu, 1, 2));
}

TEST(Clock, OldLoopPausesOnlyAtTheListedRates)
{
    for (DWORD rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u})
        EXPECT_TRUE(oldLoopPauses(rate)) << rate;
    for (DWORD rate : {0u, 56000u, 57600u, 115200u, 256000u, 9601u})
        EXPECT_FALSE(oldLoopPauses(rate)) << rate;
}

// ---- Read loops over a simulated line ----

// Thrown by a simulated line whose loop has slept far past any limit of a
// test: the wait would have gone on until the tick counter came round.
struct Runaway {};
const int kRunawaySleeps = 2000000;

// How the simulated clock moves. With timerUs 0, Sleep(1) lasts 1 ms and
// the tick counter reads now in steps of step ms (Wine: 1 ms sleeps, 16 ms
// steps). With a timer period, as on Windows (15.625 ms unless a program
// raises the resolution), Sleep(1) lasts until the next timer interrupt
// and the tick counter moves on at each, by 15 or 16 ms; slack is then
// what a wait may be off by.
struct SimClock {
    const char *name;
    DWORD timerUs;
    DWORD step;
    DWORD slack;
};
const SimClock kFineClock = {"Sleep(1) of 1 ms, 1 ms ticks", 0, 1, 0};
const SimClock kWindowsClock = {"Sleep(1) of a 15.625 ms timer period", 15625, 1, 16};

// A line whose input arrives on a schedule and whose clock moves only when
// a loop sleeps or spins (a status query costs no time).
struct SimLine {
    DWORD now = 1000;
    DWORD step = 1;
    DWORD timerUs = 0;
    DWORD nowUs = 0;                                     // below now's millisecond
    DWORD phaseUs = 0;                                   // since the last timer interrupt
    std::string queued;                                  // received, not yet read
    std::vector<std::pair<DWORD, std::string>> arrivals; // at tick, bytes
    std::function<DWORD(DWORD)> output = [](DWORD) { return 0u; };
    std::function<bool(int)> readRefused = [](int) { return false; };
    std::function<void(SimLine &)> onInQuery = [](SimLine &) {};
    DWORD maxRead = 0xFFFFFFFFu; // bytes one read takes at most
    int reads = 0, inQueries = 0, outQueries = 0, sleeps = 0;
    std::vector<DWORD> spins;
    std::vector<DWORD> readRequests;

    void arrive()
    {
        for (auto it = arrivals.begin(); it != arrivals.end();) {
            if (static_cast<std::int32_t>(now - it->first) >= 0) {
                queued += it->second;
                it = arrivals.erase(it);
            } else {
                ++it;
            }
        }
    }

    static SimLine &of(void *context) { return *static_cast<SimLine *>(context); }

    static int readBlock(void *context, char *buffer, DWORD count)
    {
        SimLine &line = of(context);
        line.arrive();
        line.readRequests.push_back(count);
        if (line.readRefused(line.reads++))
            return 0;
        DWORD n = count < line.queued.size() ? count : static_cast<DWORD>(line.queued.size());
        if (n > line.maxRead)
            n = line.maxRead;
        std::memcpy(buffer, line.queued.data(), n);
        line.queued.erase(0, n);
        return static_cast<int>(n);
    }
    static DWORD inQueue(void *context)
    {
        SimLine &line = of(context);
        line.arrive();
        ++line.inQueries;
        line.onInQuery(line);
        return static_cast<DWORD>(line.queued.size());
    }
    static DWORD outQueue(void *context)
    {
        SimLine &line = of(context);
        ++line.outQueries;
        return line.output(line.now);
    }
    void use(const SimClock &clock)
    {
        timerUs = clock.timerUs;
        step = clock.step;
    }
    void advanceUs(DWORD us)
    {
        nowUs += us;
        now += nowUs / 1000;
        nowUs %= 1000;
        if (timerUs)
            phaseUs = (phaseUs + us) % timerUs;
    }
    // Sleep(1): 1 ms, or until the next timer interrupt.
    void sleepStep() { advanceUs(timerUs ? timerUs - phaseUs : 1000); }

    static DWORD ticks(void *context)
    {
        const SimLine &line = of(context);
        if (!line.timerUs)
            return line.now - line.now % line.step;
        // The millisecond of the last interrupt, across the wrap as well.
        long long us = static_cast<long long>(line.now) * 1000 + line.nowUs - line.phaseUs;
        long long ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
        return static_cast<DWORD>(ms);
    }
    static void sleepOne(void *context)
    {
        if (++of(context).sleeps > kRunawaySleeps)
            throw Runaway();
        of(context).sleepStep();
    }
    // spinDelay: Sleep(1) until the counter has moved on by more than limit.
    static void spin(void *context, DWORD limit)
    {
        SimLine &line = of(context);
        line.spins.push_back(limit);
        const DWORD start = ticks(context);
        do
            line.sleepStep();
        while (!spinDone(start, ticks(context), limit));
    }

    LoopPort port() { return LoopPort{this, readBlock, inQueue, outQueue, ticks, sleepOne, spin}; }
};

std::string bytes(int count, char first = 'a')
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(first + i % 26);
    return text;
}

// The loops' tests run on both clocks: every loop ends within its limit
// (to within the clock's slack) and loses nothing.
class OnClock : public testing::TestWithParam<SimClock> {
protected:
    SimLine lineOnClock() const
    {
        SimLine line;
        line.use(GetParam());
        return line;
    }
    DWORD slack() const { return GetParam().slack; }
};
class ReadLoops : public OnClock {};
class NewReadLoop : public OnClock {};
class OldReadLoop : public OnClock {};
class ReadLoop2 : public OnClock {};
class ReadXBytes : public OnClock {};
class SerialSynch : public OnClock {};

std::string clockName(const testing::TestParamInfo<SimClock> &info)
{
    return info.param.timerUs ? "WindowsTimer" : "OneMs";
}
#define ON_BOTH_CLOCKS(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Clocks, suite, testing::Values(kFineClock, kWindowsClock), clockName)
ON_BOTH_CLOCKS(ReadLoops);
ON_BOTH_CLOCKS(NewReadLoop);
ON_BOTH_CLOCKS(OldReadLoop);
ON_BOTH_CLOCKS(ReadLoop2);
ON_BOTH_CLOCKS(ReadXBytes);
ON_BOTH_CLOCKS(SerialSynch);

using LoopFn = int (*)(const LoopPort &, char *, int);

int oldLoopSlow(const LoopPort &port, char *buffer, int length)
{
    return oldReadLoop(port, buffer, length, true);
}

struct NamedLoop {
    const char *name;
    LoopFn run;
    int cap;
};

const NamedLoop kCollectingLoops[] = {
    {"new", newReadLoop, 4096},
    {"old", oldLoopSlow, 1024},
    {"low-level", llReadLoop, 4096},
};

TEST_P(ReadLoops, DeliverExactlyTheLengthAndLeaveTheRest)
{
    for (const NamedLoop &loop : kCollectingLoops) {
        SimLine line = lineOnClock();
        line.queued = bytes(20);
        char buffer[32] = {};
        EXPECT_EQ(10, loop.run(line.port(), buffer, 10)) << loop.name;
        EXPECT_EQ(bytes(10), std::string(buffer, 10)) << loop.name;
        EXPECT_EQ(10u, line.queued.size()) << loop.name;
    }
}

TEST_P(ReadLoops, LengthCutToTheCap)
{
    for (const NamedLoop &loop : kCollectingLoops) {
        SimLine line = lineOnClock();
        line.queued = bytes(5000);
        std::vector<char> buffer(5000, 0);
        EXPECT_EQ(loop.cap, loop.run(line.port(), buffer.data(), 5000)) << loop.name;
        EXPECT_EQ(5000u - loop.cap, line.queued.size()) << loop.name;
        EXPECT_EQ(0, buffer[loop.cap]) << loop.name << " wrote past its cap";
    }
}

TEST_P(ReadLoops, ZeroAndNegativeLengthsReadNothing)
{
    for (const NamedLoop &loop : kCollectingLoops) {
        for (int length : {0, -1, -5000}) {
            SimLine line = lineOnClock();
            line.queued = bytes(8);
            char buffer[8] = {};
            EXPECT_EQ(0, loop.run(line.port(), buffer, length)) << loop.name << " " << length;
            EXPECT_EQ(0, line.reads) << loop.name;
            EXPECT_EQ(0, line.sleeps) << loop.name;
        }
    }
}

TEST_P(ReadLoops, FourQueuedOfTenRequestedEndsWhenInputRunsDry)
{
    for (const NamedLoop &loop : kCollectingLoops) {
        SimLine line = lineOnClock();
        line.queued = bytes(4);
        char buffer[10] = {};
        DWORD start = line.now;
        EXPECT_EQ(4, loop.run(line.port(), buffer, 10)) << loop.name;
        EXPECT_EQ(bytes(4), std::string(buffer, 4));
        EXPECT_LT(line.now - start, 10u + 2 * slack()) << loop.name << " waited for more";
    }
}

TEST_P(ReadLoops, LowLevelCollectsAcrossReadsAndNeverWaits)
{
    SimLine line = lineOnClock();
    line.queued = bytes(30);
    // Bytes that come while the loop reads are taken in the same call.
    line.arrivals = {{line.now, bytes(5, 'A')}};
    char buffer[64] = {};
    EXPECT_EQ(35, llReadLoop(line.port(), buffer, 64));
    EXPECT_EQ(0, line.sleeps);
    EXPECT_TRUE(line.spins.empty());
}

TEST_P(ReadLoops, LowLevelAsksForZeroOnceTheLengthIsReached)
{
    SimLine line = lineOnClock();
    line.queued = bytes(20);
    char buffer[10] = {};
    EXPECT_EQ(10, llReadLoop(line.port(), buffer, 10));
    ASSERT_EQ(2u, line.readRequests.size());
    EXPECT_EQ(10u, line.readRequests[0]);
    EXPECT_EQ(0u, line.readRequests[1]) << "the error mask is still collected";
}

TEST_P(ReadLoops, OldAndLowLevelRefuseWhileOutputQueuedOrNoInput)
{
    for (LoopFn run : {oldLoopSlow, llReadLoop}) {
        SimLine busy = lineOnClock();
        busy.queued = bytes(5);
        busy.output = [](DWORD) { return 3u; };
        char buffer[8];
        EXPECT_EQ(0, run(busy.port(), buffer, 8));
        EXPECT_EQ(0, busy.reads);

        SimLine idle = lineOnClock();
        EXPECT_EQ(0, run(idle.port(), buffer, 8));
        EXPECT_EQ(0, idle.reads);
        EXPECT_EQ(0, idle.sleeps);
    }
}

TEST_P(NewReadLoop, IdleLineGivesUpAfter300Ms)
{
    SimLine line = lineOnClock();
    char buffer[8];
    DWORD start = line.now;
    EXPECT_EQ(0, newReadLoop(line.port(), buffer, 8));
    EXPECT_GE(line.now - start, 300u);
    EXPECT_LE(line.now - start, 300u + slack());
    EXPECT_EQ(0, line.reads);
}

TEST_P(NewReadLoop, InputArrivingDuringTheWaitIsRead)
{
    SimLine line = lineOnClock();
    line.arrivals = {{line.now + 120, "hello"}};
    char buffer[8] = {};
    DWORD start = line.now;
    EXPECT_EQ(5, newReadLoop(line.port(), buffer, 8));
    EXPECT_EQ("hello", std::string(buffer, 5));
    EXPECT_GE(line.now - start, 120u);
    EXPECT_LT(line.now - start, 150u + slack());
}

TEST_P(NewReadLoop, OutputThatDoesNotDrainGivesZeroAfter300Ms)
{
    SimLine line = lineOnClock();
    line.queued = bytes(5);
    line.output = [](DWORD) { return 7u; };
    char buffer[8];
    DWORD start = line.now;
    EXPECT_EQ(0, newReadLoop(line.port(), buffer, 8));
    EXPECT_GE(line.now - start, 300u);
    EXPECT_LE(line.now - start, 300u + slack());
    EXPECT_EQ(0, line.reads);
    EXPECT_EQ(5u, line.queued.size());
}

TEST_P(NewReadLoop, OutputDrainingInTimeLetsTheReadGoOn)
{
    SimLine line = lineOnClock();
    line.queued = bytes(5);
    DWORD drained = line.now + 50;
    line.output = [drained](DWORD now) { return now < drained ? 7u : 0u; };
    char buffer[8];
    EXPECT_EQ(5, newReadLoop(line.port(), buffer, 8));
}

TEST_P(NewReadLoop, PassesArePacedBySpinZero)
{
    SimLine line = lineOnClock();
    line.queued = bytes(3);
    line.arrivals = {{line.now + 1, bytes(3, 'X')}};
    char buffer[16];
    EXPECT_EQ(6, newReadLoop(line.port(), buffer, 16));
    ASSERT_FALSE(line.spins.empty());
    for (DWORD limit : line.spins)
        EXPECT_EQ(0u, limit);
}

// After the first bytes, output that starts queuing makes the low-level
// loop refuse while input is still there: passes come back empty. The
// stall comes between the first pass and the second, one step of the
// clock apart.
void stallAfterFirstRead(SimLine &line, DWORD slack)
{
    line.queued = bytes(4);
    line.arrivals = {{line.now + 2 + slack, bytes(4, 'X')}};
    DWORD stall = line.now + 2 + slack;
    line.output = [stall](DWORD now) { return now < stall ? 0u : 1u; };
}

TEST_P(NewReadLoop, HundredthEmptyPassReturnsWhatWasDelivered)
{
    SimLine line = lineOnClock();
    stallAfterFirstRead(line, slack());
    char buffer[16] = {};
    EXPECT_EQ(4, newReadLoop(line.port(), buffer, 16));
    EXPECT_EQ(bytes(4), std::string(buffer, 4));
    EXPECT_EQ(101u, line.spins.size()) << "one delivering pass, then 100 empty ones";
}

TEST_P(NewReadLoop, HundredEmptyPassesWithNothingDeliveredGiveZero)
{
    SimLine line = lineOnClock();
    line.queued = bytes(4);
    DWORD stall = line.now + 1;
    // Output starts queuing right after the wait for it: every pass is
    // refused.
    int queries = 0;
    line.output = [&queries, stall](DWORD now) {
        return (++queries > 2 && now >= stall) ? 1u : 0u;
    };
    char buffer[16];
    EXPECT_EQ(0, newReadLoop(line.port(), buffer, 16));
    EXPECT_EQ(100u, line.spins.size());
    EXPECT_EQ(4u, line.queued.size());
}

TEST_P(OldReadLoop, PausesOneMsPerPassOnlyWhenAsked)
{
    for (bool pause : {true, false}) {
        SimLine line = lineOnClock();
        line.queued = bytes(4);
        line.readRefused = [](int read) { return read == 0; };
        char buffer[8];
        EXPECT_EQ(4, oldReadLoop(line.port(), buffer, 8, pause));
        // An empty pass, the one that reads, and the one that finds the
        // input run dry.
        EXPECT_EQ(pause ? 3u : 0u, line.spins.size());
        for (DWORD limit : line.spins)
            EXPECT_EQ(1u, limit);
    }
}

TEST_P(OldReadLoop, EmptyPassesCountedEvenWhenNotConsecutive)
{
    // Every other read comes back empty while input stays queued: the
    // count is never reset, so the 100th empty pass ends the loop, and
    // what was delivered by then is returned.
    SimLine line = lineOnClock();
    line.queued = bytes(1000);
    line.maxRead = 3;
    line.readRefused = [](int read) { return read % 2 == 1; };
    std::vector<char> buffer(1024);
    EXPECT_EQ(300, oldReadLoop(line.port(), buffer.data(), 1024, false));
    EXPECT_EQ(200, line.reads);
    EXPECT_EQ(bytes(300), std::string(buffer.data(), 300));
}

TEST_P(ReadLoop2, FirstLimitZeroDecidesAfterOneQuery)
{
    SimLine line = lineOnClock();
    char buffer[8];
    EXPECT_EQ(0, readLoop2(line.port(), buffer, 8, 0, 50));
    EXPECT_EQ(1, line.inQueries);
    EXPECT_EQ(1, line.sleeps);
    ASSERT_EQ(1u, line.readRequests.size());
    EXPECT_EQ(0u, line.readRequests[0]);
}

TEST_P(ReadLoop2, ReturnsOnceTheQueueStopsGrowingForTheGap)
{
    SimLine line = lineOnClock();
    line.queued = bytes(3);
    char buffer[10] = {};
    DWORD start = line.now;
    EXPECT_EQ(3, readLoop2(line.port(), buffer, 10, 100, 40));
    EXPECT_GE(line.now - start, 40u);
    EXPECT_LE(line.now - start, 42u + 2 * slack());
}

TEST_P(ReadLoop2, GrowthRestartsTheGap)
{
    SimLine line = lineOnClock();
    DWORD t = line.now;
    line.arrivals = {{t + 10, "ab"}, {t + 40, "cd"}, {t + 70, "ef"}};
    char buffer[10] = {};
    EXPECT_EQ(6, readLoop2(line.port(), buffer, 10, 100, 40));
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    EXPECT_GE(line.now - t, 110u);
}

TEST_P(ReadLoop2, EndsWhenTheQueueHoldsTheLength)
{
    SimLine line = lineOnClock();
    DWORD t = line.now;
    line.arrivals = {{t + 5, "abc"}, {t + 10, "defgh"}};
    char buffer[4] = {};
    EXPECT_EQ(4, readLoop2(line.port(), buffer, 4, 100, 1000));
    EXPECT_LT(line.now - t, 20u + 2 * slack());
    EXPECT_EQ(4u, line.queued.size());
}

TEST_P(ReadLoop2, EndsWhenTheQueueShrinks)
{
    SimLine line = lineOnClock();
    line.queued = bytes(6);
    // Someone else reads two bytes while the loop waits for the gap.
    line.onInQuery = [](SimLine &l) {
        if (l.inQueries == 3)
            l.queued.erase(0, 2);
    };
    char buffer[10] = {};
    EXPECT_EQ(4, readLoop2(line.port(), buffer, 10, 100, 1000));
    EXPECT_EQ(bytes(6).substr(2), std::string(buffer, 4));
    EXPECT_LT(line.sleeps, 5);
}

TEST_P(ReadXBytes, WaitsForTheLengthThenReadsOnce)
{
    SimLine line = lineOnClock();
    DWORD t = line.now;
    line.arrivals = {{t + 20, "abc"}, {t + 60, "defg"}};
    char buffer[8] = {};
    EXPECT_EQ(6, readXBytes(line.port(), buffer, 6, 500));
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    EXPECT_GE(line.now - t, 60u);
    EXPECT_LT(line.now - t, 70u + slack());
    EXPECT_EQ(1, line.reads);
}

TEST_P(ReadXBytes, TimeUpReadsWhatIsThere)
{
    SimLine line = lineOnClock();
    line.queued = "ab";
    char buffer[8] = {};
    DWORD t = line.now;
    EXPECT_EQ(2, readXBytes(line.port(), buffer, 6, 80));
    EXPECT_GE(line.now - t, 80u);
    EXPECT_LE(line.now - t, 80u + slack());
}

TEST_P(ReadXBytes, LengthZeroWaitsOneStepNegativeReadsNothing)
{
    SimLine line = lineOnClock();
    line.queued = "ab";
    char buffer[8];
    EXPECT_EQ(0, readXBytes(line.port(), buffer, 0, 500));
    EXPECT_EQ(1, line.inQueries);
    EXPECT_EQ(1, line.sleeps);
    EXPECT_EQ(2u, line.queued.size());

    SimLine other = lineOnClock();
    other.queued = "ab";
    EXPECT_EQ(0, readXBytes(other.port(), buffer, -1, 500));
    EXPECT_EQ(0, other.reads);
    EXPECT_EQ(0, other.inQueries);
}

// ---- Timed waits near the tick counter's wrap ----

struct TimedWait {
    const char *name;
    void (*prepare)(SimLine &);
    int (*run)(const LoopPort &, char *);
};

void silent(SimLine &) {}

const TimedWait kTimedWaits[] = {
    {"x-bytes", silent,
     [](const LoopPort &port, char *buffer) { return readXBytes(port, buffer, 6, 300); }},
    {"loop2 first byte", silent,
     [](const LoopPort &port, char *buffer) { return readLoop2(port, buffer, 8, 300, 20); }},
    {"loop2 gap", [](SimLine &line) { line.queued = "abc"; },
     [](const LoopPort &port, char *buffer) { return readLoop2(port, buffer, 8, 20, 300); }},
    {"new loop input", silent,
     [](const LoopPort &port, char *buffer) { return newReadLoop(port, buffer, 8); }},
    {"new loop output drain",
     [](SimLine &line) {
         line.queued = "abc";
         line.output = [](DWORD) { return 5u; };
     },
     [](const LoopPort &port, char *buffer) { return newReadLoop(port, buffer, 8); }},
};

// The clocks of the timed waits: fine, Wine's (1 ms sleeps, 16 ms ticks),
// and Windows' timer.
const SimClock kWaitClocks[] = {
    kFineClock, {"Sleep(1) of 1 ms, 16 ms ticks", 0, 16, 16}, kWindowsClock};

TEST(TimedWaits, LastTheirLimitAcrossTheWrap)
{
    for (const TimedWait &wait : kTimedWaits) {
        for (DWORD beforeWrap : {100u, 256u, 300u}) {
            for (const SimClock &clock : kWaitClocks) {
                SCOPED_TRACE(testing::Message() << wait.name << ", " << beforeWrap
                                                << " ms before the wrap, " << clock.name);
                SimLine line;
                line.now = 0u - beforeWrap;
                line.use(clock);
                wait.prepare(line);
                const DWORD start = line.now;
                char buffer[8];
                EXPECT_NO_THROW(wait.run(line.port(), buffer));
                const DWORD took = line.now - start;
                // The counter's step blurs where a wait starts and ends; the
                // gap wait begins one sleep late.
                const DWORD step = clock.timerUs ? 16 : clock.step;
                const DWORD sleep = clock.timerUs ? 16 : 1;
                EXPECT_GE(took + step, 300u);
                EXPECT_LE(took, 300u + step + sleep);
            }
        }
    }
}

TEST(TimedWaits, InfiniteLimitWaitsForItsOtherCondition)
{
    // "ab" comes at the given offset from the start, the rest 100 s in.
    struct Case {
        const char *name;
        int length;
        DWORD firstBytesAt;
        int (*run)(const LoopPort &, char *, int);
    } cases[] = {
        {"x-bytes", 6, 10,
         [](const LoopPort &port, char *buffer, int length) {
             return readXBytes(port, buffer, length, INFINITE);
         }},
        {"loop2 first byte", 6, 100000,
         [](const LoopPort &port, char *buffer, int length) {
             return readLoop2(port, buffer, length, INFINITE, 20);
         }},
        // The gap never runs out: only the length ends the wait.
        {"loop2 gap", 8, 0,
         [](const LoopPort &port, char *buffer, int length) {
             return readLoop2(port, buffer, length, 20, INFINITE);
         }},
    };
    for (const Case &c : cases) {
        for (DWORD startAt : {1000u, 0u - 100u}) {
            for (const SimClock &clock : {kWaitClocks[1], kWaitClocks[2]}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", start " << startAt << ", " << clock.name);
                SimLine line;
                line.now = startAt;
                line.use(clock);
                line.arrivals = {{startAt + c.firstBytesAt, "ab"}, {startAt + 100000, "cdefgh"}};
                char buffer[8] = {};
                int got = 0;
                EXPECT_NO_THROW(got = c.run(line.port(), buffer, c.length));
                EXPECT_EQ(c.length, got);
                EXPECT_EQ(std::string("abcdefgh").substr(0, c.length),
                          std::string(buffer, c.length));
                EXPECT_GE(line.now - startAt, 100000u);
            }
        }
    }
}

TEST_P(SerialSynch, OutputNeverSentStopsAfter1001Polls)
{
    SimLine line = lineOnClock();
    line.queued = "xy";
    line.output = [](DWORD) { return 1u; };
    EXPECT_EQ(2u, serialSynch(line.port()));
    EXPECT_EQ(1001, line.outQueries);
    EXPECT_EQ(1001, line.inQueries);
    ASSERT_EQ(1u, line.readRequests.size());
    EXPECT_EQ(0u, line.readRequests[0]) << "only the error mask is collected";
    EXPECT_EQ(0, line.sleeps);
}

TEST_P(SerialSynch, ReturnsAsSoonAsOutputIsGoneAndInputCame)
{
    SimLine line = lineOnClock();
    line.queued = "abc";
    EXPECT_EQ(3u, serialSynch(line.port()));
    EXPECT_EQ(1, line.inQueries);

    SimLine idle = lineOnClock();
    EXPECT_EQ(0u, serialSynch(idle.port()));
    EXPECT_EQ(1001, idle.inQueries);
}

} // namespace
