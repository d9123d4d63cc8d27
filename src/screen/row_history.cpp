#include "row_history.h"

#include <cstring>
#include <new>

bool RowHistory::allocate(int rows, std::unique_ptr<char[]> *cells,
                          std::unique_ptr<bool[]> *wrapped)
{
    cells->reset(new (std::nothrow) char[static_cast<std::size_t>(rows) * kScreenColumns]);
    wrapped->reset(new (std::nothrow) bool[static_cast<std::size_t>(rows)]);
    return *cells && *wrapped;
}

bool RowHistory::resize(int rows)
{
    if (rows < 0 || rows > kMostRows)
        return false;
    if (rows == capacity_)
        return true;
    int kept = count_ < rows ? count_ : rows;
    std::unique_ptr<char[]> cells;
    std::unique_ptr<bool[]> wrapped;
    if (kept > 0 && !allocate(rows, &cells, &wrapped))
        return false;
    // The kept rows go to the start of the new ring, oldest first.
    for (int i = 0; i < kept; ++i) {
        TextRow source = row(kept - i);
        std::memcpy(&cells[static_cast<std::size_t>(i) * kScreenColumns], source.cells,
                    kScreenColumns);
        wrapped[i] = source.wrapped;
    }
    cells_ = std::move(cells);
    wrapped_ = std::move(wrapped);
    capacity_ = rows;
    count_ = kept;
    next_ = rows > 0 ? kept % rows : 0;
    return true;
}

void RowHistory::push(const char *cells, bool wrapped)
{
    if (capacity_ == 0)
        return;
    if (!cells_ && !allocate(capacity_, &cells_, &wrapped_)) {
        cells_.reset();
        wrapped_.reset();
        return;
    }
    std::memcpy(&cells_[static_cast<std::size_t>(next_) * kScreenColumns], cells, kScreenColumns);
    wrapped_[next_] = wrapped;
    next_ = next_ + 1 == capacity_ ? 0 : next_ + 1;
    if (count_ < capacity_)
        ++count_;
}

TextRow RowHistory::row(int back) const
{
    int slot = next_ - back;
    if (slot < 0)
        slot += capacity_;
    return {&cells_[static_cast<std::size_t>(slot) * kScreenColumns], wrapped_[slot]};
}
