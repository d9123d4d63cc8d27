// The transition table of the DEC-compatible parser (the state diagram of
// the DEC ANSI parser, as printed with its byte ranges alongside xterm's
// "Control Sequences"), built once at compile time.
//
// Departures from the diagram, both for UTF-8: the 8-bit C1 controls
// (0x80..0x9F) are not controls, since in a UTF-8 stream those bytes are
// continuation bytes; in the ground state every byte of 0x80..0xFF goes to
// the UTF-8 decoder, and inside a sequence it is swallowed. BEL ends an OSC
// string as it does in xterm.
#include "ansi_parser.h"

namespace {

using S = AnsiState;
using A = AnsiAction;

const int kStates = static_cast<int>(S::count);

struct Table {
    AnsiTransition cells[kStates][256];
};

constexpr void set(Table &table, S state, int first, int last, A action, S next)
{
    for (int byte = first; byte <= last; ++byte)
        table.cells[static_cast<int>(state)][byte] = {action, next};
}

// The C0 controls of the diagram's "execute" ranges (all but CAN, SUB and
// ESC, which act from anywhere).
constexpr void setControls(Table &table, S state, A action, S next)
{
    set(table, state, 0x00, 0x17, action, next);
    set(table, state, 0x19, 0x19, action, next);
    set(table, state, 0x1C, 0x1F, action, next);
}

constexpr Table buildTable()
{
    Table table{};
    for (int s = 0; s < kStates; ++s) {
        S state = static_cast<S>(s);
        // Unless said otherwise below, a byte is swallowed and the state
        // stays.
        set(table, state, 0x00, 0xFF, A::none, state);
        // From anywhere: CAN and SUB abort the sequence (and are executed),
        // ESC starts a new one.
        set(table, state, 0x18, 0x18, A::execute, S::ground);
        set(table, state, 0x1A, 0x1A, A::execute, S::ground);
        set(table, state, 0x1B, 0x1B, A::none, S::escape);
    }

    setControls(table, S::ground, A::execute, S::ground);
    set(table, S::ground, 0x20, 0x7E, A::print, S::ground);
    set(table, S::ground, 0x80, 0xFF, A::high, S::ground);

    setControls(table, S::escape, A::execute, S::escape);
    set(table, S::escape, 0x20, 0x2F, A::collect, S::escapeIntermediate);
    set(table, S::escape, 0x30, 0x7E, A::escDispatch, S::ground);
    set(table, S::escape, 0x50, 0x50, A::none, S::dcsEntry);
    set(table, S::escape, 0x58, 0x58, A::none, S::sosPmApcString);
    set(table, S::escape, 0x5B, 0x5B, A::none, S::csiEntry);
    set(table, S::escape, 0x5D, 0x5D, A::none, S::oscString);
    set(table, S::escape, 0x5E, 0x5F, A::none, S::sosPmApcString);

    setControls(table, S::escapeIntermediate, A::execute, S::escapeIntermediate);
    set(table, S::escapeIntermediate, 0x20, 0x2F, A::collect, S::escapeIntermediate);
    set(table, S::escapeIntermediate, 0x30, 0x7E, A::escDispatch, S::ground);

    setControls(table, S::csiEntry, A::execute, S::csiEntry);
    set(table, S::csiEntry, 0x20, 0x2F, A::collect, S::csiIntermediate);
    set(table, S::csiEntry, 0x30, 0x39, A::param, S::csiParam);
    set(table, S::csiEntry, 0x3A, 0x3A, A::none, S::csiIgnore);
    set(table, S::csiEntry, 0x3B, 0x3B, A::param, S::csiParam);
    set(table, S::csiEntry, 0x3C, 0x3F, A::collect, S::csiParam);
    set(table, S::csiEntry, 0x40, 0x7E, A::csiDispatch, S::ground);

    setControls(table, S::csiParam, A::execute, S::csiParam);
    set(table, S::csiParam, 0x20, 0x2F, A::collect, S::csiIntermediate);
    set(table, S::csiParam, 0x30, 0x39, A::param, S::csiParam);
    set(table, S::csiParam, 0x3A, 0x3A, A::none, S::csiIgnore);
    set(table, S::csiParam, 0x3B, 0x3B, A::param, S::csiParam);
    set(table, S::csiParam, 0x3C, 0x3F, A::none, S::csiIgnore);
    set(table, S::csiParam, 0x40, 0x7E, A::csiDispatch, S::ground);

    setControls(table, S::csiIntermediate, A::execute, S::csiIntermediate);
    set(table, S::csiIntermediate, 0x20, 0x2F, A::collect, S::csiIntermediate);
    set(table, S::csiIntermediate, 0x30, 0x3F, A::none, S::csiIgnore);
    set(table, S::csiIntermediate, 0x40, 0x7E, A::csiDispatch, S::ground);

    setControls(table, S::csiIgnore, A::execute, S::csiIgnore);
    set(table, S::csiIgnore, 0x40, 0x7E, A::none, S::ground);

    // Device control strings are recognised to be swallowed whole: no DCS
    // is acted on, so their parameters need not be kept.
    set(table, S::dcsEntry, 0x20, 0x2F, A::none, S::dcsIntermediate);
    set(table, S::dcsEntry, 0x30, 0x39, A::none, S::dcsParam);
    set(table, S::dcsEntry, 0x3A, 0x3A, A::none, S::dcsIgnore);
    set(table, S::dcsEntry, 0x3B, 0x3F, A::none, S::dcsParam);
    set(table, S::dcsEntry, 0x40, 0x7E, A::none, S::dcsPassthrough);

    set(table, S::dcsParam, 0x20, 0x2F, A::none, S::dcsIntermediate);
    set(table, S::dcsParam, 0x3A, 0x3A, A::none, S::dcsIgnore);
    set(table, S::dcsParam, 0x3C, 0x3F, A::none, S::dcsIgnore);
    set(table, S::dcsParam, 0x40, 0x7E, A::none, S::dcsPassthrough);

    set(table, S::dcsIntermediate, 0x30, 0x3F, A::none, S::dcsIgnore);
    set(table, S::dcsIntermediate, 0x40, 0x7E, A::none, S::dcsPassthrough);

    // OSC (a window title, a colour) is not acted on either.
    set(table, S::oscString, 0x07, 0x07, A::none, S::ground);
    return table;
}

constexpr Table kTable = buildTable();

} // namespace

const AnsiTransition &ansiTransition(AnsiState state, unsigned char byte)
{
    return kTable.cells[static_cast<int>(state)][byte];
}
