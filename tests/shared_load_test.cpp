// Loading ZOTTA.dll at run time, as plug-in hosts and scripting languages
// do: while another program holds one of its names (with an object of
// another kind, or one this process may not open) it still loads and shares
// nothing; it loads, works and unloads again and again in one process; and
// a window left open at unload no longer runs the library's code; a second
// copy from another folder does not load beside the first. The
// program imports nothing from the library, so FreeLibrary really unloads
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "net_loopback_peer.h"
#include "support_core.h"
#include "zotta.h"

namespace {

const char kDll[] = "ZOTTA.dll";

// The library's exports, looked up by the names of this kind's DLL.
struct Exports {
    HMODULE module = nullptr;
    HWND(WINAPI *createWindow)(HINSTANCE, HWND, int, int, int, int) = nullptr;
    int(WINAPI *setUseShared)(int) = nullptr;
    int(WINAPI *setShared)(HWND) = nullptr;
    HWND(WINAPI *getShared)() = nullptr;
    DWORD(WINAPI *sourceId)() = nullptr;
    HANDLE(WINAPI *insertHandle)(HANDLE, int) = nullptr;
    int(WINAPI *enterMutex)(int) = nullptr;
    BOOL(WINAPI *exitMutex)() = nullptr;
    int(WINAPI *isTtyWindow)(HWND) = nullptr;
    int(WINAPI *setBaud)(HWND, DWORD) = nullptr;
    DWORD(WINAPI *getBaud)(HWND) = nullptr;
    int(WINAPI *toSocket)(HWND) = nullptr;
    int(WINAPI *setTcpPort)(HWND, int) = nullptr;
    int(WINAPI *listen)(HWND) = nullptr;
    int(WINAPI *setDeviceName)(HWND, LPCSTR) = nullptr;
    int(WINAPI *listenOn)(HWND, LPCSTR) = nullptr;
    int(WINAPI *setPort)(HWND, int) = nullptr;
    int(WINAPI *open)(HWND, int) = nullptr;

    template <typename F> void find(F *&function, const char *name, int argumentBytes)
    {
        char decorated[64];
#ifdef _WIN64
        (void)argumentBytes;
        std::snprintf(decorated, sizeof decorated, "%s", name);
#else
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, argumentBytes);
#endif
        function = reinterpret_cast<F *>(reinterpret_cast<void *>(GetProcAddress(module, decorated)));
    }
    explicit Exports(HMODULE loaded) : module(loaded)
    {
        if (!module)
            return;
        find(createWindow, "ttyCreateTTYWindow", 24);
        find(setUseShared, "ttySetUseSharedMemFlag", 4);
        find(setShared, "ttySetSharedTTYhWnd", 4);
        find(getShared, "ttyGetSharedTTYhWnd", 0);
        find(sourceId, "ttyGetSourceProcessId", 0);
        find(insertHandle, "ttyInsertDupedHandle", 8);
        find(enterMutex, "ttyEnterMutex", 4);
        find(exitMutex, "ttyExitMutex", 0);
        find(isTtyWindow, "ttyIsTTYWnd", 4);
        find(setBaud, "ttySetBaudRate", 8);
        find(getBaud, "ttyGetBaudRate", 4);
        find(toSocket, "ttyCommToSocket", 4);
        find(setTcpPort, "ttySetTCPIPPort", 8);
        find(listen, "ttySocketListen", 4);
        find(setDeviceName, "ttySetDeviceName", 8);
        find(listenOn, "ttySocketListenOn", 8);
        find(setPort, "ttySetPort", 8);
        find(open, "ttyOpenConnection", 8);
    }
    bool complete() const
    {
        return createWindow && setUseShared && setShared && getShared && sourceId && insertHandle &&
               enterMutex && exitMutex && isTtyWindow && setBaud && getBaud && toSocket &&
               setTcpPort && listen && setDeviceName && listenOn && setPort && open;
    }
};

HWND makeWindow(const Exports &dll)
{
    return dll.createWindow(GetModuleHandleA(nullptr), nullptr, 20, 20, 320, 300);
}

// The window works on a record of its own: settings stick, typing into it
// and painting it run the library's code.
void expectWorkingWindow(const Exports &dll, HWND window)
{
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(1, dll.isTtyWindow(window));
    EXPECT_NE(0, GetWindowLongPtrA(window, 0)) << "no record of its own";
    EXPECT_EQ(1, dll.setBaud(window, 19200));
    EXPECT_EQ(19200u, dll.getBaud(window));
    SendMessageA(window, WM_CHAR, 'x', 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    zt::pumpPending();
}

bool mappingExists(const char *name)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (mapping)
        CloseHandle(mapping);
    return mapping != nullptr;
}

const char kReadLoopMap[] = "ttydllmemfilemap1" ZOTTA_OBJECT_SUFFIX;

// ---- A name held by another program ----

// A security descriptor whose empty access list grants nobody anything:
// what a process of another user, or an elevated one, leaves to us.
struct DenyAll {
    SECURITY_DESCRIPTOR descriptor;
    ACL acl;
    SECURITY_ATTRIBUTES attributes;
    DenyAll()
    {
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        InitializeAcl(&acl, sizeof acl, ACL_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE);
        attributes = {sizeof attributes, &descriptor, FALSE};
    }
};

enum class Holder { Event, Mutex, DeniedMapping, DeniedMutex };

HANDLE takeName(Holder holder, const char *name)
{
    DenyAll deny;
    switch (holder) {
    case Holder::Event:
        return CreateEventA(nullptr, TRUE, FALSE, name);
    case Holder::Mutex:
        return CreateMutexA(nullptr, FALSE, name);
    case Holder::DeniedMapping:
        return CreateFileMappingA(INVALID_HANDLE_VALUE, &deny.attributes, PAGE_READWRITE, 0, 4096,
                                  name);
    case Holder::DeniedMutex:
        return CreateMutexA(&deny.attributes, FALSE, name);
    }
    return nullptr;
}

TEST(LoadWithNamesTaken, LoadsAndSharesNothing)
{
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll)) << "the library is linked in";
    ASSERT_FALSE(mappingExists(kReadLoopMap)) << "another process holds the library";
    const struct {
        const char *name;
        Holder holder;
    } cases[] = {
        {"ttydllmemfilemap1" ZOTTA_OBJECT_SUFFIX, Holder::Event},
        {"ttydllmemfilemap2" ZOTTA_OBJECT_SUFFIX, Holder::Event},
        {"ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX, Holder::Event},
        {"ttydllmemsharedhWnd" ZOTTA_OBJECT_SUFFIX, Holder::Mutex},
        {"ttydllmutexable" ZOTTA_OBJECT_SUFFIX, Holder::Event},
        {"ttydllmemsharedhSourceProcessId" ZOTTA_OBJECT_SUFFIX, Holder::Event},
        {"ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX, Holder::DeniedMapping},
        {"ttydllmutexable" ZOTTA_OBJECT_SUFFIX, Holder::DeniedMutex},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " held as " +
                     std::to_string(static_cast<int>(c.holder)));
        HANDLE taken = takeName(c.holder, c.name);
        ASSERT_NE(nullptr, taken);

        HMODULE module = LoadLibraryA(kDll);
        EXPECT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
        if (module) {
            Exports dll(module);
            ASSERT_TRUE(dll.complete());
            EXPECT_EQ(nullptr, dll.getShared());
            EXPECT_EQ(0u, dll.sourceId());
            // Every sharing call refuses, and the flag does not stick: the
            // window made after it has a record of its own.
            EXPECT_EQ(0, dll.setUseShared(1));
            HWND window = makeWindow(dll);
            expectWorkingWindow(dll, window);
            EXPECT_EQ(0, dll.setShared(window));
            EXPECT_EQ(nullptr, dll.getShared());
            EXPECT_EQ(nullptr, dll.insertHandle(reinterpret_cast<HANDLE>(0x1234), 0));
            EXPECT_EQ(0, dll.enterMutex(0));
            EXPECT_EQ(FALSE, dll.exitMutex());
            // None of the objects the library could open is kept half used.
            if (std::string(c.name) != kReadLoopMap) {
                EXPECT_FALSE(mappingExists(kReadLoopMap));
            }
            if (window)
                DestroyWindow(window);
            FreeLibrary(module);
        }
        CloseHandle(taken);
    }
}

// ---- Loading again and again ----

TEST(LoadAgain, ThreeRoundsOfLoadUseAndFree)
{
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HMODULE module = LoadLibraryA(kDll);
        ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
        Exports dll(module);
        ASSERT_TRUE(dll.complete());
        // The first process again each round: sharing works.
        EXPECT_EQ(1, dll.setUseShared(1));
        EXPECT_EQ(0, dll.setUseShared(0));
        HWND window = makeWindow(dll);
        expectWorkingWindow(dll, window);
        DestroyWindow(window);
        for (const char *name : {ZOTTA_WND_CLASS, ZOTTA_MDI_WND_CLASS}) {
            WNDCLASSA found;
            EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), name, &found)) << name;
        }
        ASSERT_TRUE(FreeLibrary(module));
        EXPECT_EQ(nullptr, GetModuleHandleA(kDll)) << "still loaded";
        EXPECT_FALSE(mappingExists(kReadLoopMap)) << "the named objects outlived the unload";
        // A class left registered would run unloaded code in the next
        // window made of it.
        for (const char *name : {ZOTTA_WND_CLASS, ZOTTA_MDI_WND_CLASS}) {
            WNDCLASSA found;
            EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), name, &found))
                << name << " outlived the unload";
        }
    }
}

// A window in network mode listening on port: on every interface
// (ttySocketListen), or on one address alone (ttySocketListenOn); null
// when it does not listen.
HWND makeListeningWindow(const Exports &dll, unsigned short port, const char *address)
{
    HWND window = makeWindow(dll);
    if (!window)
        return nullptr;
    dll.toSocket(window);
    dll.setTcpPort(window, port);
    if ((address ? dll.listenOn(window, address) : dll.listen(window)) == 1)
        return window;
    DestroyWindow(window);
    return nullptr;
}

// An MDI frame of the host's own, for a child of the library's MDI class.
HWND makeMdiClient(HWND *frame)
{
    *frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                             400, nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT client = {nullptr, 1000};
    return CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 480, 380, *frame,
                           nullptr, GetModuleHandleA(nullptr), &client);
}

TEST(LoadAgain, WindowsLeftOpenAtUnloadRunNoneOfItsCode)
{
    HMODULE module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports dll(module);
    ASSERT_TRUE(dll.complete());
    // It listens: the socket it holds is closed at unload.
    nettest::WinsockUser winsock;
    const unsigned short port = nettest::unusedPort();
    HWND window = makeListeningWindow(dll, port, nullptr);
    ASSERT_NE(nullptr, window);
    HWND frame = nullptr;
    HWND client = makeMdiClient(&frame);
    ASSERT_NE(nullptr, client);
    HWND child = CreateMDIWindowA(ZOTTA_MDI_WND_CLASS, "child", 0, 0, 0, 200, 200, client,
                                  GetModuleHandleA(nullptr), 0);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll));
    nettest::LoopbackPeer caller;
    EXPECT_EQ(WSAECONNREFUSED, caller.connectTo(port)) << "the listening socket outlived the unload";

    // Messages, painting, and a window of the class made now: all handled
    // by the system's procedures.
    for (HWND left : {window, child}) {
        ASSERT_TRUE(IsWindow(left));
        EXPECT_EQ(0, GetWindowLongPtrA(left, 0)) << "the record was not given back";
        SendMessageA(left, WM_CHAR, 'x', 0);
        SendMessageA(left, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
        RedrawWindow(left, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageA(left, WM_COMMAND, CMD_SETTINGS, 0);
    }
    HWND late = CreateWindowExA(0, ZOTTA_WND_CLASS, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HWND lateChild = CreateMDIWindowA(ZOTTA_MDI_WND_CLASS, "late", 0, 0, 0, 100, 100, client,
                                      GetModuleHandleA(nullptr), 0);
    // While the windows that outlived the library keep the classes
    // registered, a new window of each can be made, run by the system's
    // procedures alone: no record is made, and messages and painting reach
    // no unloaded code.
    const struct {
        HWND made;
        WNDPROC procedure;
    } lates[] = {{late, DefWindowProcA}, {lateChild, DefMDIChildProcA}};
    for (const auto &l : lates) {
        ASSERT_NE(nullptr, l.made) << "no window of the class left registered";
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(l.procedure), GetWindowLongPtrA(l.made, GWLP_WNDPROC));
        EXPECT_EQ(0, GetWindowLongPtrA(l.made, 0));
        SendMessageA(l.made, WM_CHAR, 'x', 0);
        RedrawWindow(l.made, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageA(l.made, WM_COMMAND, CMD_SETTINGS, 0);
    }
    if (lateChild)
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(lateChild), 0);
    if (late)
        DestroyWindow(late);
    zt::pumpPending();

    // While they live the class names stay taken and the library does not
    // load; once they are gone it does, and works.
    HMODULE blocked = LoadLibraryA(kDll);
    EXPECT_EQ(nullptr, blocked);
    if (blocked)
        FreeLibrary(blocked);
    DestroyWindow(window);
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    DestroyWindow(frame);

    module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports again(module);
    ASSERT_TRUE(again.complete());
    HWND fresh = makeWindow(again);
    expectWorkingWindow(again, fresh);
    DestroyWindow(fresh);
    FreeLibrary(module);
}

BOOL CALLBACK collectProperty(HWND, LPSTR name, HANDLE, ULONG_PTR found)
{
    auto *names = reinterpret_cast<std::vector<std::string> *>(found);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                          : std::string(name));
    return TRUE;
}

// The names of a window's properties ("#n" for an atom), in order.
std::vector<std::string> propertyNames(HWND window)
{
    std::vector<std::string> names;
    EnumPropsExA(window, collectProperty, reinterpret_cast<LPARAM>(&names));
    std::sort(names.begin(), names.end());
    return names;
}

// A window that listened on one address when the library was freed keeps
// nothing of the library's: no socket, and no property of its own.
TEST(LoadAgain, ExclusiveListenerLeftOpenAtUnloadKeepsNoPropertyOfTheLibrary)
{
    HMODULE module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports dll(module);
    ASSERT_TRUE(dll.complete());
    // The properties of a window that never listened.
    HWND plain = makeWindow(dll);
    ASSERT_NE(nullptr, plain);
    const std::vector<std::string> before = propertyNames(plain);
    DestroyWindow(plain);
    nettest::WinsockUser winsock;
    const unsigned short port = nettest::unusedPort();
    HWND window = makeListeningWindow(dll, port, "127.0.0.1");
    ASSERT_NE(nullptr, window);
    ASSERT_NE(before, propertyNames(window)) << "listening on one address marks the window no more";
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll));

    EXPECT_EQ(before, propertyNames(window));
    nettest::LoopbackPeer caller;
    EXPECT_EQ(WSAECONNREFUSED, caller.connectTo(port)) << "the listening socket outlived the unload";
    DestroyWindow(window);
    zt::pumpPending();
}

// A window on the shared record, left open at unload, that holds a serial
// device and listens (listening works in serial mode once the process has
// started the socket library): the device and the socket this process
// opened for it are closed, and the record no longer names them.
TEST(LoadAgain, AWindowOnTheSharedRecordGivesBackWhatThisProcessOpened)
{
    HMODULE module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports dll(module);
    ASSERT_TRUE(dll.complete());
    // Kept open past the unload, so that the record can be read afterwards.
    HANDLE mapping =
        OpenFileMappingA(FILE_MAP_READ, FALSE, "ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX);
    ASSERT_NE(nullptr, mapping);
    const auto *record =
        static_cast<const TtyState *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(nullptr, record);

    ASSERT_EQ(1, dll.setUseShared(1));
    HWND window = makeWindow(dll);
    dll.setUseShared(0);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, dll.setShared(window));
    // Listening first: a connected window does not start to listen.
    nettest::WinsockUser winsock;
    const unsigned short port = nettest::unusedPort();
    dll.setTcpPort(window, port);
    ASSERT_EQ(1, dll.listen(window));
    ASSERT_EQ(1, dll.setPort(window, 2));
    zt::postWakeup();
    ASSERT_EQ(1, dll.open(window, 0));
    HANDLE device = record->commHandle;
    ASSERT_NE(nullptr, device);

    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll));
    nettest::LoopbackPeer caller;
    EXPECT_EQ(WSAECONNREFUSED, caller.connectTo(port))
        << "the listening socket outlived the unload";
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(device, &flags)) << "the serial device outlived the unload";
    EXPECT_EQ(nullptr, record->commHandle);
    EXPECT_EQ(0u, record->socket);
    EXPECT_EQ(0, record->connected);
    EXPECT_EQ(0, record->listening);

    UnmapViewOfFile(record);
    CloseHandle(mapping);
    DestroyWindow(window);
    zt::pumpPending();
}

// A message-only window (a host that uses one for the line alone) is no
// top-level window to the system's enumeration, and is left open at unload
// all the same: it gives its record back and runs none of the library's
// code afterwards.
TEST(LoadAgain, MessageOnlyWindowLeftOpenAtUnloadRunsNoneOfItsCode)
{
    HMODULE module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports dll(module);
    ASSERT_TRUE(dll.complete());
    HWND window = CreateWindowExA(0, ZOTTA_WND_CLASS, "", 0, 0, 0, 50, 50, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, dll.isTtyWindow(window));
    ASSERT_NE(0, GetWindowLongPtrA(window, 0));
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll));

    const bool retired = GetWindowLongPtrA(window, 0) == 0;
    EXPECT_TRUE(retired) << "the record was not given back";
    if (!retired) {
        // Its procedure lies in the unloaded module: the test takes it out
        // of the way before the window goes.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
        SetClassLongPtrA(window, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    }
    SendMessageA(window, WM_CHAR, 'x', 0);
    DestroyWindow(window);
    zt::pumpPending();

    module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    FreeLibrary(module);
}

// ---- Two copies from two folders ----

// A copy of the library in a folder of its own (a host's and a plug-in's),
// removed when this goes.
struct DllCopy {
    std::string folder, path;
    explicit DllCopy(const char *name)
    {
        char exe[MAX_PATH], temp[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        std::string original(exe);
        original = original.substr(0, original.find_last_of('\\') + 1) + kDll;
        GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
        path = folder + "\\" + kDll;
        CreateDirectoryA(folder.c_str(), nullptr);
        EXPECT_TRUE(CopyFileA(original.c_str(), path.c_str(), FALSE)) << GetLastError();
    }
    ~DllCopy()
    {
        DeleteFileA(path.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    DllCopy(const DllCopy &) = delete;
    DllCopy &operator=(const DllCopy &) = delete;
};

bool inImage(HMODULE module, LONG_PTR address)
{
    const auto base = reinterpret_cast<LONG_PTR>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(module);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(
        reinterpret_cast<const char *>(module) + dos->e_lfanew);
    return address >= base && address < base + static_cast<LONG_PTR>(nt->OptionalHeader.SizeOfImage);
}

// The procedures of a window made by the copy, and of both classes, lie in
// that copy's code.
void expectOwnCode(HMODULE module, HWND window)
{
    EXPECT_TRUE(inImage(module, GetWindowLongPtrA(window, GWLP_WNDPROC)))
        << "the window runs another module's code";
    for (const char *name : {ZOTTA_WND_CLASS, ZOTTA_MDI_WND_CLASS}) {
        WNDCLASSA found;
        ASSERT_TRUE(GetClassInfoA(module, name, &found)) << name;
        EXPECT_TRUE(inImage(module, reinterpret_cast<LONG_PTR>(found.lpfnWndProc))) << name;
    }
}

TEST(TwoCopies, ASecondCopyFailsToLoadAndTheFirstKeepsItsClasses)
{
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll)) << "the library is linked in";
    DllCopy hostCopy("zotta-host"), pluginCopy("zotta-plugin");
    // The first copy has no window yet when the second loads (its classes
    // could be unregistered), or one.
    for (bool windowOpen : {false, true}) {
        SCOPED_TRACE(windowOpen ? "a window open" : "no window yet");
        HMODULE first = LoadLibraryA(hostCopy.path.c_str());
        ASSERT_NE(nullptr, first) << "LoadLibrary failed with " << GetLastError();
        Exports host(first);
        ASSERT_TRUE(host.complete());
        HWND early = windowOpen ? makeWindow(host) : nullptr;

        SetLastError(0);
        HMODULE second = LoadLibraryA(pluginCopy.path.c_str());
        const DWORD error = GetLastError();
        EXPECT_EQ(nullptr, second) << "the second copy loaded";
        EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), error);
        if (second) {
            EXPECT_NE(first, second) << "the copy was not loaded apart";
            FreeLibrary(second);
        }

        HWND window = makeWindow(host);
        expectWorkingWindow(host, window);
        expectOwnCode(first, window);
        if (early) {
            expectOwnCode(first, early);
            DestroyWindow(early);
        }
        DestroyWindow(window);
        ASSERT_TRUE(FreeLibrary(first));
    }

    // With the first copy gone, the other loads and works.
    HMODULE other = LoadLibraryA(pluginCopy.path.c_str());
    ASSERT_NE(nullptr, other) << "LoadLibrary failed with " << GetLastError();
    Exports plugin(other);
    ASSERT_TRUE(plugin.complete());
    HWND window = makeWindow(plugin);
    expectWorkingWindow(plugin, window);
    expectOwnCode(other, window);
    DestroyWindow(window);
    ASSERT_TRUE(FreeLibrary(other));
}

LRESULT CALLBACK hostClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A global class of the library's name that the host registered runs the
// host's code: the library leaves it registered and does not load.
TEST(TwoCopies, AClassOfTheNameThatTheHostRegisteredStays)
{
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll)) << "the library is linked in";
    WNDCLASSA own = {};
    own.style = CS_GLOBALCLASS;
    own.lpfnWndProc = hostClassProc;
    own.hInstance = GetModuleHandleA(nullptr);
    own.lpszClassName = ZOTTA_WND_CLASS;
    ASSERT_NE(0, RegisterClassA(&own));

    SetLastError(0);
    HMODULE module = LoadLibraryA(kDll);
    const DWORD error = GetLastError();
    EXPECT_EQ(nullptr, module) << "the library took the host's class name";
    EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), error);
    if (module)
        FreeLibrary(module);
    WNDCLASSA found;
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), ZOTTA_WND_CLASS, &found));
    EXPECT_EQ(reinterpret_cast<void *>(hostClassProc), reinterpret_cast<void *>(found.lpfnWndProc));
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), ZOTTA_MDI_WND_CLASS, &found))
        << "the failed load left its other class";

    ASSERT_TRUE(UnregisterClassA(ZOTTA_WND_CLASS, GetModuleHandleA(nullptr)));
    module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    FreeLibrary(module);
}

// What the library took from the process heap for windows' device names is
// given back at unload, also for a window that outlives it.
namespace heap {
decltype(HeapAlloc) *realAlloc = nullptr;
decltype(HeapFree) *realFree = nullptr;
std::vector<LPVOID> held;
LPVOID WINAPI recordingAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    LPVOID block = realAlloc(heap, flags, size);
    if (block)
        held.push_back(block);
    return block;
}
BOOL WINAPI recordingFree(HANDLE heap, DWORD flags, LPVOID block)
{
    held.erase(std::remove(held.begin(), held.end(), block), held.end());
    return realFree(heap, flags, block);
}
} // namespace heap

TEST(LoadAgain, DeviceNamesOfWindowsLeftOpenAreGivenBackAtUnload)
{
    HMODULE module = LoadLibraryA(kDll);
    ASSERT_NE(nullptr, module) << "LoadLibrary failed with " << GetLastError();
    Exports dll(module);
    ASSERT_TRUE(dll.complete());
    // The module goes with its import table: nothing to put back.
    heap::held.clear();
    heap::realAlloc = reinterpret_cast<decltype(HeapAlloc) *>(zt::patchImport(
        module, "kernel32.dll", "HeapAlloc", reinterpret_cast<void *>(heap::recordingAlloc)));
    heap::realFree = reinterpret_cast<decltype(HeapFree) *>(zt::patchImport(
        module, "kernel32.dll", "HeapFree", reinterpret_cast<void *>(heap::recordingFree)));
    ASSERT_TRUE(heap::realAlloc && heap::realFree);
    HWND kept = makeWindow(dll);
    HWND closed = makeWindow(dll);
    ASSERT_TRUE(kept && closed);
    ASSERT_EQ(1, dll.setDeviceName(kept, "COM7"));
    ASSERT_EQ(1, dll.setDeviceName(closed, "COM17"));
    DestroyWindow(closed);
    ASSERT_FALSE(heap::held.empty()) << "no name was kept on the process heap";
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(nullptr, GetModuleHandleA(kDll));
    EXPECT_TRUE(heap::held.empty()) << heap::held.size() << " blocks outlived the unload";
    DestroyWindow(kept);
}

} // namespace
