// A window's screen state that lives beside its record, in this process.
//
// The record's layout is pinned (other processes read it byte for byte),
// so what the screen keeps besides the characters and the cursor lives
// here, in a table of this process keyed by window. A second process that
// reaches a shared window has extras of its own, made when it first
// writes to that window's screen.
#pragma once

#include "frame/internal.h"
#include "emulation.h"
#include "frame/log_text.h"
#include "row_history.h"
#include "screen_damage.h"

// ---- Session log ----
// The window's log file while it logs (ttyStartLog); closed with the
// extras, so destroying the window ends it.
struct SessionLog {
    HANDLE file = nullptr;
    int flags = 0;
    LogTextState text;
    SessionLog() = default;
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;
    ~SessionLog() { close(); }
    void close()
    {
        if (file)
            CloseHandle(file);
        file = nullptr;
        flags = 0;
        text = LogTextState{};
    }
};

struct ScreenExtras {
    ScreenExtras *next = nullptr;
    HWND window = nullptr;

    // ---- The ANSI emulation: mode, parser and screen state, attributes ----
    EmulationExtras emulation;

    // ---- The repaint (src/screen/paint.cpp): what changed on the screen since
    // the last one, and when that was, so that a drain or an echo that
    // holds the thread repaints once per display frame.
    ScreenDamage damage = {};
    DWORD lastRepaint = 0;

    // ---- Session log (src/frame/session_log.cpp) ----
    SessionLog log;

    // ---- History (src/screen/screen_history.cpp) ----
    // The rows that scrolled off the top, and how many ever did, which
    // numbers every row the window showed: row r of the screen is row
    // rowsScrolledOff + r of the window's text.
    RowHistory history;
    long long rowsScrolledOff = 0;
    // Screen rows whose text goes on in the row below: the teletype wrapped
    // them (a wrap with new-line on leaves an empty row that is marked too).
    bool rowWrapped[kScreenRows] = {};

    // ---- History view (src/screen/screen_view.cpp) ----
    // How many rows above the bottom the view shows; 0 to the history's
    // count. The view's row d shows the window's row d - rowsBack.
    int rowsBack = 0;
    // The bar waits for its timer to show rows that came since.
    bool barUpdatePending = false;

    // ---- Selection (src/screen/screen_selection.cpp) ----
    // Cells by the window's row numbers (see rowsScrolledOff), so that a
    // selection moves with its text when the screen scrolls.
    struct Cell {
        long long row;
        int column;
    };
    bool selectionShown = false;
    bool dragging = false;
    Cell anchor = {0, 0};
    Cell selectionEnd = {0, 0};
    // A double or triple click: presses close together in time and place.
    int clickCount = 0;
    DWORD lastClickTime = 0;
    POINT lastClickAt = {0, 0};
    // Wheel turns of less than a notch, kept until they make one.
    int wheelRest = 0;

    // ---- Paste (src/screen/screen_paste.cpp) ----
    // What is still to go out of a long paste, a piece per turn of the
    // message loop.
    std::unique_ptr<char[]> pasteBytes;
    std::size_t pasteLength = 0;
    std::size_t pasteSent = 0;
};

// The window's extras, made at first use; null when no memory is left.
ScreenExtras *screenExtrasOf(HWND window);
// The window's extras when it has any; none are made.
ScreenExtras *findScreenExtras(HWND window);
// Frees the window's extras (its destruction, its retirement at unload).
void forgetScreenExtras(HWND window);
// At unload, when no thread may be in the library any more: frees all.
void forgetAllScreenExtras();
