// What every bench program shares: a clock, the processor time of the
// calling thread, the figure line that tools/bench collects, a counter
// spliced into a module's import table, and the far end of a virtual line.
#pragma once

#include <winsock2.h>
#include <windows.h>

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

// Replaces the address through which module calls function of dll (its
// import table entry) with replacement; returns the former address, or
// null when module does not import it. Used to count the calls a module
// makes; the replacement forwards to the former address.
inline void *patchImport(HMODULE module, const char *dll, const char *function, void *replacement)
{
    auto *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
    for (auto *desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
         desc->Name; ++desc) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + desc->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(
            base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), function) != 0)
                continue;
            void *former = reinterpret_cast<void *>(slots->u1.Function);
            DWORD protection;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection,
                           &protection);
            return former;
        }
    }
    return nullptr;
}

// Opens COMn for the bench's own use. overlapped: as the library opens its
// side; otherwise a plain blocking handle for a peer that writes as fast as
// it can.
inline HANDLE openLine(int comNumber, bool overlapped)
{
    char name[16];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", comNumber);
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle, &dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    SetCommState(handle, &dcb);
    SetupComm(handle, 4096, 4096);
    // Reads return at once with what has arrived, as on the library's side.
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 5000};
    SetCommTimeouts(handle, &timeouts);
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    return handle;
}

// Writes all of data on a blocking line handle; true when all went out.
inline bool writeAll(HANDLE line, const char *data, size_t length, size_t chunk = 4096)
{
    size_t sent = 0;
    while (sent < length) {
        DWORD want = static_cast<DWORD>(length - sent < chunk ? length - sent : chunk);
        DWORD done = 0;
        if (!WriteFile(line, data + sent, want, &done, nullptr) || done == 0)
            return false;
        sent += done;
    }
    return true;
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
