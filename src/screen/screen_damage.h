// What a window's repaint must do and when, free of the window system: the
// rows whose cells changed since the last repaint, how far the screen
// scrolled meanwhile, and the display frame that paces repaints while a
// drain or an echo holds the thread.
#pragma once

#include "screen_buffer.h"

#include <cstdint>

// A display frame in milliseconds: while data keeps coming, the screen is
// repainted at most this often.
const std::uint32_t kFrameMs = 16;

// True when a frame has passed since lastRepaint (tick counts; the
// unsigned difference survives the counter's wrap).
inline bool frameDue(std::uint32_t lastRepaint, std::uint32_t now)
{
    return now - lastRepaint >= kFrameMs;
}

// The damage since the last repaint, in the rows of the screen as it is
// now. scrolled counts the scrolls, up to kScreenRows (beyond that no pixel
// of the old screen stays in view).
struct ScreenDamage {
    std::uint32_t rows; // bit r: row r must be drawn
    int scrolled;
};

inline bool damaged(const ScreenDamage &damage)
{
    return damage.rows != 0 || damage.scrolled != 0;
}

// Cells of row changed.
void damageRow(ScreenDamage *damage, int row);
// Every row moved up by one: what was damaged moves with its row, and the
// new last row must be drawn.
void damageScroll(ScreenDamage *damage);
// The rows the pixels move up by before anything is drawn (0: none); the
// rows that stay are those not marked.
int rowsToMove(const ScreenDamage &damage);
