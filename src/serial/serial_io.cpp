// Byte and block I/O, queue status, purge and event mask on a window's
// serial device.
#include "frame/internal.h"

#include "comm_errors.h"
#include "dcb_setup.h"
#include "port_names.h"

#include <cstring>

namespace {

// How long a read that the device left pending may take: with the read
// time-outs it returns at once.
const DWORD kReadWait = 1000;
// The most a read takes from a device that cannot tell its queue: the input
// queue the library asks for.
const DWORD kUntoldReadMax = 65536;
// How long beyond the device's own write time-out a pending write is waited
// for: the device starts its timer only once it takes the request up.
const DWORD kWriteMargin = 1000;
// How long a cancelled operation may take to come back; a device that is
// closed because it did not is waited for as long again.
const DWORD kCancelWait = 1000;
const int kErrorTextSize = 24;

void showCommErrors(HWND window, DWORD mask, BOOL displayErrors)
{
    char text[kErrorTextSize];
    int length = formatCommErrors(text, sizeof text, mask, displayErrors);
    if (length > 0)
        screenWrite(window, text, length);
}

const int kLostTextSize = 32;

} // namespace

// Later calls find no device.
void endLost(HWND window, TtyState *state, DWORD error)
{
    // Named as the Connect command's boxes name it.
    char device[kDeviceNameTextSize + 16];
    deviceLabelOf(window, state, device, sizeof device);
    char tag[sizeof device + 8];
    char text[kLostTextSize];
    formatDeviceLost(tag, sizeof tag, text, sizeof text, device, error);
    netDiagnostic(window, text, tag);
    closeSerial(window, state);
}

namespace {

// After a device call failed with error: a device that Windows reports gone
// ends the connection. True when it did; the record is then not to be used
// for the device any more.
bool endIfGone(HWND window, TtyState *state, DWORD error)
{
    if (!state->commHandle || !deviceGone(error))
        return false;
    endLost(window, state, error);
    return true;
}

// After a read or write failed with error: as endIfGone, and a device
// whose reads and writes have all failed for a second is taken for gone
// too.
bool endIfFailing(HWND window, TtyState *state, DWORD error)
{
    if (!state->commHandle)
        return false;
    if (!deviceGone(error) && !failedTooLong(state->commHandle, error))
        return false;
    endLost(window, state, error);
    return true;
}

enum class Status {
    Counted,  // the counts are the device's
    Unknown,  // the device would not say: counts of zero
    NoDevice, // none open, or it has just been found gone
};

// Fills status with the device's queue counts; the device hands over (and
// clears) its error mask with them.
Status queryDevice(HWND window, TtyState *state, COMSTAT *status)
{
    std::memset(status, 0, sizeof *status);
    if (!state->commHandle)
        return Status::NoDevice;
    DWORD errors = 0;
    if (RemotePort *remote = remotePortOf(window, state)) {
        if (!queryRemotePort(window, state, remote, status, &errors))
            return Status::NoDevice;
        showCommErrors(window, errors, state->displayErrors);
        return Status::Counted;
    }
    if (!ClearCommError(state->commHandle, &errors, status)) {
        DWORD error = GetLastError();
        std::memset(status, 0, sizeof *status);
        return endIfGone(window, state, error) ? Status::NoDevice : Status::Unknown;
    }
    deviceAnswered(state->commHandle);
    showCommErrors(window, errors, state->displayErrors);
    return Status::Counted;
}

// Waits up to limit ms for an operation that the device left pending. One
// still running then is cancelled and waited for, up to kCancelWait: it
// must not touch the caller's memory after we return, and its record must
// be free for the window's next operation. done is the count it moved, a
// cancelled or failed one included; true when it finished without failing
// (a completion that beat the cancel counts as well). One that has not
// come back from the cancel either fails with ERROR_IO_INCOMPLETE.
bool completePending(HANDLE device, OVERLAPPED *record, DWORD limit, DWORD *done)
{
    *done = 0;
    if (WaitForSingleObject(record->hEvent, limit) != WAIT_OBJECT_0) {
        CancelIo(device);
        WaitForSingleObject(record->hEvent, kCancelWait);
    }
    return GetOverlappedResult(device, record, done, FALSE) != FALSE;
}

// After a pending operation failed with error. A device that keeps an
// operation past its cancel does not answer: the connection ends as for a
// device that is gone, and the close (PurgeComm's aborts, then the handle)
// ends what the device still holds, which is waited for once more. The
// line on the screen paints, so the record is not read after it.
void endFailedPending(HWND window, TtyState *state, const OVERLAPPED *record, DWORD error)
{
    if (error != ERROR_IO_INCOMPLETE) {
        endIfFailing(window, state, error);
        return;
    }
    HANDLE finished = record->hEvent;
    if (state->commHandle)
        endLost(window, state, error);
    WaitForSingleObject(finished, kCancelWait);
}

// How long a pending write of length bytes may run: the device's own
// time-out for it (which lets every byte out at the line's pace), and the
// margin. Only a device that does not keep its time-out reaches the end.
DWORD writeWait(HANDLE device, const TtyState *state, DWORD length)
{
    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(device, &timeouts) || writeTimeLimit(timeouts, length) == INFINITE)
        lineTimeouts(&timeouts, state->baudRate);
    DWORD limit = writeTimeLimit(timeouts, length);
    return limit < INFINITE - 1 - kWriteMargin ? limit + kWriteMargin : INFINITE - 1;
}

// Serial writes report no failure, so nothing is returned. A write the
// device gave up (its time-out, flow control holding the line) counts what
// it sent.
void writeDevice(HWND window, TtyState *state, const char *data, DWORD length, bool countOffset)
{
    HANDLE device = state->commHandle;
    if (!device || length == 0)
        return;
    if (RemotePort *remote = remotePortOf(window, state)) {
        logSent(window, data, static_cast<int>(length));
        writeRemotePort(window, state, remote, data, length, countOffset);
        return;
    }
    OVERLAPPED *record = ioRecord(state, IoDirection::write);
    if (!record)
        return;
    logSent(window, data, static_cast<int>(length));
    DWORD done = 0;
    if (WriteFile(device, data, length, &done, record)) {
        deviceAnswered(device);
        return;
    }
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        endIfFailing(window, state, error);
        return;
    }
    bool finished = completePending(device, record, writeWait(device, state, length), &done);
    error = GetLastError();
    if (countOffset)
        state->writeOverlapped.Offset += done;
    if (finished)
        deviceAnswered(device);
    else
        endFailedPending(window, state, record, error);
}

} // namespace

int WINAPI ttyReadCommBlock(HWND window, LPSTR buffer, DWORD requested)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    // The count comes back as a signed int, and a "negative" request is a
    // caller's fault rather than a wish for everything queued.
    if (static_cast<LONG>(requested) < 0)
        return 0;

    COMSTAT status;
    Status known = queryDevice(window, lock.state, &status);
    if (known == Status::NoDevice)
        return 0;
    // A device that cannot tell its queue still hands over what it holds:
    // with the read time-outs the read returns at once with that.
    DWORD count = requested;
    if (known == Status::Counted && status.cbInQue < count)
        count = status.cbInQue;
    if (known == Status::Unknown && kUntoldReadMax < count)
        count = kUntoldReadMax;
    // A request of 0 only collects the error mask.
    if (count == 0 || !buffer)
        return 0;
    if (RemotePort *remote = remotePortOf(window, lock.state))
        return readRemotePort(remote, buffer, count);

    HANDLE device = lock->commHandle;
    OVERLAPPED *record = ioRecord(lock.state, IoDirection::read);
    if (!record)
        return 0;
    // The device reads into a buffer of the library's own, copied out once
    // the request is over: one that the device keeps past its cancel may
    // write into its buffer after this call returned, and that buffer is
    // then left to it rather than the caller's memory.
    char *landing = static_cast<char *>(HeapAlloc(GetProcessHeap(), 0, count));
    if (!landing)
        return 0;
    DWORD done = 0;
    if (ReadFile(device, landing, count, &done, record)) {
        deviceAnswered(device);
        std::memcpy(buffer, landing, done);
        HeapFree(GetProcessHeap(), 0, landing);
        return static_cast<int>(done);
    }
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        HeapFree(GetProcessHeap(), 0, landing);
        endIfFailing(window, lock.state, error);
        return 0;
    }
    bool finished = completePending(device, record, kReadWait, &done);
    error = GetLastError();
    if (!finished && error == ERROR_IO_INCOMPLETE) {
        endFailedPending(window, lock.state, record, error);
        // Still under way after the close: its buffer stays its own. The
        // line that endFailedPending shows paints, so the record is read
        // only while the window lives.
        if (!lock.windowDestroyed() && HasOverlappedIoCompleted(record))
            HeapFree(GetProcessHeap(), 0, landing);
        return 0;
    }
    // A request that ended cancelled or failed still moved what it counts:
    // those bytes have left the device's queue.
    std::memcpy(buffer, landing, done);
    HeapFree(GetProcessHeap(), 0, landing);
    lock->readOverlapped.Offset += done;
    if (finished)
        deviceAnswered(device);
    else
        endFailedPending(window, lock.state, record, error);
    return static_cast<int>(done);
}

int WINAPI ttyReadCommByte(HWND window, LPSTR buffer)
{
    StateLock lock(window);
    if (!lock || !buffer)
        return 0;
    int count = ttyReadCommBlock(window, buffer, 1);
    // Shown whatever localEcho says.
    if (count > 0) {
        screenWrite(window, buffer, 1);
        UpdateWindow(window);
    }
    return count;
}

int WINAPI ttyWriteCommByte(HWND window, int character)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (!lock->networkMode) {
            char byte = static_cast<char>(character & 0xFF);
            writeDevice(window, lock.state, &byte, 1, false);
            return 1;
        }
    }
    return socketSendByte(window, static_cast<unsigned char>(character & 0xFF));
}

int WINAPI ttyWriteCommBlock(HWND window, LPCSTR data, int length)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (!lock->networkMode) {
            if (!data || length <= 0)
                return 1;
            writeDevice(window, lock.state, data, static_cast<DWORD>(length), true);
            // The echo shows what was handed in, whether or not it went out.
            if (lock->localEcho) {
                screenWrite(window, data, length);
                UpdateWindow(window);
            }
            return 1;
        }
    }
    return socketSend(window, data, length);
}

DWORD WINAPI ttyComStatInQue(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    COMSTAT status;
    queryDevice(window, lock.state, &status);
    return status.cbInQue;
}

DWORD WINAPI ttyComStatOutQue(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    COMSTAT status;
    queryDevice(window, lock.state, &status);
    return status.cbOutQue;
}

int WINAPI ttyFlushComm(HWND window, int selector)
{
    StateLock lock(window);
    if (!lock || lock->networkMode || !lock->commHandle)
        return 0;
    if (RemotePort *remote = remotePortOf(window, lock.state))
        return purgeRemotePort(remote, selector);
    DWORD flags = selector == 0 ? (PURGE_TXABORT | PURGE_TXCLEAR) : (PURGE_RXABORT | PURGE_RXCLEAR);
    return PurgeComm(lock->commHandle, flags);
}

DWORD WINAPI ttyGetCommEventMask(HWND window, int)
{
    StateLock lock(window);
    if (!lock || !lock->commHandle)
        return 0;
    // The mask a local open sets, which the drain relies on.
    if (remotePortOf(window, lock.state))
        return EV_RXCHAR;
    DWORD mask = 0;
    if (!GetCommMask(lock->commHandle, &mask))
        return 0;
    return mask;
}
