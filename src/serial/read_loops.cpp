// The timed read loops over a window's serial line, and spinDelay.
//
// Each loop reads straight into the caller's buffer, never into the
// module's scratch views: those are shared by every window and, being named
// mappings, by every process, so two loops could mix their data and any
// process could read a line's data there.
#include "frame/internal.h"

#include "read_loop_rules.h"

namespace {

HWND windowOf(void *context)
{
    return static_cast<HWND>(context);
}

int readBlock(void *context, char *buffer, DWORD count)
{
    return ttyReadCommBlock(windowOf(context), buffer, count);
}

DWORD inQueue(void *context)
{
    return ttyComStatInQue(windowOf(context));
}

DWORD outQueue(void *context)
{
    return ttyComStatOutQue(windowOf(context));
}

DWORD ticks(void *)
{
    return GetTickCount();
}

void sleepOne(void *)
{
    Sleep(1);
}

void spin(void *, DWORD limit)
{
    spinDelay(limit);
}

LoopPort linePort(HWND window)
{
    return LoopPort{window, readBlock, inQueue, outQueue, ticks, sleepOne, spin};
}

// Puts the bytes being returned on the screen when localEcho is set.
void echo(HWND window, TtyState *state, const char *buffer, int count)
{
    if (count <= 0 || !state->localEcho)
        return;
    // A host that calls the loop again and again holds the thread as a
    // drain does: the echo is drawn once per display frame, and what comes
    // between frames goes to the window's next paint.
    screenWriteDamage(window, buffer, count);
    if (repaintInFrame(window)) {
        UpdateWindow(window);
        moveCaret(window);
    } else {
        markDamage(window);
    }
}

// For the loops that hold the state only to echo what they read.
int echoed(HWND window, const char *buffer, int count)
{
    StateLock lock(window);
    if (!lock)
        return count;
    echo(window, lock.state, buffer, count);
    return count;
}

} // namespace

void spinDelay(DWORD limit)
{
    // The pause lasts until the tick counter has moved on by more than
    // limit: its length is set by the counter's steps alone. Between two
    // readings the thread sleeps for a millisecond instead of spinning, so
    // the wait gives the processor up; that is finer than the counter's
    // step, so the pause ends at the same step as a spin would.
    DWORD start = GetTickCount();
    while (!spinDone(start, GetTickCount(), limit))
        Sleep(1);
}

int WINAPI ttyReadCommLoop(HWND window, LPSTR buffer, int length)
{
    return ttyNewReadCommLoop(window, buffer, length);
}

int WINAPI ttyNewReadCommLoop(HWND window, LPSTR buffer, int length)
{
    if (length <= 0 || !buffer)
        return 0;
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (!lock->networkMode) {
            int delivered = newReadLoop(linePort(window), buffer, length);
            echo(window, lock.state, buffer, delivered);
            return delivered;
        }
    }
    return ttySocketRecv(window, buffer, length);
}

int WINAPI ttyOldReadCommLoop(HWND window, LPSTR buffer, int length)
{
    if (length <= 0 || !buffer)
        return 0;
    StateLock lock(window);
    if (!lock)
        return 0;
    int delivered =
        oldReadLoop(linePort(window), buffer, length, oldLoopPauses(ttyGetBaudRate(window)));
    echo(window, lock.state, buffer, delivered);
    return delivered;
}

int WINAPI ttyLLReadCommLoop(HWND window, LPSTR buffer, int length)
{
    if (length <= 0 || !buffer)
        return 0;
    StateLock lock(window);
    if (!lock)
        return 0;
    // Never echoes: the new loop builds on it and echoes once at its end.
    return llReadLoop(linePort(window), buffer, length);
}

int WINAPI ttyReadCommLoop2(HWND window, LPSTR buffer, int length, DWORD firstLimit, DWORD gapLimit)
{
    if (length <= 0 || !buffer)
        return 0;
    // The state is not held during the waits, only for the echo.
    int count = readLoop2(linePort(window), buffer, length, firstLimit, gapLimit);
    return echoed(window, buffer, count);
}

int WINAPI ttyReadCommXBytes(HWND window, LPSTR buffer, int length, DWORD limit)
{
    if (length < 0 || !buffer)
        return 0;
    int count = readXBytes(linePort(window), buffer, length, limit);
    return echoed(window, buffer, count);
}

DWORD WINAPI ttySerialSynch(HWND window)
{
    return serialSynch(linePort(window));
}
