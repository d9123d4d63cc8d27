// The text of screen rows as copy gives it, free of the window system.
#pragma once

#include <cstddef>

// One row of cells (kScreenColumns of them) and whether its text goes on
// in the next row (it wrapped).
struct TextRow {
    const char *cells;
    bool wrapped;
};

// Row index of the rows a text is made of: 0 to kLastRow the screen, -1
// the newest row of the history, and so on.
using RowSource = TextRow (*)(const void *context, int row);

// The text of the cells from firstColumn of firstRow to lastColumn of
// lastRow, in reading order. Rows are joined by CR LF; a row's trailing
// blanks are dropped, except in a row that wrapped, which is joined to the
// next without a break (all its cells kept: the blanks were written, unless
// the whole row is blank, the empty row a teletype wrap with new-line
// leaves). With a null buffer the length is returned. Otherwise the text
// goes into buffer (size bytes) NUL-terminated, whole rows only: a row
// that does not fit is left out with all after it, and the break before
// it too. Returns the length stored (0 when size is 0, which stores
// nothing).
std::size_t rowsText(RowSource source, const void *context, int firstRow, int firstColumn,
                     int lastRow, int lastColumn, char *buffer, std::size_t size);

// The cells that a double-click on column of a row selects: the run of
// word characters around it (anything but blanks and the brackets, quotes
// and separators that surround words), or the cell alone.
void wordAround(const char *cells, int column, int *first, int *last);

// What pasting text sends: its CR LF and LF become CR, as the Enter key
// sends. bracketed (a device that asked for bracketed paste): between
// ESC [ 200 ~ and ESC [ 201 ~, and the text's own ESC bytes are dropped,
// so that it cannot end the paste early. out has room for
// length + kPasteBracketsLength bytes; returns the length stored.
constexpr std::size_t kPasteBracketsLength = 12;
std::size_t pasteBytes(const char *text, std::size_t length, bool bracketed, char *out);
