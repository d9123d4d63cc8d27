// Module start-up and shut-down, and the exports that let processes share
// one TTY window through named objects.
#include "internal.h"

int useSharedState = 0;
TtyState *sharedState = nullptr;
HWND *sharedWindow = nullptr;
char *readLoopBuffer = nullptr;
char *lowLevelReadBuffer = nullptr;

namespace {

// The names are plain, without a namespace prefix, so that every process
// loading the library opens the same objects; the suffix keeps 64-bit
// processes, whose record has another layout, to objects of their own.
const char kReadLoopMapName[] = "ttydllmemfilemap1" ZOTTA_OBJECT_SUFFIX;
const char kLowLevelMapName[] = "ttydllmemfilemap2" ZOTTA_OBJECT_SUFFIX;
const char kSharedStateMapName[] = "ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX;
const char kSharedWindowMapName[] = "ttydllmemsharedhWnd" ZOTTA_OBJECT_SUFFIX;
const char kMutexName[] = "ttydllmutexable" ZOTTA_OBJECT_SUFFIX;
const char kSourceIdMapName[] = "ttydllmemsharedhSourceProcessId" ZOTTA_OBJECT_SUFFIX;

const DWORD kScratchSize = 4096;
const DWORD kMutexWait = 2000;

HANDLE readLoopMapping = nullptr;
HANDLE lowLevelMapping = nullptr;
HANDLE sharedStateMapping = nullptr;
HANDLE sharedWindowMapping = nullptr;
HANDLE dllMutex = nullptr;
// Holds the publisher's process id; mapped anew for each access.
HANDLE sourceProcessIdMapping = nullptr;

HANDLE createMapping(const char *name, DWORD size)
{
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

void *mapWhole(HANDLE mapping)
{
    return MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
}

void unmap(void *view)
{
    if (view)
        UnmapViewOfFile(view);
}

void closeHandle(HANDLE &handle)
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

void setSourceProcessId(DWORD id)
{
    if (!sourceProcessIdMapping)
        return;
    auto *view = static_cast<DWORD *>(mapWhole(sourceProcessIdMapping));
    if (!view)
        return;
    *view = id;
    UnmapViewOfFile(view);
}

} // namespace

BOOL moduleAttach(HINSTANCE instance)
{
    // What a failing step leaves behind is given back by the detach that
    // the loader sends when the attach fails.
    readLoopMapping = createMapping(kReadLoopMapName, kScratchSize);
    if (!readLoopMapping)
        return FALSE;
    // This one test decides for all the objects whether this process is
    // the first to load the library.
    bool first = GetLastError() != ERROR_ALREADY_EXISTS;
    readLoopBuffer = static_cast<char *>(mapWhole(readLoopMapping));
    if (!readLoopBuffer)
        return FALSE;

    lowLevelMapping = createMapping(kLowLevelMapName, kScratchSize);
    if (!lowLevelMapping)
        return FALSE;
    lowLevelReadBuffer = static_cast<char *>(mapWhole(lowLevelMapping));
    if (!lowLevelReadBuffer)
        return FALSE;

    sharedStateMapping = createMapping(kSharedStateMapName, sizeof(TtyState));
    if (!sharedStateMapping)
        return FALSE;
    sharedState = static_cast<TtyState *>(mapWhole(sharedStateMapping));
    if (!sharedState)
        return FALSE;

    sharedWindowMapping = createMapping(kSharedWindowMapName, sizeof(HWND));
    if (!sharedWindowMapping)
        return FALSE;
    sharedWindow = static_cast<HWND *>(mapWhole(sharedWindowMapping));
    if (!sharedWindow)
        return FALSE;

    if (first) {
        ZeroMemory(readLoopBuffer, kScratchSize);
        ZeroMemory(lowLevelReadBuffer, kScratchSize);
        ZeroMemory(sharedState, sizeof(TtyState));
        *sharedWindow = nullptr;
    }

    dllMutex = CreateMutexA(nullptr, FALSE, kMutexName);
    // The name taken by an object of another kind.
    if (GetLastError() == ERROR_INVALID_HANDLE)
        return FALSE;
    if (!dllMutex)
        return FALSE;

    // Without it the window is still published, only without an id.
    sourceProcessIdMapping = createMapping(kSourceIdMapName, sizeof(DWORD));

    return RegisterTTYWindow(instance) != 0;
}

BOOL moduleDetach()
{
    unmap(readLoopBuffer);
    unmap(lowLevelReadBuffer);
    unmap(sharedState);
    unmap(sharedWindow);
    readLoopBuffer = nullptr;
    lowLevelReadBuffer = nullptr;
    sharedState = nullptr;
    sharedWindow = nullptr;

    closeHandle(readLoopMapping);
    closeHandle(lowLevelMapping);
    closeHandle(sharedStateMapping);
    closeHandle(sharedWindowMapping);
    closeHandle(dllMutex);
    closeHandle(sourceProcessIdMapping);
    return TRUE;
}

int WINAPI ttySetUseSharedMemFlag(int flag)
{
    useSharedState = flag;
    return flag;
}

int WINAPI ttySetSharedTTYhWnd(HWND window)
{
    // Any value is stored, 0 included: 0 withdraws the published window.
    if (sharedWindow)
        *sharedWindow = window;
    setSourceProcessId(GetCurrentProcessId());
    return 1;
}

HWND WINAPI ttyGetSharedTTYhWnd(void)
{
    return sharedWindow ? *sharedWindow : nullptr;
}

DWORD WINAPI ttyGetSourceProcessId(void)
{
    if (!sourceProcessIdMapping)
        return 0;
    auto *view = static_cast<DWORD *>(mapWhole(sourceProcessIdMapping));
    if (!view)
        return 0;
    DWORD id = *view;
    UnmapViewOfFile(view);
    return id;
}

HANDLE WINAPI ttyInsertDupedHandle(HANDLE handle, int)
{
    if (sharedState)
        sharedState->commHandle = handle;
    return handle;
}

int WINAPI ttyEnterMutex(int)
{
    // An abandoned mutex is held all the same; a failed wait holds nothing.
    DWORD result = WaitForSingleObject(dllMutex, kMutexWait);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

BOOL WINAPI ttyExitMutex(void)
{
    return ReleaseMutex(dllMutex);
}

int WINAPI ttyGetDllVersion(void)
{
    return 101;
}
