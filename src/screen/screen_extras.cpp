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

// The link to window's entry, or null. Entries of windows that are gone (a
// shared window of another process destroyed there) are dropped on the
// way, so a handle that the system hands out again starts afresh.
ScreenExtras **findLink(HWND window)
{
    ScreenExtras **link = &windowExtras;
    while (*link) {
        ScreenExtras *entry = *link;
        if (!IsWindow(entry->window)) {
            *link = entry->next;
            delete entry;
            continue;
        }
        if (entry->window == window)
            return link;
        link = &entry->next;
    }
    return nullptr;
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
    auto *entry = new (std::nothrow) ScreenExtras();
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
