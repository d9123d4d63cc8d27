// Selecting cells with the mouse, copying them, the context menu, and the
// keys and wheel of copy, paste and the history view.
#include "screen_view.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>

namespace {

using Cell = ScreenExtras::Cell;

bool before(const Cell &a, const Cell &b)
{
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

// The selection in reading order.
void selectionBounds(const ScreenExtras *extras, Cell *first, Cell *last)
{
    bool forward = !before(extras->selectionEnd, extras->anchor);
    *first = forward ? extras->anchor : extras->selectionEnd;
    *last = forward ? extras->selectionEnd : extras->anchor;
}

long long oldestWindowRow(const ScreenExtras *extras)
{
    return extras->rowsScrolledOff - extras->history.count();
}

void dropSelection(HWND window, ScreenExtras *extras)
{
    if (!extras->selectionShown)
        return;
    extras->selectionShown = false;
    InvalidateRect(window, nullptr, FALSE);
}

// The cell under client point x, y, within the grid; its row is the
// window's row number.
Cell cellAt(const ScreenExtras *extras, const TtyState *state, int x, int y)
{
    int column = state->charWidth > 0 ? (x + state->scrollX) / state->charWidth : 0;
    int row = state->lineHeight > 0 ? (y + state->scrollY) / state->lineHeight : 0;
    if (x + state->scrollX < 0)
        column = 0;
    if (y + state->scrollY < 0)
        row = 0;
    column = column > kLastColumn ? kLastColumn : column;
    row = row > kLastRow ? kLastRow : row;
    return {viewTopRow(extras) + row, column};
}

std::size_t selectionText(const ScreenExtras *extras, const TtyState *state, char *buffer,
                          std::size_t size)
{
    Cell first, last;
    selectionBounds(extras, &first, &last);
    if (first.row < oldestWindowRow(extras))
        first = {oldestWindowRow(extras), 0};
    WindowRows rows{state->screen, extras};
    // Rows relative to the screen's top: negative ones are the history's.
    int from = static_cast<int>(first.row - extras->rowsScrolledOff);
    int to = static_cast<int>(last.row - extras->rowsScrolledOff);
    return rowsText(windowRow, &rows, from, first.column, to, last.column, buffer, size);
}

// Offers size bytes of data to the open clipboard as format. The clipboard
// owns a block it took; one it refused, or that could not be filled, is
// still ours to free.
void offerToClipboard(UINT format, const void *data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return;
    void *target = GlobalLock(block);
    if (target) {
        std::memcpy(target, data, size);
        GlobalUnlock(block);
    }
    if (!target || !SetClipboardData(format, block))
        // A block the clipboard did not take was never freed.
        // cppcheck-suppress doubleFree
        GlobalFree(block);
}

// Puts text (in the window's code page) on the clipboard as Unicode and as
// text of the system's code page; the clipboard owns the blocks it takes.
void putOnClipboard(HWND window, const char *text, int length, UINT codePage)
{
    int wideLength = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (length > 0 && wideLength <= 0)
        return;
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[wideLength + 1]);
    if (!wide)
        return;
    MultiByteToWideChar(codePage, 0, text, length, wide.get(), wideLength);
    wide[wideLength] = L'\0';
    int ansiLength =
        WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength + 1, nullptr, 0, nullptr, nullptr);
    std::unique_ptr<char[]> ansi(new (std::nothrow) char[ansiLength > 0 ? ansiLength : 1]);
    if (!ansi)
        return;
    WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength + 1, ansi.get(), ansiLength, nullptr,
                        nullptr);

    if (!OpenClipboard(window))
        return;
    EmptyClipboard();
    const std::size_t wideBytes = (static_cast<std::size_t>(wideLength) + 1) * sizeof(wchar_t);
    offerToClipboard(CF_UNICODETEXT, wide.get(), wideBytes);
    offerToClipboard(CF_TEXT, ansi.get(), static_cast<std::size_t>(ansiLength));
    CloseClipboard();
}

void copySelection(HWND window)
{
    StateLock lock(window);
    const ScreenExtras *extras = findScreenExtras(window);
    if (!lock || !extras || !extras->selectionShown)
        return;
    std::size_t length = selectionText(extras, lock.state, nullptr, 0);
    std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
    if (!text)
        return;
    selectionText(extras, lock.state, text.get(), length + 1);
    putOnClipboard(window, text.get(), static_cast<int>(length), windowCodePage(lock.state));
}

void selectAll(HWND window)
{
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras)
        return;
    extras->anchor = {oldestWindowRow(extras), 0};
    extras->selectionEnd = {extras->rowsScrolledOff + kLastRow, kLastColumn};
    extras->selectionShown = true;
    extras->dragging = false;
    InvalidateRect(window, nullptr, FALSE);
}

// A press: the first, second or third of a run of clicks close together.
int countClick(ScreenExtras *extras, int x, int y)
{
    DWORD now = GetTickCount();
    bool nearby = std::abs(x - extras->lastClickAt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                  std::abs(y - extras->lastClickAt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    bool soon = now - extras->lastClickTime <= GetDoubleClickTime();
    extras->clickCount = nearby && soon && extras->clickCount < 3 ? extras->clickCount + 1 : 1;
    extras->lastClickTime = now;
    extras->lastClickAt = {x, y};
    return extras->clickCount;
}

void onLeftButtonDown(HWND window, WPARAM keys, int x, int y)
{
    StateLock lock(window);
    ScreenExtras *extras = lock ? screenExtrasOf(window) : nullptr;
    if (!extras)
        return;
    Cell cell = cellAt(extras, lock.state, x, y);
    int clicks = countClick(extras, x, y);
    if ((keys & MK_SHIFT) && extras->selectionShown) {
        // Shift+click moves the selection's far end.
        extras->selectionEnd = cell;
    } else if (clicks == 1) {
        // A press alone selects nothing: a plain click only focuses.
        dropSelection(window, extras);
        extras->anchor = extras->selectionEnd = cell;
    } else {
        int first = 0, last = kLastColumn;
        if (clicks == 2) {
            int viewRow = static_cast<int>(cell.row - viewTopRow(extras));
            wordAround(viewRowCells(extras, lock.state, viewRow), cell.column, &first, &last);
        }
        extras->anchor = {cell.row, first};
        extras->selectionEnd = {cell.row, last};
        extras->selectionShown = true;
    }
    extras->dragging = true;
    SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);
}

void onMouseMove(HWND window, int x, int y)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || !extras->dragging)
        return;
    StateLock lock(window);
    if (!lock)
        return;
    // A drag past the top or the bottom scrolls the view along.
    if (y + lock->scrollY < 0)
        scrollView(window, -1);
    else if (y + lock->scrollY >= kScreenRows * lock->lineHeight)
        scrollView(window, 1);
    Cell cell = cellAt(extras, lock.state, x, y);
    if (cell.row == extras->selectionEnd.row && cell.column == extras->selectionEnd.column)
        return;
    extras->selectionEnd = cell;
    extras->selectionShown = true;
    InvalidateRect(window, nullptr, FALSE);
}

void showContextMenu(HWND window, int x, int y)
{
    bool selection = false, connected = false;
    {
        StateLock lock(window);
        if (!lock)
            return;
        const ScreenExtras *extras = findScreenExtras(window);
        selection = extras && extras->selectionShown;
        connected = lock->connected != 0;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    bool text = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    AppendMenuA(menu, MF_STRING | (selection ? 0 : MF_GRAYED), CMD_COPY, "&Copy\tCtrl+Shift+C");
    AppendMenuA(menu, MF_STRING | (connected && text ? 0 : MF_GRAYED), CMD_PASTE,
                "&Paste\tCtrl+Shift+V");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CMD_SELECT_ALL, "Select &All");
    if (x == -1 && y == -1) {
        // From the keyboard: at the window's top left corner.
        POINT corner = {0, 0};
        ClientToScreen(window, &corner);
        x = corner.x;
        y = corner.y;
    }
    UINT command = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, window, nullptr));
    DestroyMenu(menu);
    // The menu ran the window's messages: it may be gone.
    if (command && IsWindow(window))
        onEditCommand(window, command);
}

bool keyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// The character that the key's translation has queued (Ctrl+Shift+C
// queues Ctrl+C) is not typed: the key was a command.
void dropQueuedCharacter(HWND window, WPARAM character)
{
    MSG queued;
    if (PeekMessageA(&queued, window, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) &&
        queued.wParam == character)
        PeekMessageA(&queued, window, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
}

const WPARAM kControlC = 3;
const WPARAM kControlV = 22;

bool onKeyDown(HWND window, WPARAM key)
{
    bool control = keyDown(VK_CONTROL);
    bool shift = keyDown(VK_SHIFT);
    if (key == VK_INSERT && control && !shift) {
        copySelection(window);
    } else if (key == VK_INSERT && shift && !control) {
        pasteClipboard(window);
    } else if (key == 'C' && control && shift) {
        copySelection(window);
        dropQueuedCharacter(window, kControlC);
    } else if (key == 'V' && control && shift) {
        dropQueuedCharacter(window, kControlV);
        if (IsWindow(window))
            pasteClipboard(window);
    } else if ((key == VK_PRIOR || key == VK_NEXT) && shift && !control) {
        scrollView(window, key == VK_PRIOR ? -kScreenRows : kScreenRows);
    } else {
        return false;
    }
    return true;
}

void onWheel(HWND window, int delta)
{
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // "One screen per notch" comes as WHEEL_PAGESCROLL.
    int perNotch =
        lines == WHEEL_PAGESCROLL || lines > kScreenRows ? kScreenRows : static_cast<int>(lines);
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras)
        return;
    // Notches of less than WHEEL_DELTA add up.
    extras->wheelRest += delta;
    int notches = extras->wheelRest / WHEEL_DELTA;
    extras->wheelRest -= notches * WHEEL_DELTA;
    if (notches != 0)
        scrollView(window, -notches * perNotch);
}

} // namespace

bool selectedInRun(const ScreenExtras *extras, int viewRow, int first, int last, int *selectedFirst,
                   int *selectedLast)
{
    if (!extras || !extras->selectionShown)
        return false;
    Cell from, to;
    selectionBounds(extras, &from, &to);
    long long row = viewTopRow(extras) + viewRow;
    if (row < from.row || row > to.row)
        return false;
    int a = row == from.row ? from.column : 0;
    int b = row == to.row ? to.column : kLastColumn;
    a = a < first ? first : a;
    b = b > last ? last : b;
    if (a > b)
        return false;
    *selectedFirst = a;
    *selectedLast = b;
    return true;
}

void cellsWrittenOver(HWND window, ScreenExtras *extras, int row, int firstColumn, int lastColumn)
{
    if (!extras->selectionShown)
        return;
    Cell from, to;
    selectionBounds(extras, &from, &to);
    long long written = extras->rowsScrolledOff + row;
    if (written < from.row || written > to.row)
        return;
    if (written == from.row && lastColumn < from.column)
        return;
    if (written == to.row && firstColumn > to.column)
        return;
    dropSelection(window, extras);
}

void dropSelectionOutOfHistory(HWND window, ScreenExtras *extras)
{
    if (!extras->selectionShown)
        return;
    Cell from, to;
    selectionBounds(extras, &from, &to);
    if (from.row < oldestWindowRow(extras))
        dropSelection(window, extras);
}

void onEditCommand(HWND window, UINT command)
{
    switch (command) {
    case CMD_COPY:
        copySelection(window);
        break;
    case CMD_PASTE:
        pasteClipboard(window);
        break;
    case CMD_SELECT_ALL:
        selectAll(window);
        break;
    default:
        break;
    }
}

bool onScreenInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        onLeftButtonDown(window, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return false;
    case WM_MOUSEMOVE:
        onMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return false;
    case WM_LBUTTONUP:
        if (ScreenExtras *extras = findScreenExtras(window)) {
            if (extras->dragging) {
                extras->dragging = false;
                ReleaseCapture();
            }
        }
        return false;
    case WM_CAPTURECHANGED:
        if (ScreenExtras *extras = findScreenExtras(window))
            extras->dragging = false;
        return false;
    case WM_CONTEXTMENU:
        showContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return true;
    case WM_MOUSEWHEEL:
        onWheel(window, GET_WHEEL_DELTA_WPARAM(wParam));
        return true;
    case WM_KEYDOWN:
        return onKeyDown(window, wParam);
    case WM_CHAR:
        // Typing brings the view back to the live screen.
        if (viewRowsBack(window) > 0)
            scrollView(window, RowHistory::kMostRows);
        return false;
    case WM_TIMER:
        if (wParam == kPasteTimer)
            continuePaste(window);
        else if (wParam == kHistoryBarTimer)
            onHistoryBarTimer(window);
        else
            return false;
        return true;
    default:
        return false;
    }
}
