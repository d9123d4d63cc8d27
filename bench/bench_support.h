// What every bench program shares: a clock, the processor time of the
// calling thread and the figure line that tools/bench collects; the line
// peers, the pump and the import patches come from the test-support core.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "support_core.h"

#include <x86intrin.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace bench {

inline double seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The processor's time-stamp counter in seconds: far cheaper to read than
// the performance counter under Wine, for timing calls of a few
// microseconds without slowing them down.
inline double stampSeconds()
{
    static const double perSecond = [] {
        double t0 = seconds();
        unsigned long long c0 = __rdtsc();
        while (seconds() - t0 < 0.05) {
        }
        return static_cast<double>(__rdtsc() - c0) / (seconds() - t0);
    }();
    return static_cast<double>(__rdtsc()) / perSecond;
}

// Processor time of the calling thread in seconds (kernel and user). Under
// Wine it moves in steps of the clock tick (10 ms), so a figure sums it over
// rounds long enough for the step not to matter.
inline double threadCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME &t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) / 1e7;
    };
    return value(kernel) + value(user);
}

// One figure, one line: tools/bench collects the lines that start with
// "figure" into its summary. met is "met", "MISSED" or "-" (no target).
inline void figure(const char *id, const char *text, const char *met)
{
    std::printf("figure %-4s %s  [%s]\n", id, text, met);
    std::fflush(stdout);
}

inline void note(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  ");
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
    va_end(args);
}

using zt::patchImport;
using zt::pumpPending;
using zt::writeAll;

// Opens COMn for the bench's own use, at 115200 baud. overlapped: as the
// library opens its side; otherwise a plain blocking handle for a peer that
// writes as fast as it can.
inline HANDLE openLine(int comNumber, bool overlapped)
{
    return zt::openLine(comNumber, overlapped, 115200);
}

// Empties what is queued on the line (a run's leftovers must not count in
// the next one).
inline void drainLine(HANDLE line)
{
    PurgeComm(line, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

// The middle value of count values (sorted in place).
inline double median(double *values, int count)
{
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && values[j] < values[j - 1]; --j) {
            double t = values[j];
            values[j] = values[j - 1];
            values[j - 1] = t;
        }
    return values[count / 2];
}

// Committed private pages of the process, by walking its address space
// (Wine's GetProcessMemoryInfo reports no PrivateUsage).
inline double committedPrivate()
{
    double total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (char *at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<char *>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += static_cast<double>(info.RegionSize);
        if (static_cast<char *>(info.BaseAddress) + info.RegionSize < at)
            break;
    }
    return total;
}

// Wine answers GetProcessHandleCount with 0; there every handle value is
// probed instead (its handles are small multiples of 4).
inline const char *handleSource = "GetProcessHandleCount";
inline DWORD handleCount()
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    handleSource = "GetHandleInformation probe";
    count = 0;
    DWORD flags;
    for (ULONG_PTR value = 4; value < 0x20000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    return count;
}

// ---- Calls timed at a module's import table ----

// What the calls to one imported function cost while timing is on. A call
// made while another timed call runs (the paint's calls inside
// UpdateWindow) counts as nested: its time is inside the outer call's too.
struct CallSlot {
    const char *name;
    LONG calls;
    LONG nested;
    double seconds;
    double nestedSeconds;
};
const int kCallSlots = 64;
inline CallSlot callSlots[kCallSlots];
inline int callDepth = 0;

template <int Slot, typename F>
struct TimedImport;
template <int Slot, typename R, typename... A>
struct TimedImport<Slot, R(WINAPI *)(A...)> {
    static inline R(WINAPI *real)(A...) = nullptr;
    static R WINAPI call(A... args)
    {
        CallSlot &slot = callSlots[Slot];
        bool nested = callDepth > 0;
        ++callDepth;
        double t0 = stampSeconds();
        R result = real(args...);
        double spent = stampSeconds() - t0;
        --callDepth;
        ++slot.calls;
        slot.seconds += spent;
        if (nested) {
            ++slot.nested;
            slot.nestedSeconds += spent;
        }
        return result;
    }
};

// One entry of the import table pointed at a timing wrapper; put back by
// restore. Single-threaded: only the thread that runs the module's code
// may call through the patched entries while timing is on.
struct ImportTimer {
    HMODULE module;
    const char *dll;
    const char *name;
    void *real;
    void restore()
    {
        if (real)
            patchImport(module, dll, name, real);
        real = nullptr;
    }
};

template <int Slot, typename F>
ImportTimer timeImport(HMODULE module, const char *dll, const char *name)
{
    static_assert(Slot < kCallSlots, "too many timed imports");
    callSlots[Slot] = CallSlot{name, 0, 0, 0, 0};
    void *real = patchImport(module, dll, name,
                             reinterpret_cast<void *>(&TimedImport<Slot, F>::call));
    TimedImport<Slot, F>::real = reinterpret_cast<F>(real);
    return ImportTimer{module, dll, name, real};
}

inline void resetCallSlots()
{
    for (CallSlot &slot : callSlots) {
        slot.calls = slot.nested = 0;
        slot.seconds = slot.nestedSeconds = 0;
    }
}

} // namespace bench
