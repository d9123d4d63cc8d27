// Drawing a run of a row's cells (src/screen/cell_paint.cpp).
#pragma once

#include "frame/internal.h"

struct AnsiTerminal;

// True while the user's high-contrast theme is on: the system's colours
// rule, and the ANSI attributes are not drawn.
bool highContrastOn();

// Draws count cells of row from firstColumn, opaque, with the top left
// corner at x, y. ansi null: in the DC's colours and font (the teletype,
// high contrast); else in runs of cells that share their attributes, the
// DC's colours being the defaults.
void drawCells(HDC dc, HWND window, const TtyState *state, const AnsiTerminal *ansi, int row,
               int firstColumn, int count, int x, int y);
