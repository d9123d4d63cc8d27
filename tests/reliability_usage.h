// What the reliability tests count to find leaks: open kernel handles and
// committed private memory of the test process, read in ways that work
// under Wine as well as on Windows.
#pragma once

#include <windows.h>

namespace reliability {

// Open kernel handles. GetProcessHandleCount reports 0 under Wine, so the
// handle values are probed as well and the larger count is taken. Each
// probe is a request to the Wine server, which a busy machine answers
// slowly; Wine gives out the lowest free value, so the values in use lie
// close together, and the probe ends after a long run of free ones.
inline DWORD openHandles()
{
    DWORD reported = 0;
    GetProcessHandleCount(GetCurrentProcess(), &reported);
    const DWORD kFreeRun = 4096;
    DWORD probed = 0;
    DWORD free = 0;
    for (ULONG_PTR value = 4; value < 0x20000 && free < kFreeRun; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++probed;
            free = 0;
        } else {
            ++free;
        }
    }
    return reported > probed ? reported : probed;
}

// Committed private memory, from a walk of the address space (the process
// counters are not filled in under Wine).
inline SIZE_T privateBytes()
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    const char *address = nullptr;
    while (VirtualQuery(address, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += info.RegionSize;
        const char *next = static_cast<const char *>(info.BaseAddress) + info.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

} // namespace reliability
