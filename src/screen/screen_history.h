// A window's history and the rows a text is made of: the screen below the
// rows that scrolled off.
#pragma once

#include "screen_extras.h"

// Row 0 of the screen, cells, is leaving the top: it goes to the history
// (wrapped: the ANSI rules' flag that it goes on in the next row), and the
// teletype's marks of the rows move up with them.
void historyTakeRow(ScreenExtras *extras, const char *cells, bool wrapped);
// Whether screen row goes on in the row below, by the window's mode.
bool screenRowWrapped(const ScreenExtras *extras, int row);

// The rows of a window's text for rowsText: 0 to kLastRow the screen's
// (cells), -1 the newest row of the history and so on.
struct WindowRows {
    const char *cells;
    const ScreenExtras *extras;
};
TextRow windowRow(const void *rows, int row);
// The first row of the window's text still kept (-count of the history).
int oldestRow(const ScreenExtras *extras);
