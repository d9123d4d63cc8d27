// Font, painting, scroll bars and caret of a TTY window.
#include "frame/internal.h"
#include "cell_paint.h"
#include "emulation.h"
#include "screen_buffer.h"
#include "screen_damage.h"
#include "screen_extras.h"
#include "screen_layout.h"
#include "screen_view.h"

namespace {

// ExtTextOutA fills the row's rectangle and clips the text to it.
const UINT kRowTextOptions = ETO_OPAQUE | ETO_CLIPPED;

// One axis of the view: the fields that onSize and the scroll handlers
// change, and the scroll bar that shows them.
struct ScrollAxis {
    int *offset;
    int *maximum;
    int *clientSize;
    int line;
    int gridSize;
    int bar;
};

ScrollAxis verticalAxis(TtyState *state)
{
    return {&state->scrollY,
            &state->maxScrollY,
            &state->clientHeight,
            state->lineHeight,
            kScreenRows * state->lineHeight,
            SB_VERT};
}

ScrollAxis horizontalAxis(TtyState *state)
{
    return {&state->scrollX,
            &state->maxScrollX,
            &state->clientWidth,
            state->charWidth,
            kScreenColumns * state->charWidth,
            SB_HORZ};
}

void moveContents(HWND window, int bar, int amount)
{
    if (amount == 0)
        return;
    if (bar == SB_VERT)
        ScrollWindow(window, 0, amount, nullptr, nullptr);
    else
        ScrollWindow(window, amount, 0, nullptr, nullptr);
}

void resizeAxis(HWND window, const ScrollAxis &axis, int size)
{
    *axis.clientSize = size & 0xFFFF;
    *axis.maximum = scrollMaximum(axis.gridSize, *axis.clientSize);
    // A size change only ever lowers the offset, so the starting margin of
    // -2 survives it.
    int offset = *axis.offset < *axis.maximum ? *axis.offset : *axis.maximum;
    moveContents(window, axis.bar, *axis.offset - offset);
    *axis.offset = offset;
    // While the grid fits, the vertical bar is the history's, which onSize
    // sets: hiding it here would resize the client area back and forth.
    if (axis.bar == SB_VERT && *axis.maximum == 0 && historyKept(window))
        return;
    SetScrollPos(window, axis.bar, offset, FALSE);
    // A range of 0..0 hides the bar: it shows only while the grid does not
    // fit on its axis.
    SetScrollRange(window, axis.bar, 0, *axis.maximum, TRUE);
}

int scrollAxis(HWND window, const ScrollAxis &axis, int code, int position)
{
    int change;
    if (!scrollChange(code, position, *axis.offset, *axis.maximum, axis.line, *axis.clientSize,
                      &change))
        return 0;
    // The window system marks the strip this uncovers; the paint draws it.
    moveContents(window, axis.bar, -change);
    *axis.offset += change;
    SetScrollPos(window, axis.bar, *axis.offset, TRUE);
    return 1;
}

// The rectangle of count cells of row from firstColumn, in client pixels.
RECT cellsRect(const TtyState *state, int row, int firstColumn, int count)
{
    int x = firstColumn * state->charWidth - state->scrollX;
    int y = row * state->lineHeight - state->scrollY;
    return {x, y, x + count * state->charWidth, y + state->lineHeight};
}

// Draws count cells of the view's row from firstColumn: how a run of cells
// becomes pixels, for the paint and the repaint alike. The DC holds what
// prepareRows selected; ansi is the window's ANSI terminal, null for the
// teletype's rules and in high contrast. A view scrolled back into the
// history shows the screen's rows lower, and history rows (their text
// alone, in the window's colours) above them.
void drawRowCells(HDC dc, HWND window, const TtyState *state, const AnsiTerminal *ansi,
                  const ScreenExtras *extras, int viewRow, int firstColumn, int count)
{
    RECT cells = cellsRect(state, viewRow, firstColumn, count);
    int screenRow = viewRow - (extras ? extras->rowsBack : 0);
    if (screenRow >= 0) {
        drawCells(dc, window, state, ansi, screenRow, firstColumn, count, cells.left, cells.top);
    } else {
        SetBkMode(dc, OPAQUE);
        ExtTextOutA(dc, cells.left, cells.top, kRowTextOptions, &cells,
                    viewRowCells(extras, state, viewRow) + firstColumn, static_cast<UINT>(count),
                    nullptr);
    }
    // Selected cells are drawn again over the run, inverted.
    int first, last;
    if (selectedInRun(extras, viewRow, firstColumn, firstColumn + count - 1, &first, &last)) {
        COLORREF ink = SetTextColor(dc, GetBkColor(dc));
        COLORREF paper = SetBkColor(dc, ink);
        RECT selected = cellsRect(state, viewRow, first, last - first + 1);
        ExtTextOutA(dc, selected.left, selected.top, kRowTextOptions, &selected,
                    viewRowCells(extras, state, viewRow) + first,
                    static_cast<UINT>(last - first + 1), nullptr);
        SetTextColor(dc, ink);
        SetBkColor(dc, paper);
    }
}

// The ANSI terminal whose attributes a paint of window draws, or null.
const AnsiTerminal *paintedTerminalOf(HWND window)
{
    return highContrastOn() ? nullptr : ansiTerminalOf(window);
}

void paintCells(HDC dc, HWND window, const RECT &update, const TtyState *state,
                const ScreenExtras *extras)
{
    // A cell of no size has no place on the grid.
    if (state->charWidth <= 0 || state->lineHeight <= 0)
        return;
    CellSpan span =
        cellsToPaint(update.left, update.top, update.right, update.bottom, state->scrollX,
                     state->scrollY, state->charWidth, state->lineHeight);
    int count = span.lastColumn - span.firstColumn + 1;
    if (count <= 0)
        return;
    const AnsiTerminal *ansi = paintedTerminalOf(window);
    for (int row = span.firstRow; row <= span.lastRow; ++row)
        drawRowCells(dc, window, state, ansi, extras, row, span.firstColumn, count);
}

// In high contrast the user's theme chooses both colours: the record's fixed
// text colour may be the theme's window colour (black on black).
COLORREF textColorOf(const TtyState *state)
{
    if (highContrastOn())
        return GetSysColor(COLOR_WINDOWTEXT);
    return state->textColor;
}

} // namespace

bool ownsCaret(HWND window, const TtyState *state)
{
    // The flag says the window made a caret; any CreateCaret of the thread
    // takes it over since, and then nothing of the window may touch what is
    // now another window's.
    if (!state->connected || state->caretVisible != 1)
        return false;
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == window;
}

namespace {

// The font and colours every row is drawn with; returns the font it
// replaced.
HGDIOBJ prepareRows(HDC dc, const TtyState *state)
{
    HGDIOBJ kept = SelectObject(dc, state->font);
    SetTextColor(dc, textColorOf(state));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    return kept;
}

bool rowInView(const TtyState *state, int row)
{
    RECT cells = cellsRect(state, row, 0, kScreenColumns);
    return cells.bottom > 0 && cells.top < state->clientHeight;
}

// Moves the pixels of the rows that stay up by rows, within the DC (a
// tenth of what ScrollWindowEx costs here). What could not be moved (the
// source covered by another window) goes to the update region, less the
// rows about to be drawn; a part that already waits for a paint holds old
// pixels, which move too, so it is marked again where they land.
void moveRowsUp(HWND window, HDC dc, const TtyState *state, int rows, std::uint32_t drawnRows)
{
    RECT grid = cellsRect(state, 0, 0, kScreenColumns);
    grid.bottom = grid.top + kScreenRows * state->lineHeight;
    RECT client = {0, 0, state->clientWidth, state->clientHeight};
    if (!IntersectRect(&grid, &grid, &client))
        return;
    int shift = -rows * state->lineHeight;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(window, region, FALSE) > NULLREGION) {
        OffsetRgn(region, 0, shift);
        InvalidateRgn(window, region, FALSE);
    }
    ScrollDC(dc, 0, shift, &grid, &grid, region, nullptr);
    for (int row = 0; row < kScreenRows; ++row) {
        if (!(drawnRows & (std::uint32_t{1} << row)))
            continue;
        RECT cells = cellsRect(state, row, 0, kScreenColumns);
        HRGN drawn = CreateRectRgnIndirect(&cells);
        CombineRgn(region, region, drawn, RGN_DIFF);
        DeleteObject(drawn);
    }
    RECT left;
    if (GetRgnBox(region, &left) != NULLREGION)
        InvalidateRgn(window, region, FALSE);
    DeleteObject(region);
}

} // namespace

void placeCaret(HWND window, const TtyState *state, int column, int row)
{
    // The flag stands for the caret's owner here, without asking the window
    // system on every paint: the caret is made only while the window has
    // the focus and goes when it loses it, as the platform's rule for
    // carets has every window do.
    if (!state->connected || state->caretVisible != 1)
        return;
    // A view scrolled back shows the cursor's row lower, or not at all.
    int shown = row + viewRowsBack(window);
    if (shown > kLastRow)
        shown = -2;
    SetCaretPos(state->charWidth * column - state->scrollX,
                state->lineHeight * shown - state->scrollY);
}

int setupFont(HWND window, TtyState *state)
{
    if (!state)
        return 0;
    if (state->font)
        DeleteObject(state->font);
    state->font = CreateFontIndirectA(&state->logFont);

    TEXTMETRICA metrics = {};
    HDC dc = GetDC(window);
    HGDIOBJ kept = SelectObject(dc, state->font);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, kept);
    ReleaseDC(window, dc);
    state->charWidth = metrics.tmAveCharWidth;
    state->lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    // The first size is the outer one, frame and caption included; the
    // window system's own WM_SIZE with the client size corrects it later.
    RECT outer = {};
    GetWindowRect(window, &outer);
    SendMessageA(
        window, WM_SIZE, 0,
        MAKELPARAM((outer.right - outer.left) & 0xFFFF, (outer.bottom - outer.top) & 0xFFFF));
    return 1;
}

int onPaint(HWND window)
{
    if (IsIconic(window))
        return 0;
    StateLock lock(window);
    if (!lock)
        return 0;
    // Damage the repaint has not drawn: its scroll would move pixels that
    // this paint puts right, so the whole grid is drawn now instead.
    if (ScreenExtras *extras = findScreenExtras(window)) {
        if (damaged(extras->damage)) {
            extras->damage = ScreenDamage{};
            InvalidateRect(window, nullptr, FALSE);
        }
    }

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HGDIOBJ keptFont = prepareRows(dc, lock.state);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const ScreenExtras *extras = findScreenExtras(window);
    paintCells(dc, window, paint.rcPaint, lock.state, extras);
    paintViewMark(window, dc, extras);
    SelectObject(dc, keptFont);
    // Placed while BeginPaint keeps the caret hidden, so that EndPaint
    // draws it once, in its new place.
    placeCaret(window, lock.state, lock->column, lock->row);
    EndPaint(window, &paint);
    return 1;
}

void repaintDamage(HWND window)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras) {
        // The writes marked the update region instead.
        UpdateWindow(window);
        return;
    }
    extras->lastRepaint = GetTickCount();
    // A window that cannot be seen keeps its damage: the paint that shows
    // it again (restored, uncovered) finds the damage and draws it all.
    if (!damaged(extras->damage) || IsIconic(window))
        return;
    // A view scrolled back into the history shows other rows than the
    // damage counts: the next paint draws the view.
    if (extras->rowsBack > 0) {
        extras->damage = ScreenDamage{};
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    StateLock lock(window);
    if (!lock || lock->charWidth <= 0 || lock->lineHeight <= 0)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT visible;
    if (GetClipBox(dc, &visible) == NULLREGION) {
        ReleaseDC(window, dc);
        return;
    }
    ScreenDamage damage = extras->damage;
    extras->damage = ScreenDamage{};

    // Drawn outside a paint, the caret is hidden by hand: drawn over, it
    // would be wiped out on its next blink.
    bool caret = lock->connected && lock->caretVisible == 1;
    if (caret)
        HideCaret(window);
    int rows = rowsToMove(damage);
    if (rows > 0)
        moveRowsUp(window, dc, lock.state, rows, damage.rows);
    HGDIOBJ keptFont = prepareRows(dc, lock.state);
    const AnsiTerminal *ansi = paintedTerminalOf(window);
    for (int row = 0; row < kScreenRows; ++row)
        if ((damage.rows & (std::uint32_t{1} << row)) && rowInView(lock.state, row))
            drawRowCells(dc, window, lock.state, ansi, extras, row, 0, kScreenColumns);
    SelectObject(dc, keptFont);
    ReleaseDC(window, dc);
    if (caret) {
        placeCaret(window, lock.state, lock->column, lock->row);
        ShowCaret(window);
    }
}

bool repaintInFrame(HWND window)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (extras && !frameDue(extras->lastRepaint, GetTickCount()))
        return false;
    repaintDamage(window);
    return true;
}

void startRepaintFrame(HWND window)
{
    if (ScreenExtras *extras = screenExtrasOf(window))
        extras->lastRepaint = GetTickCount();
}

void markDamage(HWND window)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || !damaged(extras->damage))
        return;
    StateLock lock(window);
    if (!lock)
        return;
    ScreenDamage damage = extras->damage;
    extras->damage = ScreenDamage{};
    if (damage.scrolled > 0) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    for (int row = 0; row < kScreenRows; ++row) {
        if (damage.rows & (std::uint32_t{1} << row)) {
            RECT cells = cellsRect(lock.state, row, 0, kScreenColumns);
            InvalidateRect(window, &cells, FALSE);
        }
    }
}

int onSize(HWND window, int height, int width)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    resizeAxis(window, verticalAxis(lock.state), height);
    resizeAxis(window, horizontalAxis(lock.state), width);
    // While the grid fits, the vertical bar is the history's.
    updateHistoryBar(window, lock.state, findScreenExtras(window));
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

int onVScroll(HWND window, int code, int position)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (historyOwnsBar(window, lock.state))
        return onHistoryScroll(window, code);
    return scrollAxis(window, verticalAxis(lock.state), code, position);
}

int onHScroll(HWND window, int code, int position)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    return scrollAxis(window, horizontalAxis(lock.state), code, position);
}

int onSetFocus(HWND window)
{
    if (IsIconic(window))
        return 0;
    StateLock lock(window);
    if (!lock)
        return 0;
    // The caret belongs to the window with the focus, and a window shows
    // one only while connected: an open from code while another window has
    // the focus leaves that window's caret alone. One the window still owns
    // is not made twice.
    if (lock->connected && GetFocus() == window && !ownsCaret(window, lock.state)) {
        CreateCaret(window, nullptr, lock->charWidth, lock->lineHeight);
        ShowCaret(window);
        lock->caretVisible = 1;
        emulationCaretChanged(window, true);
    }
    placeCaret(window, lock.state, lock->column, lock->row);
    return 1;
}

int onKillFocus(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    // Minimised or not: the caret goes with the focus, since the next
    // window to get the focus makes the thread's caret its own.
    if (lock->connected && lock->caretVisible != 0) {
        // DestroyCaret destroys whatever caret the thread has: only one
        // this window still owns goes.
        if (ownsCaret(window, lock.state)) {
            HideCaret(window);
            DestroyCaret();
            emulationCaretChanged(window, false);
        }
        lock->caretVisible = 0;
    }
    return 1;
}
