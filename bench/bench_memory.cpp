// Figure 6, memory and size: the DLL's file size, the private memory, GDI
// and USER objects and kernel handles that one TTY window costs, and that
// 1000 windows created and destroyed leave the counts where they started.
// The DLL's font creations and deletions are counted in its import table,
// since GetGuiResources may not count GDI objects on every platform.
#include "bench_support.h"

#include "zotta.h"

#include <psapi.h>

using namespace bench;

namespace {

const int kBatch = 100;
const int kCycles = 10;

struct Counts {
    double privateBytes;  // committed private pages (VirtualQuery walk)
    double privateUsage;  // what GetProcessMemoryInfo reports
    DWORD gdi;
    DWORD user;
    DWORD handles;
    long fonts;           // fonts the DLL made and has not deleted
};

LONG fontsMade = 0;
LONG objectsDeleted = 0;
HFONT(WINAPI *realCreateFontIndirectA)(const LOGFONTA *) = nullptr;
BOOL(WINAPI *realDeleteObject)(HGDIOBJ) = nullptr;

HFONT WINAPI countedCreateFontIndirectA(const LOGFONTA *font)
{
    HFONT made = realCreateFontIndirectA(font);
    if (made)
        InterlockedIncrement(&fontsMade);
    return made;
}

BOOL WINAPI countedDeleteObject(HGDIOBJ object)
{
    bool font = GetObjectType(object) == OBJ_FONT;
    BOOL done = realDeleteObject(object);
    if (done && font)
        InterlockedIncrement(&objectsDeleted);
    return done;
}

Counts take()
{
    Counts counts;
    counts.privateBytes = committedPrivate();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory),
                         sizeof memory);
    counts.privateUsage = static_cast<double>(memory.PrivateUsage);
    counts.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    counts.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    counts.handles = handleCount();
    counts.fonts = fontsMade - objectsDeleted;
    return counts;
}

HWND makeWindow(int i)
{
    return ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10 + i % 50, 10 + i % 50, 300,
                              300);
}

} // namespace

int main()
{
    HMODULE dll = GetModuleHandleA("ZOTTA.dll");
    char path[MAX_PATH] = {};
    GetModuleFileNameA(dll, path, sizeof path);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD size = file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    char text[400];
    std::snprintf(text, sizeof text, "DLL file size: %lu bytes (%.0f KiB), libgcc and libstdc++ "
                                     "linked in",
                  static_cast<unsigned long>(size), size / 1024.0);
    figure("6a", text, "-");

    realCreateFontIndirectA = reinterpret_cast<HFONT(WINAPI *)(const LOGFONTA *)>(
        patchImport(dll, "gdi32.dll", "CreateFontIndirectA",
                    reinterpret_cast<void *>(countedCreateFontIndirectA)));
    realDeleteObject = reinterpret_cast<BOOL(WINAPI *)(HGDIOBJ)>(patchImport(
        dll, "gdi32.dll", "DeleteObject", reinterpret_cast<void *>(countedDeleteObject)));
    if (!realCreateFontIndirectA || !realDeleteObject)
        note("the DLL's font calls are not counted (not in its imports)");

    // One window first: what the first one pays once (class use, font
    // cache, the window system's own tables) is not a per-window cost.
    HWND first = makeWindow(0);
    pumpPending();
    DestroyWindow(first);
    pumpPending();

    Counts start = take();
    HWND windows[kBatch];
    for (int i = 0; i < kBatch; ++i)
        windows[i] = makeWindow(i);
    pumpPending();
    Counts held = take();
    for (int i = 0; i < kBatch; ++i)
        DestroyWindow(windows[i]);
    pumpPending();

    std::snprintf(text, sizeof text,
                  "one window costs: private memory %.1f KiB (VirtualQuery; PrivateUsage %.1f KiB), "
                  "GDI objects %.2f (GetGuiResources; fonts made by the DLL %.2f), USER objects "
                  "%.2f, kernel handles %.2f; measured over %d windows",
                  (held.privateBytes - start.privateBytes) / 1024 / kBatch,
                  (held.privateUsage - start.privateUsage) / 1024 / kBatch,
                  static_cast<double>(static_cast<long>(held.gdi) - static_cast<long>(start.gdi)) / kBatch,
                  static_cast<double>(held.fonts - start.fonts) / kBatch,
                  static_cast<double>(static_cast<long>(held.user) - static_cast<long>(start.user)) / kBatch,
                  static_cast<double>(static_cast<long>(held.handles) - static_cast<long>(start.handles)) / kBatch,
                  kBatch);
    figure("6b", text, "-");

    // 1000 windows, in batches alive together, created and destroyed.
    Counts before = take();
    int made = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (int i = 0; i < kBatch; ++i) {
            windows[i] = makeWindow(i);
            if (windows[i])
                ++made;
        }
        pumpPending();
        for (int i = 0; i < kBatch; ++i)
            DestroyWindow(windows[i]);
        pumpPending();
    }
    Counts after = take();
    long gdiLeft = static_cast<long>(after.gdi) - static_cast<long>(before.gdi);
    long userLeft = static_cast<long>(after.user) - static_cast<long>(before.user);
    long handlesLeft = static_cast<long>(after.handles) - static_cast<long>(before.handles);
    long fontsLeft = after.fonts - before.fonts;
    std::snprintf(text, sizeof text,
                  "%d windows created and destroyed: handles %lu -> %lu, GDI objects %lu -> %lu, "
                  "USER objects %lu -> %lu, DLL fonts alive %+ld, private memory %+.1f KiB "
                  "(target handles and GDI where they started)",
                  made, static_cast<unsigned long>(before.handles),
                  static_cast<unsigned long>(after.handles), static_cast<unsigned long>(before.gdi),
                  static_cast<unsigned long>(after.gdi), static_cast<unsigned long>(before.user),
                  static_cast<unsigned long>(after.user), fontsLeft,
                  (after.privateBytes - before.privateBytes) / 1024);
    bool met = made == kBatch * kCycles && handlesLeft == 0 && gdiLeft == 0 && fontsLeft == 0 &&
               userLeft == 0;
    figure("6c", text, met ? "met" : "MISSED");

    // A window that opens and closes its serial line again and again.
    HWND line = makeWindow(0);
    Counts open0 = take();
    int opened = 0;
    const int kOpens = 100;
    for (int i = 0; i < kOpens; ++i) {
        // The drain right after the open returns once a message waits.
        PostMessageA(nullptr, WM_APP, 0, 0);
        if (ttyOpenConnection(line, 0) == 1)
            ++opened;
        ttyCloseConnection(line);
        pumpPending();
    }
    Counts open1 = take();
    std::snprintf(text, sizeof text,
                  "%d serial opens and closes of COM1 (%d opened): handles %lu -> %lu, DLL fonts "
                  "alive %+ld (target handles where they started)",
                  kOpens, opened, static_cast<unsigned long>(open0.handles),
                  static_cast<unsigned long>(open1.handles), open1.fonts - open0.fonts);
    figure("6d", text, opened == kOpens && open0.handles == open1.handles ? "met" : "MISSED");
    DestroyWindow(line);
    pumpPending();
    note("handles counted by %s; GDI and USER objects by GetGuiResources (0 throughout means the "
         "platform does not count them: the DLL's fonts, its only GDI objects, are counted at its "
         "import table)", handleSource);
    return 0;
}
