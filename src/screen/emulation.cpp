// The window's emulation mode: the teletype rules (the default) or the
// ANSI rules, whose state lives in the window's screen extras.
#include "emulation.h"

#include "ansi_screen.h"
#include "screen_extras.h"

#include <cstring>
#include <new>

namespace {

// The shortest time between two beeps: a stream of BELs rings a few times
// a second, not once per byte.
const DWORD kBeepInterval = 250;

// The code page the window's font draws bytes in.
UINT fontCodePage(const TtyState *state)
{
    const BYTE charset = state->logFont.lfCharSet;
    if (charset == OEM_CHARSET)
        return GetOEMCP();
    CHARSETINFO info = {};
    if (charset != DEFAULT_CHARSET &&
        TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<ULONG_PTR>(charset)), &info,
                             TCI_SRCCHARSET))
        return info.ciACP;
    return GetACP();
}

void fillCodePage(CellCodePage *codePage, UINT codePageId)
{
    for (int i = 0; i < 128; ++i) {
        char byte = static_cast<char>(0x80 + i);
        WCHAR wide = 0;
        codePage->high[i] = MultiByteToWideChar(codePageId, MB_ERR_INVALID_CHARS, &byte, 1, &wide,
                                                1) == 1
                                ? static_cast<std::uint16_t>(wide)
                                : 0;
    }
}

// The window's own reports pass through; replies and the bell are kept
// for finishEmulationWrite.
struct Relay {
    const TeletypeSink &window;
    EmulationOutput &output;
};

Relay &relayOf(void *context)
{
    return *static_cast<Relay *>(context);
}

void relayCells(void *context, int row, int firstColumn, int lastColumn)
{
    const TeletypeSink &window = relayOf(context).window;
    window.cellsChanged(window.context, row, firstColumn, lastColumn);
}

void relayScroll(void *context)
{
    const TeletypeSink &window = relayOf(context).window;
    window.scrolled(window.context);
}

void relayCaret(void *context, int column, int row)
{
    const TeletypeSink &window = relayOf(context).window;
    window.caretMoved(window.context, column, row);
}

void relayScrolledOff(void *context, const char *cells, const CellAttributes *attributes,
                      bool wrapped)
{
    const TeletypeSink &window = relayOf(context).window;
    if (window.rowScrolledOff)
        window.rowScrolledOff(window.context, cells, attributes, wrapped);
}

void keepReply(void *context, const char *bytes, int length)
{
    // A write that asks for more answers than fit (hundreds of reports in
    // one block) loses the last ones whole, never part of one.
    EmulationOutput &output = relayOf(context).output;
    if (length > EmulationOutput::kReplyRoom - output.replyLength)
        return;
    std::memcpy(output.replies + output.replyLength, bytes, static_cast<std::size_t>(length));
    output.replyLength += length;
}

void keepBell(void *context)
{
    relayOf(context).output.bell = true;
}

// Hides or shows the window's caret to follow DECTCEM (wanted: visible).
void followCaretMode(HWND window, const TtyState *state, EmulationExtras &emulation, bool wanted)
{
    if (wanted == !emulation.caretHidden || !ownsCaret(window, state))
        return;
    if (wanted)
        ShowCaret(window);
    else
        HideCaret(window);
    emulation.caretHidden = !wanted;
}

// The keys xterm sends sequences for (xterm "Control Sequences", "PC-Style
// Function Keys"): the cursor keys and Home and End as CSI or, in the
// cursor-key application mode (DECCKM), SS3 and the final; the rest as
// CSI n ~ or SS3 and the final whatever the mode.
struct KeySequence {
    WPARAM key;
    bool followsCursorMode;
    const char *text; // after ESC: "[" or "O" is put in front when it follows the mode
};

const KeySequence kKeySequences[] = {
    {VK_UP, true, "A"},         {VK_DOWN, true, "B"},       {VK_RIGHT, true, "C"},
    {VK_LEFT, true, "D"},       {VK_HOME, true, "H"},       {VK_END, true, "F"},
    {VK_INSERT, false, "[2~"},  {VK_DELETE, false, "[3~"},  {VK_PRIOR, false, "[5~"},
    {VK_NEXT, false, "[6~"},    {VK_F1, false, "OP"},       {VK_F2, false, "OQ"},
    {VK_F3, false, "OR"},       {VK_F4, false, "OS"},       {VK_F5, false, "[15~"},
    {VK_F6, false, "[17~"},     {VK_F7, false, "[18~"},     {VK_F8, false, "[19~"},
    {VK_F9, false, "[20~"},     {VK_F10, false, "[21~"},    {VK_F11, false, "[23~"},
    {VK_F12, false, "[24~"},
};

} // namespace

EmulationExtras::EmulationExtras() = default;

EmulationExtras::~EmulationExtras()
{
    if (boldFont)
        DeleteObject(boldFont);
}

bool emulationWrite(HWND window, TtyState *state, const unsigned char *bytes, int length,
                    const TeletypeSink &sink, EmulationOutput *output)
{
    output->replyLength = 0;
    output->bell = false;
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || extras->emulation.mode != ZOTTA_EMULATION_ANSI)
        return false;
    Relay relay{sink, *output};
    const AnsiSink ansiSink{{&relay, relayCells, relayScroll, relayCaret, relayScrolledOff, nullptr},
                            keepReply,
                            keepBell};
    ansiWrite(*extras->emulation.terminal, {state->screen, &state->column, &state->row}, bytes,
              length, ansiSink);
    return true;
}

void finishEmulationWrite(HWND window, const EmulationOutput &output)
{
    StateLock lock(window);
    if (!lock)
        return;
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || extras->emulation.mode != ZOTTA_EMULATION_ANSI)
        return;
    EmulationExtras &emulation = extras->emulation;
    followCaretMode(window, lock.state, emulation, emulation.terminal->cursorVisible);
    if (output.bell) {
        const DWORD now = GetTickCount();
        if (!emulation.beeped || now - emulation.lastBeep >= kBeepInterval) {
            emulation.beeped = true;
            emulation.lastBeep = now;
            MessageBeep(MB_OK);
        }
    }
    // Sent as typed bytes are, and only on a line that is there: a reply
    // to a stream replayed into a window not connected has no one to go to.
    if (!lock->connected)
        return;
    for (int i = 0; i < output.replyLength; ++i)
        ttyWriteCommByte(window, static_cast<unsigned char>(output.replies[i]));
}

void emulationCaretChanged(HWND window, bool made)
{
    StateLock lock(window);
    ScreenExtras *extras = lock ? findScreenExtras(window) : nullptr;
    if (!extras)
        return;
    EmulationExtras &emulation = extras->emulation;
    // A new caret starts shown; a destroyed one has no count left.
    emulation.caretHidden = false;
    if (made && emulation.mode == ZOTTA_EMULATION_ANSI)
        followCaretMode(window, lock.state, emulation, emulation.terminal->cursorVisible);
}

HFONT emulationBoldFont(HWND window, const TtyState *state)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras)
        return nullptr;
    EmulationExtras &emulation = extras->emulation;
    if (emulation.boldFont && emulation.boldFontOf == state->font)
        return emulation.boldFont;
    if (emulation.boldFont)
        DeleteObject(emulation.boldFont);
    LOGFONTA bold = state->logFont;
    bold.lfWeight = FW_BOLD;
    emulation.boldFont = CreateFontIndirectA(&bold);
    emulation.boldFontOf = state->font;
    return emulation.boldFont;
}

bool emulationKeyDown(HWND window, WPARAM key)
{
    bool application;
    {
        StateLock lock(window);
        AnsiTerminal *terminal = lock ? ansiTerminalOf(window) : nullptr;
        if (!terminal)
            return false;
        application = terminal->cursorKeysApp;
    }
    for (const KeySequence &entry : kKeySequences) {
        if (entry.key != key)
            continue;
        char text[8] = {'\x1b'};
        int length = 1;
        if (entry.followsCursorMode)
            text[length++] = application ? 'O' : '[';
        for (const char *c = entry.text; *c; ++c)
            text[length++] = *c;
        // Typed as the keys of the sequence would be: echoed when the
        // window echoes, refused with a beep when it is not connected.
        for (int i = 0; i < length; ++i) {
            if (!ttyProcessTTYCharacter(window, text[i]))
                break;
        }
        return true;
    }
    return false;
}

int emulationTypedCharacter(HWND window, int character)
{
    const int kBackspace = 8;
    const int kDelete = 0x7F;
    if (character != kBackspace)
        return character;
    StateLock lock(window);
    return lock && ansiTerminalOf(window) ? kDelete : character;
}

AnsiTerminal *ansiTerminalOf(HWND window)
{
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || extras->emulation.mode != ZOTTA_EMULATION_ANSI)
        return nullptr;
    return extras->emulation.terminal.get();
}

int WINAPI ttySetEmulation(HWND window, int mode)
{
    if (mode != ZOTTA_EMULATION_TELETYPE && mode != ZOTTA_EMULATION_ANSI)
        return 0;
    StateLock lock(window);
    if (!lock)
        return 0;
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras)
        return 0;
    EmulationExtras &emulation = extras->emulation;
    if (emulation.mode == mode)
        return 1;
    if (mode == ZOTTA_EMULATION_ANSI) {
        if (!emulation.terminal) {
            emulation.terminal.reset(new (std::nothrow) AnsiTerminal{});
            if (!emulation.terminal)
                return 0;
        }
        // A fresh terminal on the characters already there; the code page
        // is the font's as it is now.
        fillCodePage(&emulation.terminal->codePage, fontCodePage(lock.state));
        ansiReset(*emulation.terminal, lock->autoWrap != 0);
    }
    emulation.mode = mode;
    // The caret DECTCEM hid comes back with the teletype.
    followCaretMode(window, lock.state, emulation, true);
    // The attributes come or go with the mode.
    InvalidateRect(window, nullptr, FALSE);
    return 1;
}

int WINAPI ttyGetEmulation(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    ScreenExtras *extras = findScreenExtras(window);
    return extras ? extras->emulation.mode : ZOTTA_EMULATION_TELETYPE;
}
