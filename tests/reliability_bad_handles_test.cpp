// Every export called the way a host gets it wrong: window handles that
// carry no terminal state (null, a made-up value, a destroyed TTY window, a
// window of another class, one of which even holds a memory block in its
// extra word), and the pointer and length arguments of ordinary mistakes.
// Each call returns its documented failure value and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "zotta.h"

namespace {

// One export as a host calls it with a window of its choice; the result is
// widened so that every export fits one table. An export without a result
// (kNoResult) is judged by the record, the flags and the boxes alone.
struct WindowCall {
    const char *name;
    std::function<long long(HWND)> call;
    long long failure;
};
const long long kNoResult = 0x7FFFFFFFFFFFLL;

char scratch[8192];
int portOut = 0x5A5A;

// The exports that take a window and look its record up
// (ttySocketChangeSettings fails with -1; ttyGetTimer ignores its window).
// ttySetSharedTTYhWnd stores any value and is tried in the shared-record
// tests with ttyInsertDupedHandle and ttyGetSourceProcessId; the other
// windowless ones (kWindowlessExports) in ModuleExportsNeedNoWindow and,
// for the list of ports, in the serial device-name tests.
std::vector<WindowCall> windowCalls()
{
    return {
        {"ttyProcessTTYCharacter", [](HWND w) { return ttyProcessTTYCharacter(w, 'A'); }, 0},
        {"ttyEnableTimer", [](HWND w) { return ttyEnableTimer(w, 0); }, 0},
        {"ttyIsTTYWnd", [](HWND w) { return ttyIsTTYWnd(w); }, 0},
        {"ttyOpenConnection", [](HWND w) { return ttyOpenConnection(w, 0); }, 0},
        {"ttySetupConnection", [](HWND w) { return ttySetupConnection(w); }, 0},
        {"ttyCloseConnection", [](HWND w) { return ttyCloseConnection(w); }, 0},
        {"ttyReadCommBlock", [](HWND w) { return ttyReadCommBlock(w, scratch, 64); }, 0},
        {"ttyReadCommByte", [](HWND w) { return ttyReadCommByte(w, scratch); }, 0},
        {"ttyWriteCommByte", [](HWND w) { return ttyWriteCommByte(w, 'A'); }, 0},
        {"ttyWriteCommBlock", [](HWND w) { return ttyWriteCommBlock(w, "abc", 3); }, 0},
        {"ttyComStatInQue", [](HWND w) { return (long long)ttyComStatInQue(w); }, 0},
        {"ttyComStatOutQue", [](HWND w) { return (long long)ttyComStatOutQue(w); }, 0},
        {"ttyFlushComm", [](HWND w) { return ttyFlushComm(w, 1); }, 0},
        {"ttyGetCommEventMask", [](HWND w) { return (long long)ttyGetCommEventMask(w, 0); }, 0},
        {"ttyReadCommLoop", [](HWND w) { return ttyReadCommLoop(w, scratch, 64); }, 0},
        {"ttyNewReadCommLoop", [](HWND w) { return ttyNewReadCommLoop(w, scratch, 64); }, 0},
        {"ttyOldReadCommLoop", [](HWND w) { return ttyOldReadCommLoop(w, scratch, 64); }, 0},
        {"ttyLLReadCommLoop", [](HWND w) { return ttyLLReadCommLoop(w, scratch, 64); }, 0},
        {"ttyReadCommLoop2", [](HWND w) { return ttyReadCommLoop2(w, scratch, 64, 20, 20); }, 0},
        {"ttyReadCommXBytes", [](HWND w) { return ttyReadCommXBytes(w, scratch, 64, 20); }, 0},
        {"ttySerialSynch", [](HWND w) { return (long long)ttySerialSynch(w); }, 0},
        {"ttyGetBaudRate", [](HWND w) { return (long long)ttyGetBaudRate(w); }, 0},
        {"ttySetBaudRate", [](HWND w) { return ttySetBaudRate(w, 300); }, 0},
        {"ttyGetPort", [](HWND w) { return ttyGetPort(w); }, 0},
        {"ttySetPort", [](HWND w) { return ttySetPort(w, 3); }, 0},
        {"ttyGetParity", [](HWND w) { return (long long)ttyGetParity(w); }, 0},
        {"ttySetParity", [](HWND w) { return ttySetParity(w, 2); }, 0},
        {"ttyIsConnected", [](HWND w) { return ttyIsConnected(w); }, 0},
        {"ttyGetHostName", [](HWND w) { return ttyGetHostName(w, scratch); }, 0},
        {"ttySetHostName", [](HWND w) { return ttySetHostName(w, "127.0.0.1"); }, 0},
        {"ttyGetTCPIPPort", [](HWND w) { return ttyGetTCPIPPort(w, &portOut); }, 0},
        {"ttySetTCPIPPort", [](HWND w) { return ttySetTCPIPPort(w, 4000); }, 0},
        {"ttyCommToSocket", [](HWND w) { return ttyCommToSocket(w); }, 0},
        {"ttySocketToComm",
         [](HWND w) {
             ttySocketToComm(w);
             return kNoResult;
         },
         kNoResult},
        {"ttySocketRecv", [](HWND w) { return ttySocketRecv(w, scratch, 64); }, 0},
        {"ttySocketListen", [](HWND w) { return ttySocketListen(w); }, 0},
        {"ttySocketAccept", [](HWND w) { return ttySocketAccept(w, 0); }, 0},
        {"ttySocketChangeSettings", [](HWND w) { return ttySocketChangeSettings(w, w); }, -1},
        {"ttySetDeviceName", [](HWND w) { return ttySetDeviceName(w, "COM7"); }, 0},
        {"ttyGetDeviceName", [](HWND w) { return ttyGetDeviceName(w, scratch, 64); }, 0},
        {"ttySocketListenOn", [](HWND w) { return ttySocketListenOn(w, "127.0.0.1"); }, 0},
        {"ttySetEmulation", [](HWND w) { return ttySetEmulation(w, ZOTTA_EMULATION_ANSI); }, 0},
        {"ttyGetEmulation", [](HWND w) { return ttyGetEmulation(w); }, 0},
        {"ttySetHistorySize", [](HWND w) { return ttySetHistorySize(w, 100); }, 0},
        {"ttyGetScreenText", [](HWND w) { return ttyGetScreenText(w, 0, scratch, 64); }, 0},
        {"ttyStartLog", [](HWND w) { return ttyStartLog(w, "NUL", 0); }, 0},
        {"ttyStopLog", [](HWND w) { return ttyStopLog(w); }, 0},
        {"ttyGetTimer", [](HWND w) { return ttyGetTimer(w); }, 1},
    };
}

const char *const kWindowlessExports[] = {
    "RegisterTTYWindow",     "ttyCreateTTYWindow",    "ttySetUseSharedMemFlag", "ttySetSharedTTYhWnd",
    "ttyGetSharedTTYhWnd",   "ttyGetSourceProcessId", "ttyInsertDupedHandle",   "ttyEnterMutex",
    "ttyExitMutex",          "ttyGetDllVersion",      "ttyListSerialPorts",
};

// The names in the export directory of the loaded ZOTTA.dll, without the
// stdcall decoration ("_name@n").
std::vector<std::string> exportedNames()
{
    std::vector<std::string> names;
    auto *base = reinterpret_cast<const unsigned char *>(GetModuleHandleA("ZOTTA.dll"));
    if (!base)
        return names;
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto *directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
    auto *nameRvas = reinterpret_cast<const DWORD *>(base + directory->AddressOfNames);
    for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
        std::string name = reinterpret_cast<const char *>(base + nameRvas[i]);
        if (!name.empty() && name[0] == '_')
            name.erase(0, 1);
        name = name.substr(0, name.find('@'));
        names.push_back(name);
    }
    return names;
}

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A class of the host's own with the same 4 extra bytes as the TTY classes.
const char *const kLookAlikeClass = "ReliabilityLookAlike";

void registerLookAlike()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plainWindowProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kLookAlikeClass;
    RegisterClassA(&wc);
}

// Everything a wrongly aimed call could change that a test can read: a live
// TTY window's record, the host timer flag, the published shared window.
struct Snapshot {
    TtyState state;
    int timer;
    HWND shared;
};

Snapshot take(HWND live)
{
    Snapshot s;
    s.state = zt::readState(live);
    s.timer = ttyGetTimer(nullptr);
    s.shared = ttyGetSharedTTYhWnd();
    return s;
}

void expectSame(const Snapshot &before, const Snapshot &after, const std::string &what)
{
    EXPECT_EQ(0, std::memcmp(&before.state, &after.state, sizeof before.state))
        << what << " changed the live window's record";
    EXPECT_EQ(before.timer, after.timer) << what << " changed the timer flag";
    EXPECT_EQ(before.shared, after.shared) << what << " changed the shared window";
}

class BadHandles : public testing::Test {
protected:
    void SetUp() override
    {
        // A null handle must not be confused with "no shared window".
        ASSERT_EQ(ttyGetSharedTTYhWnd(), nullptr) << "another program published a shared window";
        live = zt::createTtyWindow();
        ASSERT_NE(live, nullptr);
        ttySetHostName(live, "live-window");

        HWND doomed = zt::createTtyWindow();
        ASSERT_NE(doomed, nullptr);
        DestroyWindow(doomed);
        destroyed = doomed;

        other = CreateWindowExA(0, "STATIC", "other", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(other, nullptr);

        // A host window whose extra word holds a real memory block: only the
        // class tells it from a TTY window.
        registerLookAlike();
        lookAlike = CreateWindowExA(0, kLookAlikeClass, "look-alike", WS_POPUP, 0, 0, 50, 50,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(lookAlike, nullptr);
        decoy = GlobalAlloc(GMEM_MOVEABLE, sizeof(TtyState));
        ASSERT_NE(decoy, nullptr);
        void *p = GlobalLock(decoy);
        std::memset(p, 0xA5, sizeof(TtyState));
        GlobalUnlock(decoy);
        SetWindowLongPtrA(lookAlike, 0, reinterpret_cast<LONG_PTR>(decoy));
    }
    void TearDown() override
    {
        if (lookAlike)
            DestroyWindow(lookAlike);
        if (other)
            DestroyWindow(other);
        if (live)
            DestroyWindow(live);
        if (decoy)
            GlobalFree(decoy);
        zt::pumpFor(20);
    }

    bool decoyUntouched()
    {
        auto *p = static_cast<unsigned char *>(GlobalLock(decoy));
        bool same = true;
        for (size_t i = 0; i < sizeof(TtyState); ++i)
            same = same && p[i] == 0xA5;
        // A lock left behind by a call would show as a count above zero.
        UINT locks = GlobalFlags(decoy) & GMEM_LOCKCOUNT;
        GlobalUnlock(decoy);
        return same && locks == 1;
    }

    HWND live = nullptr;
    HWND destroyed = nullptr;
    HWND other = nullptr;
    HWND lookAlike = nullptr;
    HGLOBAL decoy = nullptr;
};

TEST_F(BadHandles, EveryWindowExportFailsAndChangesNothing)
{
    struct Bad {
        const char *what;
        HWND window;
    };
    const Bad bads[] = {
        {"null", nullptr},
        {"made-up value", reinterpret_cast<HWND>(0x0BAD0F00)},
        {"destroyed TTY window", destroyed},
        {"STATIC window", other},
        {"look-alike window", lookAlike},
    };
    ttyEnableTimer(live, 1); // flag 0, ttyGetTimer 1; a bad ttyEnableTimer(…, 0) must not raise it
    zt::MessageBoxCatcher boxes;
    for (const Bad &bad : bads) {
        for (const WindowCall &c : windowCalls()) {
            Snapshot before = take(live);
            std::string what = std::string(c.name) + " on a " + bad.what;
            EXPECT_EQ(c.call(bad.window), c.failure) << what;
            expectSame(before, take(live), what);
        }
    }
    EXPECT_TRUE(decoyUntouched()) << "a call reached the look-alike window's block";
    zt::pumpFor(50);
    EXPECT_EQ(boxes.count(), 0) << "a bad handle raised a message box: " << boxes.text();
    EXPECT_EQ(portOut, 0x5A5A) << "ttyGetTCPIPPort wrote through for a bad handle";
}

// A new export that takes a window is tried above, or listed as one that
// needs none.
TEST(BadHandleTable, NamesEveryExport)
{
    std::vector<std::string> listed(std::begin(kWindowlessExports), std::end(kWindowlessExports));
    for (const WindowCall &c : windowCalls())
        listed.push_back(c.name);
    std::vector<std::string> exported = exportedNames();
    ASSERT_FALSE(exported.empty()) << "no export directory in ZOTTA.dll";
    std::sort(listed.begin(), listed.end());
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, listed);
}

TEST_F(BadHandles, ModuleExportsNeedNoWindow)
{
    // The classes are registered at load, so registering again fails for any
    // instance and leaves the live window's class working.
    EXPECT_EQ(RegisterTTYWindow(nullptr), 0);
    EXPECT_EQ(RegisterTTYWindow(reinterpret_cast<HINSTANCE>(0x0BAD0000)), 0);
    EXPECT_EQ(ttyIsTTYWnd(live), 1);

    // An owner that is no window: no TTY window results.
    EXPECT_EQ(ttyCreateTTYWindow(GetModuleHandleA(nullptr), reinterpret_cast<HWND>(0x0BAD0F00), 0,
                                 0, 100, 100),
              nullptr);
    EXPECT_EQ(ttyCreateTTYWindow(GetModuleHandleA(nullptr), destroyed, 0, 0, 100, 100), nullptr);

    EXPECT_EQ(ttyGetDllVersion(), 101);
    EXPECT_EQ(ttySetUseSharedMemFlag(0), 0);
    EXPECT_EQ(ttyExitMutex(), FALSE) << "released a mutex this thread does not hold";
    ASSERT_EQ(ttyEnterMutex(0), 1);
    EXPECT_NE(ttyExitMutex(), FALSE);
    EXPECT_EQ(ttyExitMutex(), FALSE);
    EXPECT_EQ(ttyGetSharedTTYhWnd(), nullptr);
}

TEST_F(BadHandles, PointerAndLengthMistakesOnAnIdleWindow)
{
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    Snapshot before = take(live);
    EXPECT_EQ(ttyReadCommBlock(live, nullptr, 0), 0);
    EXPECT_EQ(ttyReadCommBlock(live, nullptr, 64), 0);
    EXPECT_EQ(ttyReadCommBlock(live, buffer, 0xFFFFFFFFu), 0);
    EXPECT_EQ(ttyReadCommByte(live, nullptr), 0);
    EXPECT_EQ(ttyGetHostName(live, nullptr), 0);
    EXPECT_EQ(ttySetHostName(live, nullptr), 0);
    EXPECT_EQ(ttyGetTCPIPPort(live, nullptr), 0);
    // Serial writes report no failure, but write nothing and echo nothing.
    EXPECT_EQ(ttyWriteCommBlock(live, nullptr, 0), 1);
    EXPECT_EQ(ttyWriteCommBlock(live, nullptr, 10), 1);
    EXPECT_EQ(ttyWriteCommBlock(live, "abc", -3), 1);
    expectSame(before, take(live), "pointer mistakes");

    struct Loop {
        const char *name;
        std::function<int(LPSTR, int)> call;
    };
    const Loop loops[] = {
        {"ttyReadCommLoop", [&](LPSTR b, int n) { return ttyReadCommLoop(live, b, n); }},
        {"ttyNewReadCommLoop", [&](LPSTR b, int n) { return ttyNewReadCommLoop(live, b, n); }},
        {"ttyOldReadCommLoop", [&](LPSTR b, int n) { return ttyOldReadCommLoop(live, b, n); }},
        {"ttyLLReadCommLoop", [&](LPSTR b, int n) { return ttyLLReadCommLoop(live, b, n); }},
        {"ttyReadCommLoop2", [&](LPSTR b, int n) { return ttyReadCommLoop2(live, b, n, 10, 10); }},
        {"ttyReadCommXBytes", [&](LPSTR b, int n) { return ttyReadCommXBytes(live, b, n, 10); }},
    };
    for (const Loop &loop : loops) {
        for (int length : {0, -1, -100000, INT_MIN}) {
            EXPECT_EQ(loop.call(buffer, length), 0) << loop.name << " length " << length;
            EXPECT_EQ(loop.call(nullptr, length), 0) << loop.name << " null, length " << length;
        }
        EXPECT_EQ(loop.call(buffer, 32), 0) << loop.name << " with no device";
        EXPECT_EQ(loop.call(nullptr, 32), 0) << loop.name << " null buffer, no device";
    }
    for (char c : buffer)
        ASSERT_EQ(c, 'x') << "a read with nothing to read wrote into the buffer";
    expectSame(before, take(live), "read loops");

    // A name longer than the record's field is cut to 39 characters.
    std::string longName(300, 'n');
    EXPECT_EQ(ttySetHostName(live, longName.c_str()), 1);
    char name[40 + 16];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(ttyGetHostName(live, name), 1);
    EXPECT_EQ(std::string(name), std::string(39, 'n'));
    EXPECT_EQ(name[41], '#') << "ttyGetHostName wrote past the 40 bytes";

    // Lengths above the socket buffer are what the host says its buffer
    // holds; without a socket nothing is written at all.
    EXPECT_EQ(ttyCommToSocket(live), 1);
    EXPECT_EQ(ttySocketRecv(live, nullptr, 0), 0);
    EXPECT_EQ(ttySocketRecv(live, buffer, -1), 0);
    EXPECT_EQ(ttySocketRecv(live, buffer, 1 << 30), 0);
    EXPECT_EQ(ttyNewReadCommLoop(live, buffer, -1), 0);
    EXPECT_EQ(ttyNewReadCommLoop(live, buffer, 1 << 30), 0);
    EXPECT_EQ(ttyWriteCommBlock(live, nullptr, 0), 0) << "network write without a connection";
    EXPECT_EQ(ttyWriteCommByte(live, 'A'), 0);
    for (char c : buffer)
        ASSERT_EQ(c, 'x') << "a receive without a socket wrote into the buffer";
    ttySocketToComm(live);
    EXPECT_FALSE(zt::readState(live).networkMode);
}

} // namespace
