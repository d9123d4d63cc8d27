// Font, painting, scroll bars and caret of a TTY window.
#include "frame/internal.h"
#include "screen_buffer.h"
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

void paintCells(HDC dc, const RECT &update, const TtyState *state, const ScreenExtras *extras)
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
    int x = span.firstColumn * state->charWidth - state->scrollX;
    for (int row = span.firstRow; row <= span.lastRow; ++row) {
        int y = row * state->lineHeight - state->scrollY;
        RECT cells = {x, y, x + count * state->charWidth, y + state->lineHeight};
        // A screen row, or a history row while the view is scrolled back.
        const char *text = viewRowCells(extras, state, row) + span.firstColumn;
        SetBkMode(dc, OPAQUE);
        ExtTextOutA(dc, x, y, kRowTextOptions, &cells, text, static_cast<UINT>(count), nullptr);
        // Selected cells are drawn again over the run, inverted.
        int first, last;
        if (selectedInRun(extras, row, span.firstColumn, span.lastColumn, &first, &last)) {
            COLORREF ink = SetTextColor(dc, GetBkColor(dc));
            COLORREF paper = SetBkColor(dc, ink);
            RECT selected = {first * state->charWidth - state->scrollX, y,
                             (last + 1) * state->charWidth - state->scrollX, y + state->lineHeight};
            ExtTextOutA(dc, selected.left, y, kRowTextOptions, &selected,
                        viewRowCells(extras, state, row) + first,
                        static_cast<UINT>(last - first + 1), nullptr);
            SetTextColor(dc, ink);
            SetBkColor(dc, paper);
        }
    }
}

// In high contrast the user's theme chooses both colours: the record's fixed
// text colour may be the theme's window colour (black on black).
COLORREF textColorOf(const TtyState *state)
{
    HIGHCONTRASTA contrast = {};
    contrast.cbSize = sizeof contrast;
    if (SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return GetSysColor(COLOR_WINDOWTEXT);
    return state->textColor;
}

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

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HGDIOBJ keptFont = SelectObject(dc, lock->font);
    SetTextColor(dc, textColorOf(lock.state));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const ScreenExtras *extras = findScreenExtras(window);
    paintCells(dc, paint.rcPaint, lock.state, extras);
    paintViewMark(window, dc, extras);
    SelectObject(dc, keptFont);
    // Placed while BeginPaint keeps the caret hidden, so that EndPaint
    // draws it once, in its new place.
    placeCaret(window, lock.state, lock->column, lock->row);
    EndPaint(window, &paint);
    return 1;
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
        }
        lock->caretVisible = 0;
    }
    return 1;
}
