// A host that damages the library's own allocation on purpose, so that the
// checking heap of tools/wine-run can be seen to catch it
// (tests/heap_check.sh runs it):
//   heap_stale_record clean       the same steps without the damage
//   heap_stale_record after-free  destroys a window, then writes through the
//                                 pointer to its record (a GlobalAlloc
//                                 moveable block the window's destruction
//                                 freed)
//   heap_stale_record past-end    writes the byte just past the record while
//                                 the window lives, then destroys it
// Exits 0 when the steps ran; whether the heap noticed is for the caller to
// see.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "support_core.h"
#include "zotta.h"

namespace {

// Heap calls after the damage: the checking heap validates every block on
// each of them.
void touchHeap()
{
    for (int i = 0; i < 4; ++i) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
        GlobalFree(block);
        HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 32));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    const bool afterFree = std::strcmp(mode, "after-free") == 0;
    const bool pastEnd = std::strcmp(mode, "past-end") == 0;
    if (!afterFree && !pastEnd && std::strcmp(mode, "clean") != 0) {
        std::fprintf(stderr, "usage: heap_stale_record clean|after-free|past-end\n");
        return 2;
    }
    HWND window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 0, 0, 300, 200);
    HGLOBAL block = window ? zt::recordBlock(window) : nullptr;
    auto *record = block ? static_cast<unsigned char *>(GlobalLock(block)) : nullptr;
    if (!record) {
        std::fprintf(stderr, "heap_stale_record: no window with a private record\n");
        return 3;
    }
    GlobalUnlock(block);
    if (pastEnd)
        record[sizeof(TtyState)] = 0x5a;
    DestroyWindow(window);
    zt::pumpPending();
    if (afterFree)
        reinterpret_cast<TtyState *>(record)->column = 7;
    touchHeap();
    std::printf("heap_stale_record %s: done\n", mode);
    std::fflush(stdout);
    return 0;
}
