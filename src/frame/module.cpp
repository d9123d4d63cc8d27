// Module start-up and shut-down, and the exports that let processes share
// one TTY window through named objects.
#include "internal.h"
#include "screen/screen_extras.h"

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

// This process's records for I/O through the shared window.
OVERLAPPED sharedReadIo = {};
OVERLAPPED sharedWriteIo = {};

char privateReadLoopBuffer[kScratchSize];
char privateLowLevelBuffer[kScratchSize];

// Creates (or opens) one mapping and maps all of it; false when either
// fails. existed, when given, tells whether the mapping was there before.
template <typename View>
bool openView(HANDLE &mapping, const char *name, DWORD size, View *&view, bool *existed = nullptr)
{
    mapping = createMapping(name, size);
    if (!mapping)
        return false;
    if (existed)
        *existed = GetLastError() == ERROR_ALREADY_EXISTS;
    view = static_cast<View *>(mapWhole(mapping));
    return view != nullptr;
}

// Opens every named object, or reports the first that cannot be had; what
// was opened before it is left for releaseSharedObjects.
bool openSharedObjects()
{
    // This one test decides for all the objects whether this process is
    // the first to load the library.
    bool existed = false;
    if (!openView(readLoopMapping, kReadLoopMapName, kScratchSize, readLoopBuffer, &existed) ||
        !openView(lowLevelMapping, kLowLevelMapName, kScratchSize, lowLevelReadBuffer) ||
        !openView(sharedStateMapping, kSharedStateMapName, sizeof(TtyState), sharedState) ||
        !openView(sharedWindowMapping, kSharedWindowMapName, sizeof(HWND), sharedWindow))
        return false;

    // A name held by an object of another kind gives no handle
    // (ERROR_INVALID_HANDLE), as one we may not open does.
    dllMutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (!dllMutex)
        return false;
    sourceProcessIdMapping = createMapping(kSourceIdMapName, sizeof(DWORD));
    if (!sourceProcessIdMapping)
        return false;

    // Zeroed only once everything is had: a process that ends up sharing
    // nothing leaves the contents to whoever holds them.
    if (!existed) {
        ZeroMemory(readLoopBuffer, kScratchSize);
        ZeroMemory(lowLevelReadBuffer, kScratchSize);
        ZeroMemory(sharedState, sizeof(TtyState));
        *sharedWindow = nullptr;
    }
    return true;
}

void releaseSharedObjects()
{
    if (readLoopBuffer != privateReadLoopBuffer)
        unmap(readLoopBuffer);
    if (lowLevelReadBuffer != privateLowLevelBuffer)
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
    if (!openSharedObjects()) {
        // Another program holds one of the names (with an object of another
        // kind, or one we may not open): this process shares nothing rather
        // than failing to load, and the read loops get scratch of its own.
        releaseSharedObjects();
        readLoopBuffer = privateReadLoopBuffer;
        lowLevelReadBuffer = privateLowLevelBuffer;
    }
    // An earlier load of the library in this process may have left its
    // classes registered (windows of them outlived it; see retireWindows).
    releaseLeftoverClasses(instance);
    if (RegisterTTYWindow(instance))
        return TRUE;
    // The class names are taken (by retired windows still open, or by
    // another copy of the library): the load fails, leaving nothing.
    unregisterTtyClasses();
    releaseSharedObjects();
    return FALSE;
}

BOOL moduleDetach(bool processEnding)
{
    // At process exit the other threads are gone, perhaps in the middle of
    // a call, and the system takes everything back: nothing is touched.
    if (processEnding)
        return TRUE;
    // The module is unloaded: no window or class may be left pointing into
    // its code, and the classes must be free for the next load.
    retireWindows();
    retireSharedHoldings();
    unregisterTtyClasses();
    forgetAllDeviceNames();
    forgetAllScreenExtras();
    forgetAllRemotePorts();
    releaseSharedObjects();
    closeHandle(sharedReadIo.hEvent);
    closeHandle(sharedWriteIo.hEvent);
    return TRUE;
}

OVERLAPPED *ioRecord(TtyState *state, IoDirection direction)
{
    bool write = direction == IoDirection::write;
    if (state != sharedState)
        return write ? &state->writeOverlapped : &state->readOverlapped;
    OVERLAPPED &record = write ? sharedWriteIo : sharedReadIo;
    if (!record.hEvent)
        record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return record.hEvent ? &record : nullptr;
}

int WINAPI ttySetUseSharedMemFlag(int flag)
{
    // Without the shared record, windows keep being made on records of
    // their own.
    useSharedState = sharedState ? flag : 0;
    return useSharedState;
}

int WINAPI ttySetSharedTTYhWnd(HWND window)
{
    if (!sharedWindow)
        return 0;
    // Any value is stored, 0 included: 0 withdraws the published window.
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
    if (!sharedState)
        return nullptr;
    sharedState->commHandle = handle;
    return handle;
}

int WINAPI ttyEnterMutex(int)
{
    if (!dllMutex)
        return 0;
    // An abandoned mutex is held all the same; a failed wait holds nothing.
    DWORD result = WaitForSingleObject(dllMutex, kMutexWait);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

BOOL WINAPI ttyExitMutex(void)
{
    if (!dllMutex)
        return FALSE;
    return ReleaseMutex(dllMutex);
}

int WINAPI ttyGetDllVersion(void)
{
    return 101;
}
