// The teletype rules of the terminal screen, free of the window system:
// what a byte does to the cells and the cursor, and what must be redrawn.
#pragma once

const int kScreenColumns = 40;
const int kScreenRows = 20;
const int kLastColumn = kScreenColumns - 1;
const int kLastRow = kScreenRows - 1;

// The part of a window's record that the teletype rules change. cells is
// the 800-byte screen, row after row; column and row are the cursor.
struct TeletypeScreen {
    char *cells;
    int *column;
    int *row;
    bool newLine;  // a carriage return also feeds a line
    bool autoWrap; // a character in the last column wraps
};

struct CellAttributes; // the ANSI mode's colours and renditions (ansi_screen.h)

// What the window must hear of a write. Cells written one after another in
// one row arrive as one run; a run is always reported before the scroll
// that follows it, and all runs are reported by the time the write returns.
struct TeletypeSink {
    void *context;
    // Cells firstColumn..lastColumn of row hold new characters.
    void (*cellsChanged)(void *context, int row, int firstColumn, int lastColumn);
    // Every row moved up by one: the whole screen must be redrawn.
    void (*scrolled)(void *context);
    // The caret must go to the cursor, which is now at column, row.
    void (*caretMoved)(void *context, int column, int row);
    // The top row is about to scroll off the screen (a line feed on the
    // last row; in the ANSI mode any scroll of a region that starts at the
    // top row): its 40 cells, their attributes (null in the teletype mode)
    // and whether autowrap continued it onto the next row (the ANSI mode's
    // own flag; the teletype reports its wraps with rowWrapped), all still
    // in place. Optional (null: nobody keeps the rows).
    void (*rowScrolledOff)(void *context, const char *cells, const CellAttributes *attributes,
                           bool wrapped);
    // The teletype's text of row goes on in the row below: a wrap (and,
    // with newLine, the empty row the wrap leaves). May be null.
    void (*rowWrapped)(void *context, int row);
};

// Puts length bytes on the screen as a plain teletype: backspace, carriage
// return and line feed move the cursor, every other byte is stored.
void teletypeWrite(TeletypeScreen screen, const unsigned char *bytes, int length,
                   const TeletypeSink &sink);
