// Geometry of the character grid in the client area, free of the window
// system: which cells a paint covers, how far the view may scroll, and what
// each scroll code does to an offset.
#pragma once

// The cells a paint draws: rows firstRow..lastRow (none when lastRow is
// below firstRow) and, in each, columns firstColumn..lastColumn.
struct CellSpan {
    int firstRow;
    int lastRow;
    int firstColumn;
    int lastColumn;
};

// The cells that meet the update rectangle left, top, right, bottom
// (client pixels, right and bottom exclusive). Only the first row and
// column are kept from going below 0.
CellSpan cellsToPaint(int left, int top, int right, int bottom, int scrollX, int scrollY,
                      int charWidth, int lineHeight);

// The largest offset on an axis whose grid is gridSize pixels and whose
// client area is clientSize pixels; never negative.
int scrollMaximum(int gridSize, int clientSize);

// The change of the offset that a scroll code asks for on one axis, already
// limited so that offset + change lies in 0..maximum. line and page are the
// axis's cell size and client size; position is the thumb's. False for the
// codes that are ignored (the thumb being dragged, the end of a scroll and
// any unknown code).
bool scrollChange(int code, int position, int offset, int maximum, int line, int page, int *change);
