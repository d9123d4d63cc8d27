// Two processes on one shared TTY window: this program creates the window
// on the shared record and publishes it, then starts itself again with
// "--child" as the second process. Both call exports on the window at the
// same time for a sustained run, each bracketing its work with
// ttyEnterMutex/ttyExitMutex, and check inside the bracket that the record
// holds exactly what they put there: no crash, no torn record.
// ZOTTA_SOAK=long makes the run a minute instead of a few seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "test_support.h"
#include "zotta.h"

namespace {

DWORD runMs()
{
    const char *mode = std::getenv("ZOTTA_SOAK");
    return mode && std::strcmp(mode, "long") == 0 ? 60000 : 6000;
}

// The shared record seen directly, for what no export reads back.
struct SharedView {
    HANDLE mapping = nullptr;
    TtyState *state = nullptr;
    SharedView()
    {
        mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX);
        if (mapping)
            state = static_cast<TtyState *>(
                MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(TtyState)));
    }
    ~SharedView()
    {
        if (state)
            UnmapViewOfFile(state);
        if (mapping)
            CloseHandle(mapping);
    }
};

struct Tally {
    long rounds = 0;
    long timeouts = 0;
    long torn = 0;
    std::string firstTear;
};

void tear(Tally &t, const std::string &what)
{
    if (t.torn++ == 0)
        t.firstTear = what;
}

// One process's part of the run. mark tells the two processes' writes apart
// ('A'.. for the first, 'a'.. for the second).
Tally work(HWND window, char mark, DWORD ms)
{
    Tally t;
    SharedView view;
    if (!view.state) {
        tear(t, "no view of the shared record");
        return t;
    }
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        if (!ttyEnterMutex(0)) {
            ++t.timeouts;
            continue;
        }
        ++t.rounds;
        const int n = static_cast<int>(t.rounds % 1000);
        char name[40];
        std::snprintf(name, sizeof name, "%c-%lu-%d", mark, GetCurrentProcessId(), n);
        ttySetHostName(window, name);
        ttySetTCPIPPort(window, 1000 + n);
        ttySetBaudRate(window, 300 + n);
        ttySetParity(window, n % 5);
        ttySetPort(window, 1 + n % 4);
        // A line of 39 marks; CR (with newLine) ends it on the row above the
        // cursor.
        const char letter = static_cast<char>(mark + n % 26);
        char line[40];
        std::memset(line, letter, 39);
        line[39] = '\r';
        ttyWriteCommBlock(window, line, 40);
        // Another process may have switched echo off between rounds only if
        // it broke the bracket; nothing of ours does.
        Sleep(n % 3 == 0 ? 1 : 0);

        char got[40] = {};
        int port = 0;
        ttyGetHostName(window, got);
        ttyGetTCPIPPort(window, &port);
        if (std::strcmp(got, name) != 0)
            tear(t, std::string("host name ") + got + " instead of " + name);
        if (port != 1000 + n)
            tear(t, "TCP port " + std::to_string(port));
        if (ttyGetBaudRate(window) != static_cast<DWORD>(300 + n))
            tear(t, "baud rate " + std::to_string(ttyGetBaudRate(window)));
        if (ttyGetParity(window) != n % 5 || ttyGetPort(window) != 1 + n % 4)
            tear(t, "parity or port");
        const TtyState &s = *view.state;
        if (s.row < 1 || s.row >= ZOTTA_ROWS || s.column != 0) {
            tear(t, "cursor " + std::to_string(s.column) + "," + std::to_string(s.row));
        } else {
            std::string written(s.screen + (s.row - 1) * ZOTTA_COLUMNS, 39);
            if (written != std::string(39, letter))
                tear(t, "screen row \"" + written + "\"");
        }
        if (!ttyExitMutex())
            tear(t, "ttyExitMutex failed");
    }
    return t;
}

std::string report(const Tally &t)
{
    return std::to_string(t.rounds) + " rounds, " + std::to_string(t.timeouts) +
           " mutex time-outs, " + std::to_string(t.torn) + " torn";
}

int childMain(HWND expected)
{
    HWND window = ttyGetSharedTTYhWnd();
    if (!window || window != expected) {
        std::fprintf(stderr, "child: published window %p, expected %p\n",
                     static_cast<void *>(window), static_cast<void *>(expected));
        return 2;
    }
    Tally t = work(window, 'a', runMs());
    std::printf("child: %s%s%s\n", report(t).c_str(), t.torn ? ", first: " : "",
                t.firstTear.c_str());
    std::fflush(stdout);
    return t.torn || t.timeouts || t.rounds == 0 ? 1 : 0;
}

class SharedStress : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, ttyGetSharedTTYhWnd()) << "a shared window is already published";
        ttySetUseSharedMemFlag(1);
        window = zt::createTtyWindow();
        ttySetUseSharedMemFlag(0);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(1, ttySetSharedTTYhWnd(window));
    }
    void TearDown() override
    {
        ttySetSharedTTYhWnd(nullptr);
        if (window)
            DestroyWindow(window);
        zt::pumpFor(20);
    }
    HWND window = nullptr;
};

TEST_F(SharedStress, TwoProcessesUnderTheMutexSeeNoTornRecord)
{
    {
        SharedView view;
        ASSERT_NE(view.state, nullptr);
        view.state->localEcho = 1;
    }
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char command[MAX_PATH + 64];
    std::snprintf(command, sizeof command, "\"%s\" --child %p", path, static_cast<void *>(window));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &child));
    CloseHandle(child.hThread);

    // This process works from a second thread; the window's own thread keeps
    // serving its messages (the echo repaints it from both processes).
    Tally mine;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        mine = work(window, 'A', runMs());
        done = true;
    });
    zt::pumpUntil([&] { return done && WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0; },
                  runMs() + 30000);
    worker.join();
    DWORD waited = WaitForSingleObject(child.hProcess, 5000);
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.hProcess, 99);
    CloseHandle(child.hProcess);

    std::printf("parent: %s\n", report(mine).c_str());
    EXPECT_EQ(WAIT_OBJECT_0, waited) << "the second process did not finish";
    EXPECT_EQ(0u, code) << "the second process found a fault (see its line above)";
    EXPECT_GT(mine.rounds, 0);
    EXPECT_EQ(0, mine.timeouts);
    EXPECT_EQ(0, mine.torn) << mine.firstTear;
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(1, ttyIsTTYWnd(window));
}

// The three exports of the shared record with values a host gets wrong.
TEST_F(SharedStress, PublishedValuesThatNameNoWindow)
{
    // Any value is published, and lookups of it reach the shared record.
    HWND bogus = reinterpret_cast<HWND>(0x0BAD0F00);
    ttySetPort(window, 3);
    EXPECT_EQ(1, ttySetSharedTTYhWnd(bogus));
    EXPECT_EQ(bogus, ttyGetSharedTTYhWnd());
    EXPECT_EQ(GetCurrentProcessId(), ttyGetSourceProcessId());
    EXPECT_EQ(3, ttyGetPort(bogus));
    // A null handle is never the shared window, published or not.
    EXPECT_EQ(0, ttyGetPort(nullptr));
    EXPECT_EQ(0, ttyGetPort(window)) << "the window was withdrawn; its extra word is 0";

    EXPECT_EQ(1, ttySetSharedTTYhWnd(nullptr));
    EXPECT_EQ(nullptr, ttyGetSharedTTYhWnd());
    EXPECT_EQ(0, ttyGetPort(nullptr));
    EXPECT_EQ(0, ttySetBaudRate(nullptr, 1200));
    EXPECT_EQ(0, ttyGetPort(bogus));

    // A handle put in is stored as given; the record's own handle is put back.
    ASSERT_EQ(1, ttySetSharedTTYhWnd(window));
    HANDLE held = zt::readState(window).commHandle;
    HANDLE made = reinterpret_cast<HANDLE>(0x7FFC);
    EXPECT_EQ(made, ttyInsertDupedHandle(made, 12345));
    EXPECT_EQ(made, zt::readState(window).commHandle);
    EXPECT_EQ(held, ttyInsertDupedHandle(held, 0));
    EXPECT_EQ(held, zt::readState(window).commHandle);
}

} // namespace

int main(int argc, char **argv)
{
    zt::reserveLowAddressSpace();
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        void *window = nullptr;
        std::sscanf(argv[2], "%p", &window);
        return childMain(static_cast<HWND>(window));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
