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
#include <vector>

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

// Every function of ZOTTA.dll's imports that the drain or its paint may
// call, timed at its import table. The names that the DLL does not import
// are left out by patchImport.
inline std::vector<ImportTimer> timeDrainCalls()
{
    HMODULE dll = GetModuleHandleA("ZOTTA.dll");
    const char *k = "kernel32.dll", *u = "user32.dll", *g = "gdi32.dll";
    return {
        timeImport<0, decltype(&ReadFile)>(dll, k, "ReadFile"),
        timeImport<1, decltype(&ClearCommError)>(dll, k, "ClearCommError"),
        timeImport<2, decltype(&WaitForSingleObject)>(dll, k, "WaitForSingleObject"),
        timeImport<3, decltype(&GetOverlappedResult)>(dll, k, "GetOverlappedResult"),
        timeImport<4, decltype(&GetLastError)>(dll, k, "GetLastError"),
        timeImport<5, decltype(&CancelIo)>(dll, k, "CancelIo"),
        timeImport<6, decltype(&GetCurrentProcessId)>(dll, k, "GetCurrentProcessId"),
        timeImport<7, decltype(&GlobalLock)>(dll, k, "GlobalLock"),
        timeImport<8, decltype(&GlobalUnlock)>(dll, k, "GlobalUnlock"),
        timeImport<9, decltype(&GetTickCount)>(dll, k, "GetTickCount"),
        timeImport<10, decltype(&PeekMessageA)>(dll, u, "PeekMessageA"),
        timeImport<11, decltype(&IsWindow)>(dll, u, "IsWindow"),
        timeImport<12, decltype(&InvalidateRect)>(dll, u, "InvalidateRect"),
        timeImport<13, decltype(&SetCaretPos)>(dll, u, "SetCaretPos"),
        timeImport<14, decltype(&UpdateWindow)>(dll, u, "UpdateWindow"),
        timeImport<15, decltype(&BeginPaint)>(dll, u, "BeginPaint"),
        timeImport<16, decltype(&EndPaint)>(dll, u, "EndPaint"),
        timeImport<17, decltype(&IsIconic)>(dll, u, "IsIconic"),
        timeImport<18, decltype(&GetSysColor)>(dll, u, "GetSysColor"),
        timeImport<19, decltype(&GetClassLongA)>(dll, u, "GetClassLongA"),
        timeImport<20, decltype(&GetWindowLongA)>(dll, u, "GetWindowLongA"),
        timeImport<21, decltype(&GetWindowLongPtrA)>(dll, u, "GetWindowLongPtrA"),
        timeImport<22, decltype(&GetWindowThreadProcessId)>(dll, u, "GetWindowThreadProcessId"),
        timeImport<23, decltype(&HideCaret)>(dll, u, "HideCaret"),
        timeImport<24, decltype(&ShowCaret)>(dll, u, "ShowCaret"),
        timeImport<25, decltype(&CreateCaret)>(dll, u, "CreateCaret"),
        timeImport<26, decltype(&DestroyCaret)>(dll, u, "DestroyCaret"),
        timeImport<27, decltype(&GetFocus)>(dll, u, "GetFocus"),
        timeImport<28, decltype(&GetGUIThreadInfo)>(dll, u, "GetGUIThreadInfo"),
        timeImport<29, decltype(&SendMessageA)>(dll, u, "SendMessageA"),
        timeImport<30, decltype(&ScrollWindow)>(dll, u, "ScrollWindow"),
        timeImport<31, decltype(&ExtTextOutA)>(dll, g, "ExtTextOutA"),
        timeImport<32, decltype(&SetBkMode)>(dll, g, "SetBkMode"),
        timeImport<33, decltype(&SelectObject)>(dll, g, "SelectObject"),
        timeImport<34, decltype(&SetTextColor)>(dll, g, "SetTextColor"),
        timeImport<35, decltype(&SetBkColor)>(dll, g, "SetBkColor"),
        timeImport<36, decltype(&GetStockObject)>(dll, g, "GetStockObject"),
        timeImport<37, decltype(&RedrawWindow)>(dll, u, "RedrawWindow"),
        timeImport<38, decltype(&SystemParametersInfoA)>(dll, u, "SystemParametersInfoA"),
        timeImport<39, decltype(&GetDC)>(dll, u, "GetDC"),
        timeImport<40, decltype(&ReleaseDC)>(dll, u, "ReleaseDC"),
        timeImport<41, decltype(&ScrollWindowEx)>(dll, u, "ScrollWindowEx"),
        timeImport<42, decltype(&InvalidateRgn)>(dll, u, "InvalidateRgn"),
        timeImport<43, decltype(&CreateRectRgn)>(dll, g, "CreateRectRgn"),
        timeImport<44, decltype(&CreateRectRgnIndirect)>(dll, g, "CreateRectRgnIndirect"),
        timeImport<45, decltype(&CombineRgn)>(dll, g, "CombineRgn"),
        timeImport<46, decltype(&GetRgnBox)>(dll, g, "GetRgnBox"),
        timeImport<47, decltype(&DeleteObject)>(dll, g, "DeleteObject"),
        timeImport<48, decltype(&GetClipBox)>(dll, g, "GetClipBox"),
        timeImport<49, decltype(&IntersectRect)>(dll, u, "IntersectRect"),
        timeImport<50, decltype(&ScrollDC)>(dll, u, "ScrollDC"),
        timeImport<51, decltype(&GetUpdateRgn)>(dll, u, "GetUpdateRgn"),
        timeImport<52, decltype(&OffsetRgn)>(dll, g, "OffsetRgn"),
    };
}

// The calls per unit (a block of 1024 bytes, or a repaint) timed since
// resetCallSlots: how many, what each costs, and what is spent besides.
inline void noteBudget(const char *what, double totalSeconds, double units)
{
    note("%s ('paint' = made inside UpdateWindow or RedrawWindow):", what);
    double outer = 0, outerCalls = 0, paintCalls = 0;
    for (const CallSlot &slot : callSlots) {
        if (!slot.name || slot.calls == 0)
            continue;
        LONG top = slot.calls - slot.nested;
        note("  %-24s %6.2f per unit (paint %5.2f), %7.1f us each, %6.1f us per unit",
             slot.name, slot.calls / units, slot.nested / units, slot.seconds * 1e6 / slot.calls,
             slot.seconds * 1e6 / units);
        outer += slot.seconds - slot.nestedSeconds;
        outerCalls += top;
        paintCalls += slot.nested;
    }
    note("  per unit: %.1f imported calls made directly, %.1f inside the paint; %.1f us, of "
         "which the direct calls %.1f us and the rest (the library's code, the window system's dispatch) %.1f us",
         outerCalls / units, paintCalls / units, totalSeconds * 1e6 / units, outer * 1e6 / units,
         (totalSeconds - outer) * 1e6 / units);
}

} // namespace bench
