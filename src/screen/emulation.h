// A window's emulation mode and the ANSI state it keeps in this process
// (src/screen/emulation.cpp).
#pragma once

#include <memory>

#include "frame/internal.h"
#include "screen_buffer.h"

struct AnsiTerminal;

// The ANSI emulation's part of a window's screen extras.
struct EmulationExtras {
    int mode = ZOTTA_EMULATION_TELETYPE;
    // Made when the mode is first set to ANSI, kept while the window lives.
    std::unique_ptr<AnsiTerminal> terminal;
    // The caret this window hid for DECTCEM (HideCaret counts, so it is
    // shown again exactly once).
    bool caretHidden = false;
    bool beeped = false;
    DWORD lastBeep = 0;
    // A bold face of the record's font, made at the first bold cell drawn
    // with a colour that has no bright form; boldFontOf is the font it was
    // made from.
    HFONT boldFont = nullptr;
    HFONT boldFontOf = nullptr;

    EmulationExtras();
    ~EmulationExtras();
    EmulationExtras(const EmulationExtras &) = delete;
    EmulationExtras &operator=(const EmulationExtras &) = delete;
};

// What an ANSI write leaves to be done once the record is consistent again:
// the replies to send to the line and the bell.
struct EmulationOutput {
    static const int kReplyRoom = 512;
    char replies[kReplyRoom];
    int replyLength;
    bool bell;
};

// Writes by the window's mode when it is ANSI (true); false: the caller
// writes by the teletype rules.
bool emulationWrite(HWND window, TtyState *state, const unsigned char *bytes, int length,
                    const TeletypeSink &sink, EmulationOutput *output);
// After the write: the caret shown or hidden as DECTCEM says, the replies
// sent as typed bytes are, the bell rung (at most a few times a second).
void finishEmulationWrite(HWND window, const EmulationOutput &output);
// The caret was made (made true) or destroyed: the window's DECTCEM hides
// a new one again.
void emulationCaretChanged(HWND window, bool made);
// The bold face of the record's font, made at first use; null when none
// can be made.
HFONT emulationBoldFont(HWND window, const TtyState *state);
// A key pressed in the window (WM_KEYDOWN): in ANSI mode the cursor,
// editing and function keys are typed as the sequences xterm sends; true
// when the key was one of them.
bool emulationKeyDown(HWND window, WPARAM key);
// The character a typed one (WM_CHAR) goes out as: Backspace as DEL in
// ANSI mode, every other as it is.
int emulationTypedCharacter(HWND window, int character);
// The window's ANSI state when its mode is ANSI, else null.
AnsiTerminal *ansiTerminalOf(HWND window);
