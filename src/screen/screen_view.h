// What a window's view shows of its text (the screen, or history rows
// while it is scrolled back), the selection on it, and the input that
// scrolls, selects, copies and pastes.
#pragma once

#include "screen_history.h"

// ---- The view (src/screen/screen_view.cpp) ----

// The cells that view row (0 to kLastRow) shows: a screen row of the
// record, or a history row while the view is scrolled back.
const char *viewRowCells(const ScreenExtras *extras, const TtyState *state, int viewRow);
// The window's row number of the view's top row (see rowsScrolledOff).
long long viewTopRow(const ScreenExtras *extras);
// Rows the window's view is scrolled back by (0: at the bottom).
int viewRowsBack(HWND window);
// Moves the view by rows (negative: back into the history), within the
// history; repaints. Returns the change made.
int scrollView(HWND window, int rows);
// While the window's grid fits its height, the vertical bar is the
// history's: this sets it to the history and the view. Nothing is done
// while no row was kept or the grid does not fit (the bar then scrolls the
// grid as before).
void updateHistoryBar(HWND window, const TtyState *state, const ScreenExtras *extras);
// Rows went to the history: the bar follows once the thread is idle (a
// timer), since setting it costs more than the rows did.
void historyGrew(HWND window, ScreenExtras *extras);
// The timer that brings the history's bar up to date.
constexpr UINT_PTR kHistoryBarTimer = 0x5A48;
void onHistoryBarTimer(HWND window);
// True once the window's history holds a row.
bool historyKept(HWND window);
// True while the vertical bar is the history's.
bool historyOwnsBar(HWND window, const TtyState *state);
// WM_VSCROLL on the history's bar.
int onHistoryScroll(HWND window, int code);
// Paints the mark that tells that the view is not at the bottom.
void paintViewMark(HWND window, HDC dc, const ScreenExtras *extras);

// ---- The selection (src/screen/screen_selection.cpp) ----

// The selected columns of view row among first..last; false when none.
bool selectedInRun(const ScreenExtras *extras, int viewRow, int first, int last, int *selectedFirst,
                   int *selectedLast);
// Cells of screen row that the screen wrote again: a selection that held
// any of them is dropped.
void cellsWrittenOver(HWND window, ScreenExtras *extras, int row, int firstColumn, int lastColumn);
// A selection whose first row left the history is dropped.
void dropSelectionOutOfHistory(HWND window, ScreenExtras *extras);
// The Copy, Paste and Select All commands (CMD_COPY, CMD_PASTE,
// CMD_SELECT_ALL).
void onEditCommand(HWND window, UINT command);
// The mouse, keys, context menu and timer messages of selection, copy,
// paste and the history view. True when the message is used up; false
// when it goes on to the window's own handling (a click still activates
// and focuses, a typed key still goes to the line).
bool onScreenInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Paste (src/screen/screen_paste.cpp) ----

// Sends the clipboard's text to the line as if typed; beeps when the
// window is not connected.
void pasteClipboard(HWND window);
// Sends the next piece of a long paste (the paste timer).
void continuePaste(HWND window);
// Whether the device asked for bracketed paste (CSI ? 2004 h): the ANSI
// mode's to answer; the teletype never asks.
bool bracketedPasteOn(HWND window);
// The timer of a long paste's pieces.
constexpr UINT_PTR kPasteTimer = 0x5A50;
// The code page of the window's cells (its font's character set).
UINT windowCodePage(const TtyState *state);
