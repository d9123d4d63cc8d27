// A 32-bit and a 64-bit host on one desktop at the same time: each
// publishes a shared window with settings of its own, and neither sees the
// other's window, process id or record, because each kind of DLL has named
// objects of its own (ZOTTA_OBJECT_SUFFIX) and its own record layout.
// This program, built for one kind, starts the same program of the other
// kind (its path in ZOTTA_PEER, set by the build that knows the other
// build) as the second host; without ZOTTA_PEER the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_support.h"
#include "zotta.h"

namespace {

// Where each kind keeps port and baudRate in its record (see zotta.h).
struct Layout {
    const char *suffix;
    size_t port;
    size_t baudRate;
};
const Layout kNarrow = {"", 4, 832};
const Layout kWide = {"_x64", 8, 836};
#ifdef _WIN64
const Layout &kOwn = kWide;
const Layout &kOther = kNarrow;
#else
const Layout &kOwn = kNarrow;
const Layout &kOther = kWide;
#endif

struct Settings {
    BYTE port;
    DWORD baudRate;
};
// Different for the two kinds, so that a host reading the other's record
// shows it.
const Settings kFirstHost = {3, 19200};
const Settings kSecondHost = {2, 9600};

std::string eventName(const char *what, DWORD firstHost)
{
    return std::string("zotta_kinds_") + what + "_" + std::to_string(firstHost);
}

// Dispatches messages until handle is signalled (true) or limit ms pass or,
// when given, the process quits first (false).
bool waitPumping(HANDLE handle, DWORD limit, HANDLE process = nullptr)
{
    HANDLE handles[] = {handle, process};
    const DWORD count = process ? 2 : 1;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= limit)
            return false;
        const DWORD woken =
            MsgWaitForMultipleObjects(count, handles, FALSE, limit - elapsed, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken == WAIT_OBJECT_0 + 1 && count == 2)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

// The port and baud rate in the record of the mapping named base + suffix,
// read at the offsets of that kind's layout.
bool readRecord(const Layout &layout, Settings *out)
{
    const std::string name = std::string("ttydllmemsharedinfo") + layout.suffix;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping)
        return false;
    auto *bytes = static_cast<const unsigned char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (bytes) {
        out->port = bytes[layout.port];
        std::memcpy(&out->baudRate, bytes + layout.baudRate, sizeof out->baudRate);
        UnmapViewOfFile(bytes);
    }
    CloseHandle(mapping);
    return bytes != nullptr;
}

// A shared window of this process with the given settings, published.
HWND publishSharedWindow(const Settings &settings)
{
    ttySetUseSharedMemFlag(1);
    HWND window = zt::createTtyWindow();
    ttySetUseSharedMemFlag(0);
    if (!window)
        return nullptr;
    ttySetSharedTTYhWnd(window);
    ttySetPort(window, settings.port);
    ttySetBaudRate(window, settings.baudRate);
    return window;
}

void expectOwnWindow(HWND window, const Settings &settings)
{
    EXPECT_EQ(window, ttyGetSharedTTYhWnd());
    EXPECT_EQ(GetCurrentProcessId(), ttyGetSourceProcessId());
    EXPECT_EQ(settings.port, ttyGetPort(window));
    EXPECT_EQ(settings.baudRate, ttyGetBaudRate(window));
    Settings record = {};
    ASSERT_TRUE(readRecord(kOwn, &record));
    EXPECT_EQ(settings.port, record.port);
    EXPECT_EQ(settings.baudRate, record.baudRate);
}

void withdraw(HWND window)
{
    DestroyWindow(window);
    ttySetSharedTTYhWnd(nullptr);
}

// The other kind's program as a Windows path.
std::string peerProgram()
{
    const char *path = std::getenv("ZOTTA_PEER");
    if (!path || !*path)
        return "";
    return zt::windowsPath(path);
}

TEST(SharedKinds, EachKindKeepsItsOwnSharedWindow)
{
    const std::string peer = peerProgram();
    if (peer.empty())
        GTEST_SKIP() << "ZOTTA_PEER names no program of the other kind";
    if (GetFileAttributesA(peer.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << peer << " is not built";

    const DWORD self = GetCurrentProcessId();
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName("ready", self).c_str());
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, eventName("done", self).c_str());
    ASSERT_NE(nullptr, ready);
    ASSERT_NE(nullptr, done);

    HWND window = publishSharedWindow(kFirstHost);
    ASSERT_NE(nullptr, window);

    std::string command = "\"" + peer + "\" --gtest_also_run_disabled_tests" +
                          " --gtest_filter=SharedKinds.DISABLED_SecondHost --first-host=" +
                          std::to_string(self);
    PROCESS_INFORMATION process;
    ASSERT_TRUE(zt::startProcess(command, &process)) << command;

    // Both hosts now hold a published window of their own.
    ASSERT_TRUE(waitPumping(ready, 60000, process.hProcess)) << "the second host did not get ready";
    expectOwnWindow(window, kFirstHost);
    Settings other = {};
    ASSERT_TRUE(readRecord(kOther, &other));
    EXPECT_EQ(kSecondHost.port, other.port);
    EXPECT_EQ(kSecondHost.baudRate, other.baudRate);

    SetEvent(done);
    EXPECT_TRUE(waitPumping(process.hProcess, 60000));
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(0u, code) << "the second host's checks failed";
    if (code == STILL_ACTIVE)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The other host's exit left this kind's window alone.
    expectOwnWindow(window, kFirstHost);
    withdraw(window);
    CloseHandle(ready);
    CloseHandle(done);
}

// The second host, started by the test above from a program of the other kind.
TEST(SharedKinds, DISABLED_SecondHost)
{
    const char *arg = std::strstr(GetCommandLineA(), "--first-host=");
    ASSERT_NE(nullptr, arg);
    const DWORD first = std::strtoul(arg + std::strlen("--first-host="), nullptr, 10);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName("ready", first).c_str());
    HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, eventName("done", first).c_str());
    ASSERT_NE(nullptr, ready);
    ASSERT_NE(nullptr, done);

    // The first host's window is published in its kind's objects only.
    EXPECT_EQ(nullptr, ttyGetSharedTTYhWnd());
    EXPECT_EQ(0u, ttyGetSourceProcessId());

    HWND window = publishSharedWindow(kSecondHost);
    ASSERT_NE(nullptr, window);
    expectOwnWindow(window, kSecondHost);
    SetEvent(ready);
    EXPECT_TRUE(waitPumping(done, 60000));
    expectOwnWindow(window, kSecondHost);
    withdraw(window);
    CloseHandle(ready);
    CloseHandle(done);
}

} // namespace
