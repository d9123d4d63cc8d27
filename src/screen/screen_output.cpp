// Character output onto a window's screen, and the caret position.
#include "frame/internal.h"
#include "screen_buffer.h"

namespace {

// Applies what the teletype rules report to the window: cells and scrolls
// become invalid rectangles (drawn at the next paint), caret moves become
// one SetCaretPos when the write is done.
struct OutputTarget {
    HWND window;
    int charWidth;
    int lineHeight;
    int scrollX;
    int scrollY;
    // After a scroll the whole client area is invalid, so nothing written
    // later in the same call can add to the update region.
    bool wholeWindowMarked;
    // The cursor at the last backspace, carriage return or line feed.
    bool caretPending;
    int caretColumn;
    int caretRow;
};

// The caret exists only while the window is connected and has made it.
void placeCaret(const TtyState *state, int column, int row)
{
    if (state->connected && state->caretVisible == 1)
        SetCaretPos(state->charWidth * column - state->scrollX,
                    state->lineHeight * row - state->scrollY);
}

void noteCells(void *context, int row, int firstColumn, int lastColumn)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->wholeWindowMarked)
        return;
    RECT cells;
    cells.left = firstColumn * target->charWidth - target->scrollX;
    cells.top = row * target->lineHeight - target->scrollY;
    cells.right = (lastColumn + 1) * target->charWidth - target->scrollX;
    cells.bottom = cells.top + target->lineHeight;
    // Not erased: the paint draws the text opaque over the background.
    InvalidateRect(target->window, &cells, FALSE);
}

void noteScroll(void *context)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->wholeWindowMarked)
        return;
    InvalidateRect(target->window, nullptr, FALSE);
    target->wholeWindowMarked = true;
}

void noteCaret(void *context, int column, int row)
{
    auto *target = static_cast<OutputTarget *>(context);
    target->caretPending = true;
    target->caretColumn = column;
    target->caretRow = row;
}

} // namespace

int screenWrite(HWND window, const char *bytes, int length)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (length <= 0)
        return 1;

    OutputTarget target{
        window, lock->charWidth, lock->lineHeight, lock->scrollX, lock->scrollY, false, false, 0,
        0};
    TeletypeSink sink{&target, noteCells, noteScroll, noteCaret};
    TeletypeScreen screen{lock->screen, &lock->column, &lock->row, lock->newLine != 0,
                          lock->autoWrap != 0};
    teletypeWrite(screen, reinterpret_cast<const unsigned char *>(bytes), length, sink);

    // Each backspace, carriage return and line feed puts the caret on the
    // cursor, and nothing looks at the caret before the write returns: one
    // move to where the last of them left the cursor ends the same. The
    // characters after that one do not move it; the next paint does.
    if (target.caretPending)
        placeCaret(lock.state, target.caretColumn, target.caretRow);
    return 1;
}

int moveCaret(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    placeCaret(lock.state, lock->column, lock->row);
    return 1;
}
