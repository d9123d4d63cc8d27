// The ANSI (VT100/xterm) rules of the terminal screen, free of the window
// system: what the parser's text, controls and sequences do to the cells,
// their attributes, the cursor and the modes, and what must be redrawn,
// answered or rung.
#pragma once

#include <cstdint>

#include "ansi_parser.h"
#include "screen_buffer.h"

// A cell's colour: the default, one of the 256 indexed colours, or an RGB
// value (0xRRGGBB in the low bits).
namespace ansi_colour {
const std::uint32_t kDefault = 0;
const std::uint32_t kIndexed = 1u << 24;
const std::uint32_t kRgb = 2u << 24;
const std::uint32_t kKindMask = 3u << 24;
} // namespace ansi_colour

namespace ansi_flag {
const std::uint8_t kBold = 1;
const std::uint8_t kFaint = 2;
const std::uint8_t kUnderline = 4;
const std::uint8_t kInverse = 8;
} // namespace ansi_flag

struct CellAttributes {
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint8_t flags;
    bool operator==(const CellAttributes &other) const
    {
        return foreground == other.foreground && background == other.background &&
               flags == other.flags;
    }
    bool operator!=(const CellAttributes &other) const { return !(*this == other); }
};

const int kScreenCells = kScreenColumns * kScreenRows;

// The characters of the code page the cells hold: the code point of each
// byte 0x80..0xFF, 0 where the code page has none. A code point found here
// is stored as its byte.
struct CellCodePage {
    std::uint16_t high[128];
};

// Where the cursor, pen and modes are kept by DECSC and CSI s.
struct SavedCursor {
    int column;
    int row;
    CellAttributes pen;
    bool originMode;
    bool pendingWrap;
    std::uint8_t charsets[2];
    std::uint8_t shift;
};

// A window's ANSI screen state beyond the record's characters and cursor.
// Plain data: it starts with ansiReset.
struct AnsiTerminal {
    // ---- Parser ----
    AnsiState state;
    AnsiSequence sequence;
    // UTF-8: the code point so far, the bytes it still needs, and the
    // range its next byte must fall in (which rules out overlong forms,
    // surrogates and values past U+10FFFF).
    std::uint32_t codePoint;
    std::uint8_t needed;
    std::uint8_t nextLow;
    std::uint8_t nextHigh;

    // ---- Screen ----
    CellAttributes attributes[kScreenCells];
    // The row continued onto the next by autowrap.
    bool wrapped[kScreenRows];
    CellAttributes pen;
    // The VT100's last-column flag: the next printable character wraps
    // first (DECAWM on) and the cursor stays in the last column till then.
    bool pendingWrap;
    bool autoWrap;         // DECAWM
    bool autoWrapAtReset;  // DECAWM's state after RIS and DECSTR
    bool originMode;       // DECOM
    bool cursorKeysApp;    // DECCKM
    bool keypadApp;        // DECKPAM
    bool cursorVisible;    // DECTCEM
    int top;               // the scroll region, rows top..bottom
    int bottom;
    bool tabStops[kScreenColumns];
    std::uint8_t charsets[2]; // G0, G1: 0 ASCII, 1 DEC special graphics
    std::uint8_t shift;       // SO selects G1, SI G0
    SavedCursor saved;
    CellCodePage codePage;
};

// The record's parts the rules change.
struct AnsiScreen {
    char *cells;
    int *column;
    int *row;
};

// What the window must hear besides the teletype's reports: bytes to send
// to the line as typed bytes go (replies to DSR and DA), and a bell.
// Scrolls of the whole screen arrive as screen.scrolled, one per row; those
// of a region as the region's rows' cells.
struct AnsiSink {
    TeletypeSink screen;
    void (*reply)(void *context, const char *bytes, int length);
    void (*bell)(void *context);
};

// The state of a terminal switched on or reset (RIS): parser at ground,
// default pen and attributes, no margins, tab stops every 8, ASCII, the
// cursor visible; autoWrap is DECAWM's starting state. The cells are left
// alone (the characters on the screen stay when the mode is switched).
void ansiReset(AnsiTerminal &terminal, bool autoWrap);

// Takes length bytes by the ANSI rules.
void ansiWrite(AnsiTerminal &terminal, AnsiScreen screen, const unsigned char *bytes, int length,
               const AnsiSink &sink);

// The byte a code point is stored as: its code page byte, a line character
// for a box-drawing one, or '?'.
unsigned char ansiCellByte(const CellCodePage &codePage, std::uint32_t codePoint);
