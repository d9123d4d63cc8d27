// What every bench program shares: a clock, the processor time of the
// calling thread and the figure line that tools/bench collects; the line
// peers, the pump and the import patches come from the test-support core.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "support_core.h"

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

} // namespace bench
