// The rows that scrolled off the top of a screen, free of the window
// system: a ring of whole rows, the newest last, that drops its oldest row
// when full.
#pragma once

#include "screen_buffer.h"
#include "screen_text.h"

#include <memory>

class RowHistory {
public:
    static constexpr int kDefaultRows = 2000;
    static constexpr int kMostRows = 100000;

    // Keeps up to rows rows (0 to kMostRows), the newest of those kept so
    // far among them. False, and nothing changed, for rows out of range or
    // when no memory is left.
    bool resize(int rows);
    // Keeps a copy of the kScreenColumns cells of a row that left the
    // screen; the oldest row goes when the history is full. A history that
    // cannot get its memory keeps nothing.
    void push(const char *cells, bool wrapped);
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    // Row back (1: the newest, count(): the oldest); back must lie in
    // 1..count().
    TextRow row(int back) const;

private:
    bool allocate(int rows, std::unique_ptr<char[]> *cells, std::unique_ptr<bool[]> *wrapped);

    int capacity_ = kDefaultRows;
    int count_ = 0;
    // The slot the next row goes to; the newest row is the one before it.
    int next_ = 0;
    // Made at the first row kept, so that a window that never scrolls
    // costs nothing.
    std::unique_ptr<char[]> cells_;
    std::unique_ptr<bool[]> wrapped_;
};
