// The lock of a table of this process keyed by window, which windows of
// several threads reach at once (the device names, the remote ports).
#pragma once

#include <windows.h>

struct TableSection {
    CRITICAL_SECTION section;
    TableSection() noexcept { InitializeCriticalSection(&section); }
    ~TableSection() { DeleteCriticalSection(&section); }
    TableSection(const TableSection &) = delete;
    TableSection &operator=(const TableSection &) = delete;
};

// Holds table for one scope.
class TableLock {
public:
    explicit TableLock(TableSection &table) : table_(table)
    {
        EnterCriticalSection(&table_.section);
    }
    ~TableLock() { LeaveCriticalSection(&table_.section); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    TableSection &table_;
};
