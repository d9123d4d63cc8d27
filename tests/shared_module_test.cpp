// Two processes on one TTY window through the named objects: what the first
// process finds, what a second one sees of the first's published window,
// its id, an inserted handle, the mutex and the device names. The program plays the second
// process itself: it starts itself again with one of the disabled
// SharedPeer tests selected and the values to check on its command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs_user.h"
#include "test_support.h"
#include "zotta.h"

namespace {

const char kReadLoopMap[] = "ttydllmemfilemap1" ZOTTA_OBJECT_SUFFIX;
const char kLowLevelMap[] = "ttydllmemfilemap2" ZOTTA_OBJECT_SUFFIX;
const char kSharedStateMap[] = "ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX;
const char kSharedWindowMap[] = "ttydllmemsharedhWnd" ZOTTA_OBJECT_SUFFIX;
const char kSourceIdMap[] = "ttydllmemsharedhSourceProcessId" ZOTTA_OBJECT_SUFFIX;
const char kMarker[] = "left by the first process";

// A view of one of the library's named mappings, opened by name as any
// process could.
struct NamedView {
    HANDLE mapping = nullptr;
    unsigned char *bytes = nullptr;
    explicit NamedView(const char *name)
    {
        mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (mapping)
            bytes = static_cast<unsigned char *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    }
    ~NamedView()
    {
        if (bytes)
            UnmapViewOfFile(bytes);
        if (mapping)
            CloseHandle(mapping);
    }
    TtyState *state() const { return reinterpret_cast<TtyState *>(bytes); }
};

// Value of "--peer-<name>=<hex>" on this process's command line, 0 if absent.
ULONG_PTR peerArg(const char *name)
{
    std::string key = std::string(" --peer-") + name + "=";
    const char *at = std::strstr(GetCommandLineA(), key.c_str());
    return at ? static_cast<ULONG_PTR>(std::strtoull(at + key.size(), nullptr, 16)) : 0;
}

// Runs this program again as the second process with the peer test named
// by task; returns its exit code (0 when every check there passed), while
// this thread keeps answering messages.
DWORD runPeer(const char *task, const std::string &args = "")
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string command = std::string("\"") + path + "\" --gtest_also_run_disabled_tests" +
                          " --gtest_filter=SharedPeer.DISABLED_" + task + " " + args;
    PROCESS_INFORMATION process;
    if (!zt::startProcess(command, &process))
        return 0xFFFFFFFF;
    DWORD start = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 500, QS_ALLINPUT) != WAIT_OBJECT_0 &&
           GetTickCount() - start < 60000) {
        MSG message;
        for (int i = 0; i < 100 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i)
            DispatchMessageA(&message);
    }
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 0xFFFFFFFD);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::string hexArg(const char *name, ULONG_PTR value)
{
    char text[64];
    std::snprintf(text, sizeof text, " --peer-%s=%llx", name, static_cast<unsigned long long>(value));
    return text;
}

// A TTY window on the shared record, not yet published.
HWND createSharedWindow()
{
    ttySetUseSharedMemFlag(1);
    HWND window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10, 10, 320, 300);
    ttySetUseSharedMemFlag(0);
    return window;
}

// ---- The first process ----

// Whether the first process zeroes what the mappings held is checked by
// shared_first_process_test, which can dirty them before the first load.
TEST(SharedObjects, FirstProcessFindsTheNamedObjectsAndNoSharedWindow)
{
    // Nothing else runs while these tests do, so this process is the first.
    EXPECT_EQ(nullptr, ttyGetSharedTTYhWnd());
    EXPECT_EQ(0u, ttyGetSourceProcessId());
    struct Mapping {
        const char *name;
        size_t size;
    } mappings[] = {{kReadLoopMap, 4096},
                    {kLowLevelMap, 4096},
                    {kSharedStateMap, sizeof(TtyState)},
                    {kSharedWindowMap, sizeof(HWND)},
                    {kSourceIdMap, sizeof(DWORD)}};
    for (const Mapping &m : mappings) {
        SCOPED_TRACE(m.name);
        NamedView view(m.name);
        ASSERT_NE(nullptr, view.bytes);
        MEMORY_BASIC_INFORMATION region = {};
        ASSERT_NE(0u, VirtualQuery(view.bytes, &region, sizeof region));
        EXPECT_GE(region.RegionSize, m.size);
    }
    // The mutex exists under its name.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "ttydllmutexable" ZOTTA_OBJECT_SUFFIX);
    EXPECT_NE(nullptr, mutex);
    if (mutex)
        CloseHandle(mutex);
}

TEST(SharedObjects, MutexNestsAndExitWithoutHoldingFails)
{
    EXPECT_EQ(0, ttyExitMutex());
    EXPECT_EQ(1, ttyEnterMutex(0));
    EXPECT_EQ(1, ttyEnterMutex(12345));
    EXPECT_NE(0, ttyExitMutex());
    EXPECT_NE(0, ttyExitMutex());
    EXPECT_EQ(0, ttyExitMutex());
}

TEST(SharedObjects, SecondProcessWorksOnThePublishedWindow)
{
    EXPECT_EQ(7, ttySetUseSharedMemFlag(7));
    HWND window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10, 10, 320, 300);
    EXPECT_EQ(0, ttySetUseSharedMemFlag(0));
    ASSERT_NE(nullptr, window);
    // Built on the shared record: nothing in its own extra word, and no
    // record for its handle until the handle is published.
    EXPECT_EQ(0, GetWindowLongPtrA(window, 0));
    EXPECT_EQ(0, ttyEnableTimer(window, TRUE));

    EXPECT_EQ(1, ttySetSharedTTYhWnd(window));
    EXPECT_EQ(window, ttyGetSharedTTYhWnd());
    EXPECT_EQ(GetCurrentProcessId(), ttyGetSourceProcessId());
    EXPECT_EQ(1, ttyEnableTimer(window, TRUE));

    HANDLE inserted = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(inserted, ttyInsertDupedHandle(inserted, 99));
    NamedView shared(kSharedStateMap);
    ASSERT_NE(nullptr, shared.bytes);
    EXPECT_EQ(inserted, shared.state()->commHandle);

    NamedView scratch(kReadLoopMap);
    ASSERT_NE(nullptr, scratch.bytes);
    std::memcpy(scratch.bytes, kMarker, sizeof kMarker);

    ASSERT_EQ(1, ttyEnterMutex(0));
    std::string args = hexArg("window", reinterpret_cast<ULONG_PTR>(window)) +
                       hexArg("pid", GetCurrentProcessId()) +
                       hexArg("handle", reinterpret_cast<ULONG_PTR>(inserted));
    EXPECT_EQ(0u, runPeer("SeesTheFirstProcess", args));

    // The peer's handle replaced ours, for this process too.
    EXPECT_EQ(reinterpret_cast<HANDLE>(0x5678), shared.state()->commHandle);
    EXPECT_NE(0, ttyExitMutex());
    EXPECT_EQ(0, ttyExitMutex());

    std::memset(scratch.bytes, 0, sizeof kMarker);
    DestroyWindow(window);
    EXPECT_EQ(1, ttySetSharedTTYhWnd(nullptr));
    EXPECT_EQ(nullptr, ttyGetSharedTTYhWnd());
}

// A device name is the window's in the process that set it: the second
// process sees the shared port number and sets a name of its own.
TEST(SharedObjects, DeviceNameBelongsToTheProcessThatSetIt)
{
    HWND window = createSharedWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, ttySetSharedTTYhWnd(window));
    ASSERT_EQ(1, ttySetPort(window, 3));
    ASSERT_EQ(1, ttySetDeviceName(window, "COM17"));

    EXPECT_EQ(0u, runPeer("HasADeviceNameOfItsOwn",
                          hexArg("window", reinterpret_cast<ULONG_PTR>(window))));

    char name[ZOTTA_DEVICE_NAME_MAX + 1] = "";
    EXPECT_EQ(5, ttyGetDeviceName(window, name, sizeof name));
    EXPECT_STREQ("COM17", name);
    EXPECT_EQ(3, ttyGetPort(window));
    DestroyWindow(window);
    EXPECT_EQ(1, ttySetSharedTTYhWnd(nullptr));
}

TEST(SharedObjects, PublishedHandleIsServedFromTheSharedRecord)
{
    NamedView shared(kSharedStateMap);
    ASSERT_NE(nullptr, shared.bytes);
    HINSTANCE host = GetModuleHandleA(nullptr);
    HWND own = ttyCreateTTYWindow(host, nullptr, 10, 10, 320, 300);
    ASSERT_NE(nullptr, own);
    ASSERT_EQ(1, ttySetBaudRate(own, 19200));

    ttySetUseSharedMemFlag(1);
    HWND onShared = ttyCreateTTYWindow(host, nullptr, 30, 30, 320, 300);
    ttySetUseSharedMemFlag(0);
    ASSERT_NE(nullptr, onShared);
    // The WM_SIZE of its own creation found no record, so the size stays 0
    // until the next one arrives after publishing.
    EXPECT_EQ(0, shared.state()->clientWidth);
    EXPECT_EQ(0u, ttyGetBaudRate(onShared));

    // A window with a record of its own, once published, is served from the
    // shared record; withdrawn, it finds its own record again untouched.
    ASSERT_EQ(1, ttySetSharedTTYhWnd(own));
    EXPECT_EQ(9600u, ttyGetBaudRate(own));
    EXPECT_EQ(1, ttySetBaudRate(own, 2400));
    EXPECT_EQ(2400u, shared.state()->baudRate);
    ASSERT_EQ(1, ttySetSharedTTYhWnd(nullptr));
    EXPECT_EQ(19200u, ttyGetBaudRate(own));

    ASSERT_EQ(1, ttySetSharedTTYhWnd(onShared));
    EXPECT_EQ(2400u, ttyGetBaudRate(onShared));
    SendMessageA(onShared, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
    EXPECT_GT(shared.state()->clientWidth, 0);
    EXPECT_GT(shared.state()->clientHeight, 0);

    // Destroying the published window closes the record's events but keeps
    // the record, and the handle stays published and still leads to it.
    HANDLE readEvent = shared.state()->readOverlapped.hEvent;
    ASSERT_NE(nullptr, readEvent);
    ASSERT_TRUE(DestroyWindow(onShared));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(readEvent, 0));
    EXPECT_EQ(onShared, ttyGetSharedTTYhWnd());
    EXPECT_EQ(2400u, ttyGetBaudRate(onShared));
    EXPECT_EQ(1, ttySetBaudRate(onShared, 4800));
    EXPECT_EQ(4800u, shared.state()->baudRate);

    EXPECT_EQ(1, ttySetSharedTTYhWnd(nullptr));
    EXPECT_EQ(19200u, ttyGetBaudRate(own));
    DestroyWindow(own);
}

// The shared record holds this process's events for overlapped I/O; the
// second process, with a device handle of its own inserted, writes and
// reads through the published window all the same.
TEST(SharedObjects, SecondProcessDoesSerialIoThroughThePublishedWindow)
{
    HWND window = createSharedWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, ttySetSharedTTYhWnd(window));
    EXPECT_EQ(0u, runPeer("DoesSerialIoThroughTheSharedWindow",
                          hexArg("window", reinterpret_cast<ULONG_PTR>(window))));
    EXPECT_EQ(1, ttySetSharedTTYhWnd(nullptr));
    DestroyWindow(window);
}

TEST(SharedObjects, MutexLeftHeldByAnEndedProcessCanBeEntered)
{
    EXPECT_EQ(0u, runPeer("TakesTheMutexAndEnds"));
    EXPECT_EQ(1, ttyEnterMutex(0));
    EXPECT_NE(0, ttyExitMutex());
}

// A window built on the shared record and published, with the record as
// another process would write it; withdrawn and destroyed at the end of
// the scope.
struct PublishedWindow {
    NamedView shared{kSharedStateMap};
    HWND window = nullptr;
    bool ready() const { return shared.bytes && window; }
    TtyState *state() const { return shared.state(); }
    PublishedWindow()
    {
        ttySetUseSharedMemFlag(1);
        window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 30, 30, 320, 300);
        ttySetUseSharedMemFlag(0);
        if (window && ttySetSharedTTYhWnd(window) != 1) {
            DestroyWindow(window);
            window = nullptr;
        }
    }
    ~PublishedWindow()
    {
        if (!window)
            return;
        ttySetSharedTTYhWnd(nullptr);
        DestroyWindow(window);
    }
    PublishedWindow(const PublishedWindow &) = delete;
    PublishedWindow &operator=(const PublishedWindow &) = delete;
};

// Another process may fill the shared record's host name to its last byte
// without a NUL: every reader stops at the field's 40 bytes, never running
// on into the socket and port that follow it.
TEST(SharedObjects, HostNameWithoutANulIsReadWithinItsField)
{
    PublishedWindow published;
    ASSERT_TRUE(published.ready());
    HWND window = published.window;
    TtyState *state = published.state();
    const std::string full(sizeof state->hostName, 'N');
    std::memcpy(state->hostName, full.data(), full.size());
    state->socket = 0x41414141; // "AAAA", as it would show if read on
    state->tcpPort = 0x4242;

    char name[64];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(1, ttyGetHostName(window, name));
    EXPECT_EQ(std::string(full.size() - 1, 'N'), std::string(name));

    // The name shown as it was is no change: OK leaves the field as it is.
    // A name typed one character longer is cut to 39 characters and a NUL,
    // and nothing past the field is written.
    const struct {
        int button;
        const char *typed;
        std::string stored;
    } cases[] = {
        {IDCANCEL, nullptr, full},
        {IDOK, nullptr, full},
        {IDOK, "M", std::string(full.size() - 1, 'N')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button == IDOK ? "OK" : "Cancel") + (c.typed ? ", typed" : ""));
        std::string shown;
        dlg::DialogUser user("Internet Settings", [&](HWND dialog) {
            shown = dlg::itemText(dialog, 201);
            if (c.typed)
                dlg::typeText(dialog, 201, shown + c.typed);
            dlg::press(dialog, c.button);
        });
        ttySocketChangeSettings(window, nullptr);
        ASSERT_TRUE(user.finish());
        EXPECT_EQ(full, shown) << "the edit box shows the field's 40 bytes";
        EXPECT_EQ(c.stored,
                  std::string(state->hostName, strnlen(state->hostName, sizeof state->hostName)));
        EXPECT_EQ(static_cast<SOCKET>(0x41414141), state->socket);
        EXPECT_EQ(0x4242, state->tcpPort);
    }

    state->socket = 0;
}

// Stop bits and data bits can be set outside their lists only through the
// shared record. Their lists then open without a selection, and OK keeps
// both values.
TEST(SharedObjects, OkKeepsLineSettingsThatHaveNoListItem)
{
    PublishedWindow published;
    ASSERT_TRUE(published.ready());
    HWND window = published.window;
    TtyState *state = published.state();
    state->networkMode = 0;
    state->stopBits = 2;
    state->byteSize = 9;

    int stopSelection = 0, dataSelection = 0;
    dlg::DialogUser user("Terminal Settings", [&](HWND dialog) {
        stopSelection = dlg::comboSelection(dialog, 548);
        dataSelection = dlg::comboSelection(dialog, 546);
        dlg::press(dialog, IDOK);
    });
    SendMessageA(window, WM_COMMAND, CMD_SETTINGS, 0);
    ASSERT_TRUE(user.finish());
    EXPECT_EQ(CB_ERR, stopSelection);
    EXPECT_EQ(CB_ERR, dataSelection);
    EXPECT_EQ(2, state->stopBits);
    EXPECT_EQ(9, state->byteSize);

    state->stopBits = 0;
    state->byteSize = 8;
}

// A handle in the shared record that this process's library did not open
// is its owner's: one the host stored with ttyInsertDupedHandle, or another
// process's value that happens to name a handle of this one. When the host
// closes the connection, or a call on the handle fails with a removal error
// (5 is also what a read of a handle opened without read access answers),
// the window lets go of it and leaves it open; the device the library
// opened itself for the window, which the stored handle replaced, is
// closed.
TEST(SharedObjects, AHandleTheLibraryDidNotOpenIsLeftToItsOwner)
{
    enum class Stored { Inserted, WriteOnly, OtherProcess };
    const struct {
        const char *name;
        Stored stored;
        // Opened behind a device server: the record holds the connection's
        // own event, which goes with the connection.
        bool remote;
    } cases[] = {
        {"inserted, closed", Stored::Inserted, false},
        {"inserted without read access, read", Stored::WriteOnly, false},
        {"another process's value, closed", Stored::OtherProcess, false},
        {"another process's value over a remote port, closed", Stored::OtherProcess, true},
    };
    zt::SerialPeer farEnd(12);
    ASSERT_TRUE(farEnd.ok());
    const int serverPort = zt::deviceServerPort("raw");
    ASSERT_NE(0, serverPort) << "the harness lists no device server";
    const std::string remoteName = "socket://127.0.0.1:" + std::to_string(serverPort);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PublishedWindow published;
        ASSERT_TRUE(published.ready());
        HWND window = published.window;
        TtyState *state = published.state();
        if (c.remote) {
            ASSERT_EQ(1, ttySetDeviceName(window, remoteName.c_str()));
            ASSERT_EQ(1, ttyOpenConnection(window, 0));
        } else {
            ASSERT_EQ(1, zt::openPort(window, 2));
        }
        HANDLE opened = state->commHandle;
        ASSERT_NE(nullptr, opened);

        HANDLE theirs = nullptr;
        if (c.stored == Stored::OtherProcess) {
            theirs = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            state->commHandle = theirs;
        } else {
            DWORD access =
                c.stored == Stored::WriteOnly ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
            // A plain handle, written by the test as its owner.
            theirs = CreateFileA("\\\\.\\COM2", access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, theirs);
            ASSERT_EQ(theirs, ttyInsertDupedHandle(theirs, 0));
        }
        ASSERT_NE(nullptr, theirs);
        if (c.stored == Stored::WriteOnly) {
            ASSERT_TRUE(farEnd.write("x"));
            Sleep(200);
            char buffer[8];
            EXPECT_EQ(0, ttyReadCommBlock(window, buffer, sizeof buffer));
            EXPECT_NE(std::string::npos, zt::screenText(window).find("COM2 lost-5 is the error"))
                << zt::screenText(window);
        } else {
            EXPECT_EQ(1, ttyCloseConnection(window));
        }
        EXPECT_EQ(0, ttyIsConnected(window));
        EXPECT_EQ(nullptr, state->commHandle);
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(theirs, &flags)) << "the owner's handle was closed";
        if (c.stored == Stored::OtherProcess) {
            EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(theirs, 0));
        } else {
            const char out[] = "still the owner's";
            EXPECT_TRUE(zt::writeAll(theirs, out, sizeof out - 1)) << GetLastError();
            EXPECT_EQ(out, farEnd.read(sizeof out - 1));
        }
        EXPECT_FALSE(GetHandleInformation(opened, &flags))
            << "the device the library opened was left open";
        CloseHandle(theirs);
        farEnd.readFor(100);
    }
}

// ---- The second process (run only through runPeer) ----

TEST(SharedPeer, DISABLED_SeesTheFirstProcess)
{
    HWND window = reinterpret_cast<HWND>(peerArg("window"));
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, ttyGetSharedTTYhWnd());
    EXPECT_EQ(peerArg("pid"), ttyGetSourceProcessId());
    EXPECT_NE(GetCurrentProcessId(), ttyGetSourceProcessId());
    EXPECT_EQ(1, ttyIsTTYWnd(window));

    // Loading the library a second time left the contents alone: the
    // scratch marker, the inserted handle and the defaults that the first
    // process's window creation wrote.
    NamedView scratch(kReadLoopMap);
    ASSERT_NE(nullptr, scratch.bytes);
    EXPECT_STREQ(kMarker, reinterpret_cast<char *>(scratch.bytes));
    NamedView shared(kSharedStateMap);
    ASSERT_NE(nullptr, shared.bytes);
    const TtyState *state = shared.state();
    EXPECT_EQ(reinterpret_cast<HANDLE>(peerArg("handle")), state->commHandle);
    EXPECT_EQ(1, state->port);
    EXPECT_EQ(9600u, state->baudRate);
    EXPECT_EQ(12, state->tcpPort);
    EXPECT_STREQ("UNKNOWN", state->hostName);

    // The first process holds the mutex: the wait gives up after 2000 ms
    // and leaves nothing held.
    DWORD start = GetTickCount();
    EXPECT_EQ(0, ttyEnterMutex(0));
    DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 1500u);
    EXPECT_LE(waited, 6000u);
    EXPECT_EQ(0, ttyExitMutex());

    HANDLE ours = reinterpret_cast<HANDLE>(0x5678);
    EXPECT_EQ(ours, ttyInsertDupedHandle(ours, 0));
}

// A read or write of the library's on an overlapped record whose event is
// no event of this process fails, as the system's call does (it resets the
// event as the operation begins); Wine lets a line's write that completes
// at once pass with any event value.
BOOL(WINAPI *realWriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
BOOL(WINAPI *realReadFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
int foreignEvents = 0;

bool eventIsOurs(LPOVERLAPPED record)
{
    if (!record || ResetEvent(record->hEvent))
        return true;
    ++foreignEvents;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

BOOL WINAPI checkedWriteFile(HANDLE file, LPCVOID data, DWORD length, LPDWORD done,
                             LPOVERLAPPED record)
{
    return eventIsOurs(record) && realWriteFile(file, data, length, done, record);
}

BOOL WINAPI checkedReadFile(HANDLE file, LPVOID data, DWORD length, LPDWORD done,
                            LPOVERLAPPED record)
{
    return eventIsOurs(record) && realReadFile(file, data, length, done, record);
}

TEST(SharedPeer, DISABLED_DoesSerialIoThroughTheSharedWindow)
{
    HWND window = reinterpret_cast<HWND>(peerArg("window"));
    ASSERT_EQ(window, ttyGetSharedTTYhWnd());
    HMODULE library = GetModuleHandleA("ZOTTA.dll");
    zt::ImportPatch<decltype(WriteFile)> writePatch{library, "kernel32.dll", "WriteFile",
                                                    checkedWriteFile};
    zt::ImportPatch<decltype(ReadFile)> readPatch{library, "kernel32.dll", "ReadFile",
                                                  checkedReadFile};
    realWriteFile = writePatch.real();
    realReadFile = readPatch.real();
    ASSERT_TRUE(realWriteFile && realReadFile);
    {
        // The test shows nothing if the creator's event values happen to
        // name events here too.
        NamedView shared(kSharedStateMap);
        ASSERT_NE(nullptr, shared.bytes);
        OVERLAPPED theirs = shared.state()->writeOverlapped;
        ASSERT_FALSE(ResetEvent(theirs.hEvent)) << "the creator's event value is valid here";
    }
    zt::SerialPeer farEnd(12);
    ASSERT_TRUE(farEnd.ok());
    HANDLE device = zt::openLine(2, true, 9600);
    ASSERT_NE(INVALID_HANDLE_VALUE, device);
    ASSERT_EQ(device, ttyInsertDupedHandle(device, 0));

    const std::string out = "from the second process";
    EXPECT_EQ(1, ttyWriteCommBlock(window, out.data(), static_cast<int>(out.size())));
    EXPECT_EQ(out, farEnd.read(out.size()));

    const std::string in = "to the second process";
    ASSERT_TRUE(farEnd.write(in));
    std::string got;
    char buffer[64];
    DWORD start = GetTickCount();
    while (got.size() < in.size() && GetTickCount() - start < 3000) {
        int count = ttyReadCommBlock(window, buffer, sizeof buffer);
        if (count > 0)
            got.append(buffer, count);
        else
            Sleep(10);
    }
    EXPECT_EQ(in, got);
    EXPECT_EQ(0, foreignEvents) << "I/O on the creator's event handles";

    ttyInsertDupedHandle(nullptr, 0);
    CloseHandle(device);
}

TEST(SharedPeer, DISABLED_HasADeviceNameOfItsOwn)
{
    HWND window = reinterpret_cast<HWND>(peerArg("window"));
    ASSERT_EQ(window, ttyGetSharedTTYhWnd());
    char name[ZOTTA_DEVICE_NAME_MAX + 1] = "";
    EXPECT_EQ(4, ttyGetDeviceName(window, name, sizeof name));
    EXPECT_STREQ("COM3", name) << "the shared port number, no name";
    EXPECT_EQ(1, ttySetDeviceName(window, "COM7"));
    EXPECT_EQ(4, ttyGetDeviceName(window, name, sizeof name));
    EXPECT_STREQ("COM7", name);
}

TEST(SharedPeer, DISABLED_TakesTheMutexAndEnds)
{
    // Ends holding the mutex: the next one to wait finds it abandoned.
    EXPECT_EQ(1, ttyEnterMutex(0));
}

} // namespace
