// The per-window state record: layout, lookup and release, creation and
// destruction.
#include "internal.h"
#include "screen/screen_extras.h"
#include "tty_state_layout.h"

#include <cstring>
#include <type_traits>

// Other processes see the record byte for byte through the shared mapping,
// so its layout is part of the interface: one layout per pointer size, each
// with the platform's natural alignment (documented in zotta.h).
static_assert(std::is_standard_layout<TtyState>::value, "TtyState must stay plain");
ZOTTA_CHECK_TTY_STATE_LAYOUT

TtyState *lockState(HWND window, HGLOBAL *block)
{
    *block = nullptr;
    // The published shared window is served from the shared record, and
    // this test comes before the window's own extra word is read. A null
    // handle is never a window: it does not reach the shared record.
    if (window && sharedWindow && window == *sharedWindow)
        return sharedState;
    // Only a TTY window of this process carries the handle of one of our
    // blocks in its extra word; any other handle has no record.
    if (!window || !isTtyClassWindow(window))
        return nullptr;
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0));
    if (!handle)
        return nullptr;
    auto *state = static_cast<TtyState *>(GlobalLock(handle));
    if (!state)
        return nullptr;
    *block = handle;
    return state;
}

void unlockState(HGLOBAL block)
{
    if (block)
        GlobalUnlock(block);
}

void copyHostName(char (&text)[kHostNameTextSize], const TtyState *state)
{
    std::size_t length = strnlen(state->hostName, sizeof state->hostName);
    std::memcpy(text, state->hostName, length);
    text[length] = '\0';
}

namespace {

void setCreationDefaults(TtyState *state)
{
    state->scrollX = -2;
    state->scrollY = -2;
    state->commHandle = nullptr;
    state->connected = 0;
    state->caretVisible = 0;
    state->port = 1;
    state->baudRate = 9600;
    state->byteSize = 8;
    state->flowControl = 0;
    state->parity = 0;
    state->stopBits = 0;
    state->clientWidth = 0;
    state->clientHeight = 0;
    state->maxScrollX = 0;
    state->maxScrollY = 0;
    state->column = 0;
    state->row = 0;
    state->font = nullptr;
    state->textColor = 0;
    state->displayErrors = 1;
    state->localEcho = 0;
    state->autoWrap = 1;
    state->newLine = 1;
}

void setDefaultLogFont(LOGFONTA *font)
{
    std::memset(font, 0, sizeof *font);
    font->lfHeight = 12;
    font->lfCharSet = OEM_CHARSET;
    font->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
}

} // namespace

int onCreate(HWND window)
{
    HGLOBAL block = nullptr;
    TtyState *state;
    if (useSharedState) {
        state = sharedState;
        if (!state)
            return -1;
    } else {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TtyState));
        if (!block)
            return -1;
        state = static_cast<TtyState *>(GlobalLock(block));
        if (!state) {
            GlobalFree(block);
            return -1;
        }
    }

    setCreationDefaults(state);

    auto dropRecord = [&] {
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        return -1;
    };
    state->readOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!state->readOverlapped.hEvent)
        return dropRecord();
    state->writeOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!state->writeOverlapped.hEvent) {
        CloseHandle(state->readOverlapped.hEvent);
        state->readOverlapped.hEvent = nullptr;
        return dropRecord();
    }

    state->writeOverlapped.Offset = 0;
    state->writeOverlapped.OffsetHigh = 0;
    std::memset(state->screen, ' ', sizeof state->screen);
    setDefaultLogFont(&state->logFont);

    // Attach before the font is made: setupFont sends WM_SIZE, and onSize
    // finds the record through this extra word.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(block));
    setupFont(window, state);

    state->networkMode = 0;
    state->tcpPort = 12;
    state->listening = 0;
    lstrcpynA(state->hostName, "UNKNOWN", sizeof state->hostName);

    if (block)
        GlobalUnlock(block);
    return 1;
}

int onDestroy(HWND window)
{
    HGLOBAL block = nullptr;
    TtyState *state = lockState(window, &block);
    if (!state)
        return 0;

    // The switch back to serial mode is refused while a connection is open
    // or the window listens, so both end first. A listening window is taken
    // out of listening quietly: no box during destruction, nothing bound.
    if (state->connected)
        closeConnection(window);
    if (state->listening)
        stopListening(window);

    if (state->readOverlapped.hEvent)
        CloseHandle(state->readOverlapped.hEvent);
    if (state->writeOverlapped.hEvent)
        CloseHandle(state->writeOverlapped.hEvent);
    state->readOverlapped.hEvent = nullptr;
    state->writeOverlapped.hEvent = nullptr;
    if (state->font)
        DeleteObject(state->font);
    state->font = nullptr;

    ttySocketToComm(window);
    forgetDeviceName(window);
    forgetScreenExtras(window);

    if (block) {
        unlockState(block);
        GlobalFree(block);
        // The handle no longer leads to a block: clear the word so that a
        // late message for this window cannot lock freed memory.
        SetWindowLongPtrA(window, 0, 0);
    }
    return 1;
}

void retireRecord(HWND window)
{
    if (sharedWindow && *sharedWindow == window)
        *sharedWindow = nullptr;
    // A window built on the shared record has none of its own: what this
    // process opened for that record goes in retireSharedHoldings, the rest
    // stays for the processes still sharing it.
    HGLOBAL block = nullptr;
    TtyState *state = lockState(window, &block);
    if (!state || !block)
        return;
    // A remote port's event goes with its port (forgetAllRemotePorts).
    if (state->commHandle && !isRemoteMarker(state->commHandle))
        CloseHandle(state->commHandle);
    // The socket library's start-up is not given back: that must not be
    // done while the system loads or unloads a module.
    if (state->socket)
        closesocket(state->socket);
    if (state->readOverlapped.hEvent)
        CloseHandle(state->readOverlapped.hEvent);
    if (state->writeOverlapped.hEvent)
        CloseHandle(state->writeOverlapped.hEvent);
    if (state->font)
        DeleteObject(state->font);
    unlockState(block);
    GlobalFree(block);
    SetWindowLongPtrA(window, 0, 0);
}

void retireSharedHoldings()
{
    if (!sharedState)
        return;
    // Closed whether or not the record still holds them: a value another
    // process stored in their place does not make them any less ours.
    if (HANDLE device = takeDeviceOpenedHere(sharedState)) {
        if (sharedState->commHandle == device) {
            sharedState->commHandle = nullptr;
            sharedState->connected = 0;
        }
        CloseHandle(device);
    }
    // A remote port's event is closed with its port; the record lets go of
    // it here, as of a device.
    if (isRemoteMarker(sharedState->commHandle)) {
        sharedState->commHandle = nullptr;
        sharedState->connected = 0;
    }
    if (SOCKET socket = takeSocketOpenedHere(sharedState)) {
        if (sharedState->socket == socket) {
            sharedState->socket = 0;
            sharedState->connected = 0;
            sharedState->listening = 0;
        }
        closesocket(socket);
    }
}
