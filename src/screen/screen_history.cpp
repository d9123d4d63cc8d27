// The rows that scrolled off the top, and the screen's text for a host.
#include "screen_view.h"
#include "ansi_screen.h"

#include <cstring>

void historyTakeRow(ScreenExtras *extras, const char *cells, bool wrapped)
{
    extras->history.push(cells, wrapped || extras->rowWrapped[0]);
    ++extras->rowsScrolledOff;
    // A view scrolled back stays on its rows while new ones come below.
    if (extras->rowsBack > 0 && extras->rowsBack < extras->history.count())
        ++extras->rowsBack;
    std::memmove(extras->rowWrapped, extras->rowWrapped + 1, sizeof extras->rowWrapped - 1);
    extras->rowWrapped[kLastRow] = false;
}

bool screenRowWrapped(const ScreenExtras *extras, int row)
{
    // The ANSI rules keep their own flags: their scroll regions, inserted
    // and deleted lines move rows that the teletype's wraps never would.
    if (const AnsiTerminal *ansi = extras->emulation.mode == ZOTTA_EMULATION_ANSI
                                       ? extras->emulation.terminal.get()
                                       : nullptr)
        return ansi->wrapped[row];
    return extras->rowWrapped[row];
}

TextRow windowRow(const void *context, int row)
{
    const auto *rows = static_cast<const WindowRows *>(context);
    if (row >= 0) {
        // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result)
        const char *cells = rows->cells + row * kScreenColumns;
        return {cells, rows->extras ? screenRowWrapped(rows->extras, row) : false};
    }
    return rows->extras->history.row(-row);
}

int oldestRow(const ScreenExtras *extras)
{
    return extras ? -extras->history.count() : 0;
}

int WINAPI ttySetHistorySize(HWND window, int rows)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
    }
    if (rows < 0 || rows > RowHistory::kMostRows)
        return 0;
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras || !extras->history.resize(rows))
        return 0;
    // Rows that went may have been in view or selected.
    if (extras->rowsBack > extras->history.count())
        extras->rowsBack = extras->history.count();
    dropSelectionOutOfHistory(window, extras);
    InvalidateRect(window, nullptr, TRUE);
    StateLock lock(window);
    if (lock && extras->history.count() == 0 && lock->maxScrollY <= 0)
        SetScrollRange(window, SB_VERT, 0, 0, TRUE); // the grid's hidden bar again
    else if (lock)
        updateHistoryBar(window, lock.state, extras);
    return 1;
}

int WINAPI ttyGetScreenText(HWND window, int firstRow, LPSTR buffer, int size)
{
    StateLock lock(window);
    if (!lock || !buffer || size <= 0 || firstRow > kLastRow)
        return 0;
    const ScreenExtras *extras = findScreenExtras(window);
    // Rows older than the history keeps are not there to give.
    if (firstRow < oldestRow(extras))
        firstRow = oldestRow(extras);
    WindowRows rows{lock->screen, extras};
    return static_cast<int>(rowsText(windowRow, &rows, firstRow, 0, kLastRow, kLastColumn, buffer,
                                     static_cast<std::size_t>(size)));
}
