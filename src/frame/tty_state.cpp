// The per-window state record: layout, lookup and release, creation and
// destruction.
#include "internal.h"

#include <cstring>
#include <type_traits>

// Other processes see the record byte for byte through the shared mapping,
// so its layout is part of the interface: one layout per pointer size, each
// with the platform's natural alignment (documented in zotta.h).
static_assert(std::is_standard_layout<TtyState>::value, "TtyState must stay plain");
#ifdef _WIN64
static_assert(offsetof(TtyState, commHandle) == 0, "layout");
static_assert(offsetof(TtyState, port) == 8, "layout");
static_assert(offsetof(TtyState, screen) == 9, "layout");
static_assert(offsetof(TtyState, connected) == 812, "layout");
static_assert(offsetof(TtyState, localEcho) == 816, "layout");
static_assert(offsetof(TtyState, newLine) == 820, "layout");
static_assert(offsetof(TtyState, autoWrap) == 824, "layout");
static_assert(offsetof(TtyState, displayErrors) == 828, "layout");
static_assert(offsetof(TtyState, byteSize) == 832, "layout");
static_assert(offsetof(TtyState, flowControl) == 833, "layout");
static_assert(offsetof(TtyState, parity) == 834, "layout");
static_assert(offsetof(TtyState, stopBits) == 835, "layout");
static_assert(offsetof(TtyState, baudRate) == 836, "layout");
static_assert(offsetof(TtyState, caretVisible) == 840, "layout");
static_assert(offsetof(TtyState, font) == 848, "layout");
static_assert(offsetof(TtyState, logFont) == 856, "layout");
static_assert(offsetof(TtyState, textColor) == 916, "layout");
static_assert(offsetof(TtyState, clientWidth) == 920, "layout");
static_assert(offsetof(TtyState, clientHeight) == 924, "layout");
static_assert(offsetof(TtyState, maxScrollX) == 928, "layout");
static_assert(offsetof(TtyState, maxScrollY) == 932, "layout");
static_assert(offsetof(TtyState, scrollX) == 936, "layout");
static_assert(offsetof(TtyState, scrollY) == 940, "layout");
static_assert(offsetof(TtyState, column) == 944, "layout");
static_assert(offsetof(TtyState, row) == 948, "layout");
static_assert(offsetof(TtyState, charWidth) == 952, "layout");
static_assert(offsetof(TtyState, lineHeight) == 956, "layout");
static_assert(offsetof(TtyState, writeOverlapped) == 960, "layout");
static_assert(offsetof(TtyState, readOverlapped) == 992, "layout");
static_assert(offsetof(TtyState, networkMode) == 1024, "layout");
static_assert(offsetof(TtyState, winsockData) == 1032, "layout");
static_assert(offsetof(TtyState, hostName) == 1440, "layout");
static_assert(offsetof(TtyState, socket) == 1480, "layout");
static_assert(offsetof(TtyState, tcpPort) == 1488, "layout");
static_assert(offsetof(TtyState, listening) == 1492, "layout");
static_assert(sizeof(TtyState) == 1496, "layout");
#else
static_assert(offsetof(TtyState, commHandle) == 0, "layout");
static_assert(offsetof(TtyState, port) == 4, "layout");
static_assert(offsetof(TtyState, screen) == 5, "layout");
static_assert(offsetof(TtyState, connected) == 808, "layout");
static_assert(offsetof(TtyState, localEcho) == 812, "layout");
static_assert(offsetof(TtyState, newLine) == 816, "layout");
static_assert(offsetof(TtyState, autoWrap) == 820, "layout");
static_assert(offsetof(TtyState, displayErrors) == 824, "layout");
static_assert(offsetof(TtyState, byteSize) == 828, "layout");
static_assert(offsetof(TtyState, flowControl) == 829, "layout");
static_assert(offsetof(TtyState, parity) == 830, "layout");
static_assert(offsetof(TtyState, stopBits) == 831, "layout");
static_assert(offsetof(TtyState, baudRate) == 832, "layout");
static_assert(offsetof(TtyState, caretVisible) == 836, "layout");
static_assert(offsetof(TtyState, font) == 840, "layout");
static_assert(offsetof(TtyState, logFont) == 844, "layout");
static_assert(offsetof(TtyState, textColor) == 904, "layout");
static_assert(offsetof(TtyState, clientWidth) == 908, "layout");
static_assert(offsetof(TtyState, clientHeight) == 912, "layout");
static_assert(offsetof(TtyState, maxScrollX) == 916, "layout");
static_assert(offsetof(TtyState, maxScrollY) == 920, "layout");
static_assert(offsetof(TtyState, scrollX) == 924, "layout");
static_assert(offsetof(TtyState, scrollY) == 928, "layout");
static_assert(offsetof(TtyState, column) == 932, "layout");
static_assert(offsetof(TtyState, row) == 936, "layout");
static_assert(offsetof(TtyState, charWidth) == 940, "layout");
static_assert(offsetof(TtyState, lineHeight) == 944, "layout");
static_assert(offsetof(TtyState, writeOverlapped) == 948, "layout");
static_assert(offsetof(TtyState, readOverlapped) == 968, "layout");
static_assert(offsetof(TtyState, networkMode) == 988, "layout");
static_assert(offsetof(TtyState, winsockData) == 992, "layout");
static_assert(offsetof(TtyState, hostName) == 1392, "layout");
static_assert(offsetof(TtyState, socket) == 1432, "layout");
static_assert(offsetof(TtyState, tcpPort) == 1436, "layout");
static_assert(offsetof(TtyState, listening) == 1440, "layout");
static_assert(sizeof(TtyState) == 1444, "layout");
#endif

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

    if (block) {
        unlockState(block);
        GlobalFree(block);
        // The handle no longer leads to a block: clear the word so that a
        // late message for this window cannot lock freed memory.
        SetWindowLongPtrA(window, 0, 0);
    }
    return 1;
}
