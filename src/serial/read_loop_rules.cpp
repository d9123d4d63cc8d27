// Decisions of the timed read loops.
#include "read_loop_rules.h"

namespace {

// Waits Sleep(1) steps until limit ms have passed or until ready says so.
template <typename Ready> void waitUntil(const LoopPort &port, DWORD limit, Ready ready)
{
    const DWORD start = port.ticks(port.context);
    for (;;) {
        port.sleepOne(port.context);
        if (timeUp(start, port.ticks(port.context), limit))
            return;
        if (ready())
            return;
    }
}

// The passes shared by the new and the old loop: read while bytes come,
// stop once the length is delivered or the input has run dry after some
// bytes, give up after kEmptyPassLimit passes that brought nothing. Bytes
// taken from the device before giving up are still delivered.
template <typename Pass> int collect(const LoopPort &port, char *buffer, int length, Pass pass)
{
    int delivered = 0;
    int emptyPasses = 0;
    for (;;) {
        int n = pass(buffer + delivered, length - delivered);
        if (n > 0) {
            delivered += n;
            if (delivered >= length)
                return delivered;
            continue;
        }
        if (delivered > 0 && port.inQueue(port.context) == 0)
            return delivered;
        // The count is never reset: empty passes need not be consecutive.
        if (++emptyPasses >= kEmptyPassLimit)
            return delivered;
    }
}

} // namespace

bool timeUp(DWORD start, DWORD now, DWORD limit)
{
    // A deadline (start + limit) would wrap for a large limit or a start
    // near the wrap, and a counter stepping by 16 ms can jump over one that
    // falls just before the wrap: the elapsed time has neither fault.
    return limit != INFINITE && static_cast<DWORD>(now - start) >= limit;
}

bool spinDone(DWORD start, DWORD now, DWORD limit)
{
    return static_cast<DWORD>(now - start) > limit;
}

bool oldLoopPauses(DWORD baudRate)
{
    static const DWORD slowRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
    for (DWORD rate : slowRates) {
        if (rate == baudRate)
            return true;
    }
    return false;
}

// The loops that do not wait read only while no output is queued and some
// input is.
static bool readableNow(const LoopPort &port)
{
    return port.outQueue(port.context) == 0 && port.inQueue(port.context) != 0;
}

int llReadLoop(const LoopPort &port, char *buffer, int length)
{
    if (length <= 0 || !readableNow(port))
        return 0;
    if (length > kLoopCap)
        length = kLoopCap;

    int delivered = 0;
    for (;;) {
        // Once the length is reached this asks for 0 bytes: nothing is read,
        // but the device's error mask is still collected.
        int n = port.readBlock(port.context, buffer + delivered,
                               static_cast<DWORD>(length - delivered));
        if (n <= 0)
            break;
        delivered += n;
        if (port.inQueue(port.context) == 0)
            break;
    }
    return delivered;
}

int newReadLoop(const LoopPort &port, char *buffer, int length)
{
    if (length <= 0)
        return 0;

    auto outQueue = [&] { return port.outQueue(port.context); };
    auto inQueue = [&] { return port.inQueue(port.context); };
    if (outQueue() != 0)
        waitUntil(port, kDrainWait, [&] { return outQueue() == 0; });
    if (outQueue() != 0)
        return 0;
    if (inQueue() == 0)
        waitUntil(port, kDrainWait, [&] { return inQueue() != 0; });
    if (inQueue() == 0)
        return 0;

    if (length > kLoopCap)
        length = kLoopCap;
    return collect(port, buffer, length, [&](char *at, int remaining) {
        port.spin(port.context, 0);
        return llReadLoop(port, at, remaining);
    });
}

int oldReadLoop(const LoopPort &port, char *buffer, int length, bool pause)
{
    if (length <= 0 || !readableNow(port))
        return 0;
    if (length > kOldLoopCap)
        length = kOldLoopCap;
    return collect(port, buffer, length, [&](char *at, int remaining) {
        if (pause)
            port.spin(port.context, 1);
        return port.readBlock(port.context, at, static_cast<DWORD>(remaining));
    });
}

int readLoop2(const LoopPort &port, char *buffer, int length, DWORD firstLimit, DWORD gapLimit)
{
    if (length <= 0)
        return 0;

    DWORD queued;
    DWORD start = port.ticks(port.context);
    for (;;) {
        queued = port.inQueue(port.context);
        port.sleepOne(port.context);
        if (queued >= 1)
            break;
        if (timeUp(start, port.ticks(port.context), firstLimit))
            break;
    }

    if (queued != 0) {
        // Wait for the input to stop growing: each change restarts the gap,
        // a shrinking queue (someone else read) ends the wait.
        start = port.ticks(port.context);
        for (;;) {
            port.sleepOne(port.context);
            DWORD previous = queued;
            queued = port.inQueue(port.context);
            if (queued != previous) {
                start = port.ticks(port.context);
                if (queued < previous)
                    break;
            }
            if (static_cast<int>(queued) >= length)
                break;
            if (timeUp(start, port.ticks(port.context), gapLimit))
                break;
        }
    }

    int count = static_cast<int>(queued) <= length ? static_cast<int>(queued) : length;
    if (count < 0)
        count = length;
    return port.readBlock(port.context, buffer, static_cast<DWORD>(count));
}

int readXBytes(const LoopPort &port, char *buffer, int length, DWORD limit)
{
    if (length < 0)
        return 0;
    const DWORD start = port.ticks(port.context);
    for (;;) {
        DWORD queued = port.inQueue(port.context);
        port.sleepOne(port.context);
        if (static_cast<int>(queued) >= length)
            break;
        if (timeUp(start, port.ticks(port.context), limit))
            break;
    }
    return port.readBlock(port.context, buffer, static_cast<DWORD>(length));
}

DWORD serialSynch(const LoopPort &port)
{
    char scratch[1];
    port.readBlock(port.context, scratch, 0);
    DWORD input = 0;
    for (int polls = 1;; ++polls) {
        DWORD output = port.outQueue(port.context);
        input = port.inQueue(port.context);
        if (output == 0 && input != 0)
            return input;
        if (polls > kSynchPollLimit)
            return input;
    }
}
