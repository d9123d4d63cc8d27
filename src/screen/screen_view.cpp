// The history view: which rows the window shows, the vertical bar while
// the grid fits, and the mark of a view that is not at the bottom.
#include "screen_view.h"

namespace {

// How tall the mark of a scrolled-back view is, in pixels.
const int kMarkHeight = 3;

int clampRowsBack(const ScreenExtras *extras, int rows)
{
    int most = extras->history.count();
    return rows < 0 ? 0 : rows > most ? most : rows;
}

} // namespace

const char *viewRowCells(const ScreenExtras *extras, const TtyState *state, int viewRow)
{
    int row = viewRow - (extras ? extras->rowsBack : 0);
    if (!extras || row >= 0)
        // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result)
        return state->screen + (row < 0 ? 0 : row) * kScreenColumns;
    return extras->history.row(-row).cells;
}

long long viewTopRow(const ScreenExtras *extras)
{
    return extras->rowsScrolledOff - extras->rowsBack;
}

int viewRowsBack(HWND window)
{
    const ScreenExtras *extras = findScreenExtras(window);
    return extras ? extras->rowsBack : 0;
}

int scrollView(HWND window, int rows)
{
    StateLock lock(window);
    ScreenExtras *extras = findScreenExtras(window);
    if (!lock || !extras)
        return 0;
    int back = clampRowsBack(extras, extras->rowsBack - rows);
    int change = extras->rowsBack - back;
    if (change == 0)
        return 0;
    extras->rowsBack = back;
    // Erased too: the mark lies outside the cells.
    InvalidateRect(window, nullptr, TRUE);
    updateHistoryBar(window, lock.state, extras);
    // The caret follows its row, or leaves the view with it.
    placeCaret(window, lock.state, lock->column, lock->row);
    return change;
}

void historyGrew(HWND window, ScreenExtras *extras)
{
    if (extras->barUpdatePending)
        return;
    if (SetTimer(window, kHistoryBarTimer, USER_TIMER_MINIMUM, nullptr))
        extras->barUpdatePending = true;
}

void onHistoryBarTimer(HWND window)
{
    KillTimer(window, kHistoryBarTimer);
    ScreenExtras *extras = findScreenExtras(window);
    StateLock lock(window);
    if (!extras || !lock)
        return;
    extras->barUpdatePending = false;
    updateHistoryBar(window, lock.state, extras);
}

bool historyKept(HWND window)
{
    const ScreenExtras *extras = findScreenExtras(window);
    return extras && extras->history.count() > 0;
}

bool historyOwnsBar(HWND window, const TtyState *state)
{
    return historyKept(window) && state->maxScrollY <= 0;
}

void updateHistoryBar(HWND window, const TtyState *state, const ScreenExtras *extras)
{
    if (!extras || extras->history.count() == 0 || state->maxScrollY > 0)
        return;
    // One page is the screen; the thumb at the bottom is the live screen.
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = extras->history.count() + kLastRow;
    info.nPage = kScreenRows;
    info.nPos = extras->history.count() - extras->rowsBack;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

int onHistoryScroll(HWND window, int code)
{
    int rows = 0;
    switch (code) {
    case SB_LINEUP:
        rows = -1;
        break;
    case SB_LINEDOWN:
        rows = 1;
        break;
    case SB_PAGEUP:
        rows = -kScreenRows;
        break;
    case SB_PAGEDOWN:
        rows = kScreenRows;
        break;
    case SB_TOP:
        rows = -RowHistory::kMostRows;
        break;
    case SB_BOTTOM:
        rows = RowHistory::kMostRows;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message's position has 16 bits; the history more rows.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS | SIF_RANGE;
        if (!GetScrollInfo(window, SB_VERT, &info))
            return 0;
        const ScreenExtras *extras = findScreenExtras(window);
        if (!extras)
            return 0;
        rows = info.nTrackPos - (extras->history.count() - extras->rowsBack);
        break;
    }
    default:
        return 0;
    }
    scrollView(window, rows);
    return 1;
}

void paintViewMark(HWND window, HDC dc, const ScreenExtras *extras)
{
    if (!extras || extras->rowsBack == 0)
        return;
    RECT client;
    GetClientRect(window, &client);
    RECT mark = {client.left, client.bottom - kMarkHeight, client.right, client.bottom};
    FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
}
