// A window's screen state that lives beside its record, in this process.
//
// The record's layout is pinned (other processes read it byte for byte),
// so what the screen keeps besides the characters and the cursor lives
// here, in a table of this process keyed by window. A second process that
// reaches a shared window has extras of its own, made when it first
// writes to that window's screen.
#pragma once

#include "frame/internal.h"
#include "emulation.h"
#include "screen_damage.h"

struct ScreenExtras {
    ScreenExtras *next;
    HWND window;

    // ---- The ANSI emulation: mode, parser and screen state, attributes ----
    EmulationExtras emulation;

    // ---- The repaint (src/screen/paint.cpp): what changed on the screen since
    // the last one, and when that was, so that a drain or an echo that
    // holds the thread repaints once per display frame.
    ScreenDamage damage;
    DWORD lastRepaint;
};

// The window's extras, made at first use; null when no memory is left.
ScreenExtras *screenExtrasOf(HWND window);
// The window's extras when it has any; none are made.
ScreenExtras *findScreenExtras(HWND window);
// Frees the window's extras (its destruction, its retirement at unload).
void forgetScreenExtras(HWND window);
// At unload, when no thread may be in the library any more: frees all.
void forgetAllScreenExtras();
