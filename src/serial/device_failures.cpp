// Devices whose reads and writes keep failing with errors that say nothing
// of a removal. Some USB serial adapters, unplugged, answer every call with
// ERROR_GEN_FAILURE (31), which drivers also give for a passing fault: one
// failure proves nothing, but a device that fails every read and write for
// a second is taken for gone.
#include "frame/internal.h"

#include "comm_errors.h"

namespace {

const DWORD kFailingLimit = 1000;
// More devices than failing at once in one process: one beyond them is
// left to the removal errors alone.
const int kTrackedMax = 32;

// An entry per device whose reads and writes have failed since it last
// answered, with the tick of the first of those failures. A slot is
// claimed with an interlocked exchange, so windows of several threads can
// share the table; each device is used by the thread of its window.
struct FailingDevice {
    void *volatile device; // null: free
    DWORD since;
};
FailingDevice failing[kTrackedMax];

FailingDevice *entryOf(HANDLE device)
{
    for (FailingDevice &entry : failing) {
        if (entry.device == device)
            return &entry;
    }
    return nullptr;
}

} // namespace

bool failedTooLong(HANDLE device, DWORD error)
{
    if (endedByDevice(error)) {
        deviceAnswered(device);
        return false;
    }
    const DWORD now = GetTickCount();
    if (FailingDevice *entry = entryOf(device))
        return now - entry->since >= kFailingLimit;
    for (FailingDevice &entry : failing) {
        if (!InterlockedCompareExchangePointer(&entry.device, device, nullptr)) {
            entry.since = now;
            break;
        }
    }
    return false;
}

void deviceAnswered(HANDLE device)
{
    if (FailingDevice *entry = entryOf(device))
        InterlockedCompareExchangePointer(&entry->device, nullptr, device);
}
