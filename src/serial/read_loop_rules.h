// The timed read loops' rules, over the three serial primitives, a tick
// clock and the two ways of waiting, all handed in, so that the rules can be
// run against a simulated line and clock.
#pragma once

#include "frame/win32_types.h"

// What a loop may do to a line. context is handed back to every call.
struct LoopPort {
    void *context;
    // Reads at most count of the bytes queued now; the count read.
    int (*readBlock)(void *context, char *buffer, DWORD count);
    DWORD (*inQueue)(void *context);          // received, not yet read
    DWORD (*outQueue)(void *context);         // not yet sent
    DWORD (*ticks)(void *context);            // milliseconds, 32 bits, wrapping
    void (*sleepOne)(void *context);          // Sleep(1)
    void (*spin)(void *context, DWORD limit); // spinDelay(limit)
};

const int kLoopCap = 4096;
const int kOldLoopCap = 1024;
const DWORD kDrainWait = 300;
const int kEmptyPassLimit = 100;
const int kSynchPollLimit = 1000;

// True once limit ms have passed between the tick counts start and now,
// across a wrap too; a limit of INFINITE never passes.
bool timeUp(DWORD start, DWORD now, DWORD limit);
// True once more than limit ms have passed since start, across a wrap too.
bool spinDone(DWORD start, DWORD now, DWORD limit);
// Whether ttyOldReadCommLoop pauses between passes at this baud rate.
bool oldLoopPauses(DWORD baudRate);

// Each returns the number of bytes placed at the start of buffer; none
// echoes (the exports do).
int llReadLoop(const LoopPort &port, char *buffer, int length);
int newReadLoop(const LoopPort &port, char *buffer, int length);
int oldReadLoop(const LoopPort &port, char *buffer, int length, bool pause);
int readLoop2(const LoopPort &port, char *buffer, int length, DWORD firstLimit, DWORD gapLimit);
int readXBytes(const LoopPort &port, char *buffer, int length, DWORD limit);
DWORD serialSynch(const LoopPort &port);
