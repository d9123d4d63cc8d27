// Opening, configuring and closing a window's serial device.
#include "frame/internal.h"

#include "dcb_setup.h"
#include "port_names.h"

#include <cstring>

namespace {

// The input queue holds what arrives while the window's thread is busy
// elsewhere (a dialog or a message box holds the host's timer, so the
// drain): 64 KB last 5.7 s at 115200 baud. The output queue needs no more
// than a block.
const DWORD kInputQueueSize = 65536;
const DWORD kOutputQueueSize = 4096;
// The notification code that onCommNotify receives for received data
// (CN_EVENT of the comm-notification scheme).
const LPARAM kCommNotifyEvent = 4;

const int kOpened = 1;
const int kNoDevice = -1;
const int kSettingsRefused = -2;

// The device this process opened for the shared record and still holds.
// The record's own handle may be another's: one a host stored with
// ttyInsertDupedHandle, or another process's value, meaningless here.
HANDLE sharedDeviceOpened = nullptr;

int openSerial(HWND window, StateLock &lock)
{
    TtyState *state = lock.state;
    // Opening over a held device would lose its handle; the connection
    // stays as it is.
    if (state->connected && state->commHandle)
        return kOpened;

    HCURSOR savedCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));

    char name[kDeviceNameTextSize];
    bool named;
    deviceNameOf(window, state, name, sizeof name, &named);
    if (named && isRemotePortName(name)) {
        int rc = openRemotePort(window, lock, name);
        SetCursor(savedCursor);
        return rc;
    }
    // The port-number rule's names open as they always have; a name set
    // for the window opens in the device namespace.
    char path[kDevicePathSize];
    if (named)
        devicePathOf(path, sizeof path, name);
    else
        formatText(path, sizeof path, "%s", name);

    // No sharing: a port that someone else holds does not open.
    HANDLE device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        SetCursor(savedCursor);
        return kNoDevice;
    }
    if (state == sharedState) {
        // One this process opened there before and that a stored handle has
        // since replaced is still this process's to close.
        if (HANDLE replaced = takeDeviceOpenedHere(state))
            CloseHandle(replaced);
        sharedDeviceOpened = device;
    }
    state->commHandle = device;

    // The comm-notification drain relies on received characters being
    // reported.
    SetCommMask(device, EV_RXCHAR);
    SetupComm(device, kInputQueueSize, kOutputQueueSize);

    // The settings bring the time-outs with them.
    int rc = setupConnection(window);
    if (rc == kOpened) {
        state->connected = 1;
        timerSuspended = 0;
        EscapeCommFunction(device, SETDTR);
        // connected is set first: the caret and the drain act only on a
        // connected window.
        onSetFocus(window);
        if (onCommNotify(window, reinterpret_cast<WPARAM>(device), kCommNotifyEvent) < 0) {
            // The window went during the drain, and its device with it.
            lock.windowDestroyed();
            SetCursor(savedCursor);
            return 0;
        }
    } else {
        state->connected = 0;
        CloseHandle(takeDeviceOpenedHere(state));
        state->commHandle = nullptr;
    }

    SetCursor(savedCursor);
    return rc;
}

} // namespace

HANDLE takeDeviceOpenedHere(TtyState *state)
{
    if (state != sharedState)
        return state->commHandle;
    HANDLE device = sharedDeviceOpened;
    sharedDeviceOpened = nullptr;
    return device;
}

void closeSerial(HWND window, TtyState *state)
{
    // The caret goes while the window still counts as connected.
    onKillFocus(window);
    state->connected = 0;
    // A port opened here goes even when the record holds another handle
    // now, which is then let go of as below.
    while (RemotePort *remote = remotePortOpenedFor(window))
        closeRemotePort(window, state, remote);

    HANDLE device = state->commHandle;
    HANDLE opened = takeDeviceOpenedHere(state);
    // Cleared before the device goes, so no later call can reach a closed
    // handle.
    state->commHandle = nullptr;
    if (device) {
        deviceAnswered(device);
        SetCommMask(device, 0);
        EscapeCommFunction(device, CLRDTR);
        PurgeComm(device, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    }
    // A handle that this process did not open is let go of, never closed:
    // its owner may still use it, and a closed value is soon handed out
    // again for another object of the owner's.
    if (opened)
        CloseHandle(opened);
}

int openConnection(HWND window)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (!lock->networkMode)
            return openSerial(window, lock);
    }
    return socketConnect(window);
}

int setupConnection(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    HANDLE device = lock->commHandle;
    if (!device)
        return kSettingsRefused;
    if (RemotePort *remote = remotePortOf(window, lock.state))
        return setupRemotePort(remote, lock.state);

    DCB block;
    std::memset(&block, 0, sizeof block);
    block.DCBlength = sizeof block;
    // Read back only to be overwritten: every field gets a value of ours.
    GetCommState(device, &block);
    applyLineSettings(&block, lock->baudRate, lock->byteSize, lock->parity, lock->stopBits,
                      lock->flowControl);
    BOOL accepted = SetCommState(device, &block);
    if (!accepted)
        return kSettingsRefused;
    // A write's time-out follows the baud rate the device now runs at.
    COMMTIMEOUTS timeouts;
    lineTimeouts(&timeouts, lock->baudRate);
    SetCommTimeouts(device, &timeouts);
    return accepted;
}

int closeConnection(HWND window)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (!lock->networkMode) {
            // Listening does not look at the mode, so a window in serial
            // mode may hold an accepted connection: it is closed as in
            // network mode, and the peer sees the close. A listening socket
            // is left to the Listen toggle and the window's destruction.
            int result = 1;
            if (lock->connected && lock->socket && !lock->listening) {
                result = socketDisconnect(window);
                // Its removal of queued notices runs messages.
                if (lock.windowDestroyed())
                    return result;
            }
            closeSerial(window, lock.state);
            return result;
        }
    }
    return socketDisconnect(window);
}

int WINAPI ttyOpenConnection(HWND window, int)
{
    return openConnection(window);
}
int WINAPI ttySetupConnection(HWND window)
{
    return setupConnection(window);
}
int WINAPI ttyCloseConnection(HWND window)
{
    return closeConnection(window);
}
