// Character output onto a window's screen, and the caret position.
#include "frame/internal.h"
#include "emulation.h"
#include "screen_buffer.h"
#include "screen_damage.h"
#include "screen_extras.h"
#include "screen_view.h"

namespace {

// Runs of cells held back until the write ends or scrolls: a scroll marks
// the whole window, which covers every run before it, so those cost no
// call of their own.
const int kHeldRuns = 8;

// Applies what the teletype rules report to the window: cells and scrolls
// become the window's damage (drawn by the caller's repaint) or invalid
// rectangles (drawn at the next paint), caret moves become one SetCaretPos
// when the write is done.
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
    int heldCount;
    RECT held[kHeldRuns];
    // Where the changes go instead of the update region; null: marked here.
    ScreenDamage *damage;
    // The window's history; no extras: no history (no memory for them).
    ScreenExtras *extras;
    // A view scrolled back shows screen row r rowsBack rows lower.
    int rowsBack;
};

void markHeldRuns(OutputTarget *target)
{
    // Not erased: the paint draws the text opaque over the background.
    for (int i = 0; i < target->heldCount; ++i)
        InvalidateRect(target->window, &target->held[i], FALSE);
    target->heldCount = 0;
}

void noteCells(void *context, int row, int firstColumn, int lastColumn)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->extras)
        cellsWrittenOver(target->window, target->extras, row, firstColumn, lastColumn);
    if (target->damage) {
        damageRow(target->damage, row);
        return;
    }
    if (target->wholeWindowMarked)
        return;
    if (target->heldCount == kHeldRuns)
        markHeldRuns(target);
    RECT &cells = target->held[target->heldCount++];
    cells.left = firstColumn * target->charWidth - target->scrollX;
    cells.top = (row + target->rowsBack) * target->lineHeight - target->scrollY;
    cells.right = (lastColumn + 1) * target->charWidth - target->scrollX;
    cells.bottom = cells.top + target->lineHeight;
}

void noteRowLeaving(void *context, const char *cells, const CellAttributes *, bool wrapped)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->extras)
        historyTakeRow(target->extras, cells, wrapped);
}

void noteWrap(void *context, int row)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->extras)
        target->extras->rowWrapped[row] = true;
}

void noteScroll(void *context)
{
    auto *target = static_cast<OutputTarget *>(context);
    if (target->damage) {
        damageScroll(target->damage);
        return;
    }
    if (target->wholeWindowMarked)
        return;
    target->heldCount = 0;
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

int writeCells(HWND window, const char *bytes, int length, bool intoDamage)
{
    // Damage a repaint has not drawn yet goes to the update region first:
    // the marks of this write are made in the rows as they are now, which a
    // pending scroll of the pixels would move.
    if (!intoDamage)
        markDamage(window);
    StateLock lock(window);
    if (!lock)
        return 0;
    if (length <= 0)
        return 1;

    OutputTarget target{};
    target.window = window;
    target.charWidth = lock->charWidth;
    target.lineHeight = lock->lineHeight;
    target.scrollX = lock->scrollX;
    target.scrollY = lock->scrollY;
    target.extras = screenExtrasOf(window);
    target.rowsBack = target.extras ? target.extras->rowsBack : 0;
    // Without room for the extras the write marks the update region, and
    // so does one under a view scrolled back into the history: the damage
    // counts the screen's rows where they stand at the bottom of the view.
    if (intoDamage && target.extras && target.rowsBack == 0)
        target.damage = &target.extras->damage;
    TeletypeSink sink{&target, noteCells, noteScroll, noteCaret, noteRowLeaving, noteWrap};
    TeletypeScreen screen{lock->screen, &lock->column, &lock->row, lock->newLine != 0,
                          lock->autoWrap != 0};
    const auto *input = reinterpret_cast<const unsigned char *>(bytes);
    EmulationOutput emulated;
    long long scrolledBefore = target.extras ? target.extras->rowsScrolledOff : 0;
    const bool ansi = emulationWrite(window, lock.state, input, length, sink, &emulated);
    if (!ansi)
        teletypeWrite(screen, input, length, sink);
    markHeldRuns(&target);
    if (target.extras && target.extras->rowsScrolledOff != scrolledBefore) {
        dropSelectionOutOfHistory(window, target.extras);
        historyGrew(window, target.extras);
    }

    // Each backspace, carriage return and line feed puts the caret on the
    // cursor, and nothing looks at the caret before the write returns: one
    // move to where the last of them left the cursor ends the same. The
    // characters after that one do not move it; the next paint does.
    if (!intoDamage && target.caretPending)
        placeCaret(window, lock.state, target.caretColumn, target.caretRow);
    if (ansi)
        finishEmulationWrite(window, emulated);
    return 1;
}

} // namespace

int screenWrite(HWND window, const char *bytes, int length)
{
    return writeCells(window, bytes, length, false);
}

int screenWriteDamage(HWND window, const char *bytes, int length)
{
    return writeCells(window, bytes, length, true);
}

int moveCaret(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    placeCaret(window, lock.state, lock->column, lock->row);
    return 1;
}
