// A window's screen state that lives beside its record, in this process.
//
// The record's layout is pinned (other processes read it byte for byte),
// so what the screen keeps besides the characters and the cursor lives
// here, in a table of this process keyed by window. A second process that
// reaches a shared window has extras of its own, made when it first
// writes to that window's screen.
#pragma once

#include "frame/internal.h"
#include "frame/log_text.h"
#include "row_history.h"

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
};

// The window's extras, made at first use; null when no memory is left.
ScreenExtras *screenExtrasOf(HWND window);
// The window's extras when it has any; none are made.
ScreenExtras *findScreenExtras(HWND window);
// Frees the window's extras (its destruction, its retirement at unload).
void forgetScreenExtras(HWND window);
// At unload, when no thread may be in the library any more: frees all.
void forgetAllScreenExtras();
