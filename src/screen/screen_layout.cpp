// Geometry of the character grid in the client area.
#include "screen_layout.h"

#include "screen_buffer.h"

namespace {

// The scroll codes as the scroll bars send them, the same on both axes.
enum ScrollCode {
    kLineBack = 0,
    kLineForward = 1,
    kPageBack = 2,
    kPageForward = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kToStart = 6,
    kToEnd = 7,
};

int atMost(int value, int last)
{
    return value > last ? last : value;
}

int within(int value, int last)
{
    return value < 0 ? 0 : atMost(value, last);
}

} // namespace

CellSpan cellsToPaint(int left, int top, int right, int bottom, int scrollX, int scrollY,
                      int charWidth, int lineHeight)
{
    // Integer division truncates toward zero, so the two pixels of the
    // starting margin still belong to the first row and column.
    CellSpan span;
    span.firstRow = within((top + scrollY) / lineHeight, kLastRow);
    span.lastRow = atMost((bottom - 1 + scrollY) / lineHeight, kLastRow);
    span.firstColumn = within((left + scrollX) / charWidth, kLastColumn);
    span.lastColumn = atMost((right - 1 + scrollX) / charWidth, kLastColumn);
    return span;
}

int scrollMaximum(int gridSize, int clientSize)
{
    int maximum = gridSize - clientSize;
    return maximum < 0 ? 0 : maximum;
}

bool scrollChange(int code, int position, int offset, int maximum, int line, int page, int *change)
{
    int delta;
    switch (code) {
    case kLineBack:
        delta = -line;
        break;
    case kLineForward:
        delta = line;
        break;
    case kPageBack:
        delta = -page;
        break;
    case kPageForward:
        delta = page;
        break;
    case kThumbPosition:
        delta = position - offset;
        break;
    case kToStart:
        delta = -offset;
        break;
    case kToEnd:
        delta = maximum - offset;
        break;
    case kThumbTrack:
    default:
        // The view follows the thumb only when it is let go.
        return false;
    }
    // The upper limit first, then the lower, so that a maximum of 0 still
    // ends at 0.
    if (offset + delta > maximum)
        delta = maximum - offset;
    if (offset + delta < 0)
        delta = -offset;
    *change = delta;
    return true;
}
