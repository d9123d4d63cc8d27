// Pasting the clipboard's text to the line as if typed, a piece per turn
// of the message loop.
#include "screen_view.h"

#include <cstring>

namespace {

// A network connection has no line time: pieces of this size.
const std::size_t kNetworkPiece = 65536;

// The bytes of about one second of line time: ten bit times a character
// (a start bit, eight data bits, a stop bit).
std::size_t pieceSize(const TtyState *state)
{
    if (state->networkMode)
        return kNetworkPiece;
    std::size_t perSecond = state->baudRate / 10;
    return perSecond > 0 ? perSecond : 1;
}

// Sends one piece as typed characters go: out on the line, and onto the
// screen with local echo (ttyWriteCommBlock echoes on a serial line).
void sendPiece(HWND window, const char *bytes, int length)
{
    bool echo = false;
    {
        StateLock lock(window);
        if (!lock)
            return;
        echo = lock->localEcho && lock->networkMode;
    }
    ttyWriteCommBlock(window, bytes, length);
    if (echo) {
        screenWrite(window, bytes, length);
        UpdateWindow(window);
    }
}

void endPaste(HWND window, ScreenExtras *extras)
{
    KillTimer(window, kPasteTimer);
    extras->pasteBytes.reset();
    extras->pasteLength = extras->pasteSent = 0;
}

// The clipboard's text in code page; empty when there is none.
std::unique_ptr<char[]> clipboardText(HWND window, UINT codePage, std::size_t *length)
{
    *length = 0;
    if (!OpenClipboard(window))
        return nullptr;
    std::unique_ptr<char[]> text;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto *wide = data ? static_cast<const wchar_t *>(GlobalLock(data)) : nullptr;
    if (wide) {
        int count = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (count > 1)
            text.reset(new (std::nothrow) char[static_cast<std::size_t>(count)]);
        if (text) {
            WideCharToMultiByte(codePage, 0, wide, -1, text.get(), count, nullptr, nullptr);
            *length = static_cast<std::size_t>(count - 1);
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

} // namespace

UINT windowCodePage(const TtyState *state)
{
    BYTE charset = state->logFont.lfCharSet;
    if (charset == OEM_CHARSET)
        return CP_OEMCP;
    CHARSETINFO info = {};
    // The character set goes in the pointer's place (TCI_SRCCHARSET).
    if (TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<DWORD_PTR>(charset)), &info,
                             TCI_SRCCHARSET))
        return info.ciACP;
    return CP_ACP;
}

// The teletype has no such mode; the ANSI mode answers here once it keeps
// the mode.
bool bracketedPasteOn(HWND window)
{
    (void)window;
    return false;
}

void pasteClipboard(HWND window)
{
    UINT codePage = CP_ACP;
    {
        StateLock lock(window);
        if (!lock)
            return;
        if (!lock->connected) {
            MessageBeep(0);
            return;
        }
        codePage = windowCodePage(lock.state);
    }
    std::size_t length = 0;
    std::unique_ptr<char[]> text = clipboardText(window, codePage, &length);
    if (!IsWindow(window) || !text || length == 0)
        return;
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras)
        return;
    // A paste while one is still going out goes after it.
    std::size_t pending = extras->pasteLength - extras->pasteSent;
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[pending + length + kPasteBracketsLength]);
    if (!bytes)
        return;
    if (pending)
        std::memcpy(bytes.get(), extras->pasteBytes.get() + extras->pasteSent, pending);
    std::size_t added =
        pasteBytes(text.get(), length, bracketedPasteOn(window), bytes.get() + pending);
    extras->pasteBytes = std::move(bytes);
    extras->pasteLength = pending + added;
    extras->pasteSent = 0;
    // Pasting is typing: the view comes back to the live screen.
    scrollView(window, RowHistory::kMostRows);
    continuePaste(window);
}

void continuePaste(HWND window)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras)
        return;
    std::size_t piece = 0;
    {
        StateLock lock(window);
        // A window that was disconnected meanwhile drops the rest.
        if (!lock || !lock->connected) {
            endPaste(window, extras);
            return;
        }
        piece = pieceSize(lock.state);
    }
    std::size_t left = extras->pasteLength - extras->pasteSent;
    if (piece > left)
        piece = left;
    if (piece > 0) {
        const char *bytes = extras->pasteBytes.get() + extras->pasteSent;
        extras->pasteSent += piece;
        sendPiece(window, bytes, static_cast<int>(piece));
    }
    if (extras->pasteSent >= extras->pasteLength) {
        endPaste(window, extras);
        return;
    }
    // The rest goes a piece per turn: a timer comes only once the queue
    // holds nothing else, so the window keeps answering.
    SetTimer(window, kPasteTimer, USER_TIMER_MINIMUM, nullptr);
}
