// The byte-level parser of the ANSI mode, free of the window system: the
// DEC-compatible state diagram that terminal emulators share (ground,
// escape, CSI, OSC, DCS and the string states), as a table. It knows no
// meaning: it hands printable bytes, controls and complete sequences to a
// handler, and swallows every byte of a sequence, valid or not.
#pragma once

#include <cstdint>

enum class AnsiState : std::uint8_t {
    ground,
    escape,
    escapeIntermediate,
    csiEntry,
    csiParam,
    csiIntermediate,
    csiIgnore,
    oscString,
    dcsEntry,
    dcsParam,
    dcsIntermediate,
    dcsPassthrough,
    dcsIgnore,
    sosPmApcString,
    count
};

enum class AnsiAction : std::uint8_t {
    none,    // the byte is swallowed
    print,   // a printable byte of the ground state (0x20..0x7E)
    high,    // a byte of 0x80..0xFF in the ground state: UTF-8
    execute, // a C0 control, acted on at once, in or out of a sequence
    collect, // an intermediate or a private marker
    param,   // a digit or a separator of the parameters
    escDispatch,
    csiDispatch,
};

// One step of the diagram: what the byte does, and the state after it.
// Entering escape, CSI entry and DCS entry clears the collected sequence.
struct AnsiTransition {
    AnsiAction action;
    AnsiState next;
};

// The table, for every state and byte.
const AnsiTransition &ansiTransition(AnsiState state, unsigned char byte);

// The sequence being collected. Parameters and intermediates are bounded:
// numbers saturate, parameters beyond the last are dropped (as xterm
// drops them), and a sequence
// with more intermediates than fit is dispatched as one nobody knows.
struct AnsiSequence {
    static const int kMaxParams = 16;
    static const int kMaxIntermediates = 2;
    static const std::uint16_t kMaxValue = 9999;
    std::uint16_t params[kMaxParams];
    std::uint8_t paramCount; // parameters seen, at most kMaxParams
    bool paramStarted;       // a digit or separator came: paramCount counts it
    bool paramsFull;         // a separator found no room: digits are dropped
    char marker;             // the private marker (< = > ?), or 0
    char intermediates[kMaxIntermediates];
    std::uint8_t intermediateCount;
    bool overflow; // more intermediates than fit, or a marker out of place

    void clear()
    {
        paramCount = 0;
        paramStarted = false;
        paramsFull = false;
        marker = 0;
        intermediateCount = 0;
        overflow = false;
    }
    // The n-th parameter, or fallback when it is absent or 0 (a VT100
    // reads a 0 or a missing parameter as the default).
    int param(int n, int fallback) const
    {
        return n < paramCount && params[n] != 0 ? params[n] : fallback;
    }
    // The n-th parameter as given (absent reads as 0).
    int raw(int n) const { return n < paramCount ? params[n] : 0; }
    char intermediate() const { return intermediateCount == 1 ? intermediates[0] : '\0'; }

    void collect(unsigned char byte)
    {
        if (byte >= 0x3C && byte <= 0x3F) {
            // The diagram allows the marker only as the first byte after
            // CSI; the table sends one elsewhere to the ignore state.
            if (marker)
                overflow = true;
            marker = static_cast<char>(byte);
        } else if (intermediateCount < kMaxIntermediates) {
            intermediates[intermediateCount++] = static_cast<char>(byte);
        } else {
            overflow = true;
        }
    }

    void addParam(unsigned char byte)
    {
        if (!paramStarted) {
            paramStarted = true;
            paramCount = 1;
            params[0] = 0;
        }
        if (byte == ';') {
            if (paramCount < kMaxParams)
                params[paramCount++] = 0;
            else
                paramsFull = true;
            return;
        }
        if (paramsFull)
            return;
        std::uint16_t &value = params[paramCount - 1];
        unsigned next = value * 10u + static_cast<unsigned>(byte - '0');
        value = static_cast<std::uint16_t>(next > kMaxValue ? kMaxValue : next);
    }
};
