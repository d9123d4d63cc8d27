// The table of the windows' screen extras.
#include "screen_extras.h"

#include <new>

namespace {

// Windows of several threads write to their screens at once.
struct TableSection {
    CRITICAL_SECTION section;
    TableSection() noexcept { InitializeCriticalSection(&section); }
    ~TableSection() { DeleteCriticalSection(&section); }
};
TableSection tableSection;
ScreenExtras *windowExtras = nullptr;

struct TableLock {
    TableLock() { EnterCriticalSection(&tableSection.section); }
    ~TableLock() { LeaveCriticalSection(&tableSection.section); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
};

// The link to window's entry, or null. The entry of a window that is gone
// (a shared window of another process destroyed there) is dropped, so a
// handle that the system hands out again starts afresh. Only the entry
// found is asked about: a lookup comes with every block a window draws,
// and the table holds an entry for every window.
ScreenExtras **findLink(HWND window)
{
    for (ScreenExtras **link = &windowExtras; *link; link = &(*link)->next) {
        ScreenExtras *entry = *link;
        if (entry->window != window)
            continue;
        if (IsWindow(window))
            return link;
        *link = entry->next;
        delete entry;
        return nullptr;
    }
    return nullptr;
}

// Drops the entries of every window that is gone, before the table grows.
void dropGoneEntries()
{
    ScreenExtras **link = &windowExtras;
    while (ScreenExtras *entry = *link) {
        if (IsWindow(entry->window)) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        delete entry;
    }
}

} // namespace

ScreenExtras *findScreenExtras(HWND window)
{
    TableLock guard;
    ScreenExtras **link = findLink(window);
    return link ? *link : nullptr;
}

ScreenExtras *screenExtrasOf(HWND window)
{
    TableLock guard;
    if (ScreenExtras **link = findLink(window))
        return *link;
    if (!IsWindow(window))
        return nullptr;
    dropGoneEntries();
    ScreenExtras *entry = new (std::nothrow) ScreenExtras();
    if (!entry)
        return nullptr;
    entry->window = window;
    entry->next = windowExtras;
    windowExtras = entry;
    return entry;
}

void forgetScreenExtras(HWND window)
{
    TableLock guard;
    ScreenExtras **link = findLink(window);
    if (!link)
        return;
    ScreenExtras *entry = *link;
    *link = entry->next;
    delete entry;
}

void forgetAllScreenExtras()
{
    // No lock while the system holds its loader lock: nothing else runs.
    while (ScreenExtras *entry = windowExtras) {
        windowExtras = entry->next;
        delete entry;
    }
}
