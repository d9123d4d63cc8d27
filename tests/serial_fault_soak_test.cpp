// Long runs without leaks: open/write/read/close cycles on a serial line,
// connect/send/recv/close cycles over loopback, then TTY windows created and
// destroyed, with the process's handles, the library's GDI and user objects and
// private memory back at their starting level afterwards.
//
// The suite runs a short version. ZOTTA_SOAK=long (tools/soak) runs the
// full one: 10,000 serial cycles, 2,000 TCP cycles, 1,000 windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "net_loopback_peer.h"
#include "reliability_usage.h"
#include "test_support.h"
#include "zotta.h"

namespace {

bool longRun()
{
    const char *mode = std::getenv("ZOTTA_SOAK");
    return mode && std::strcmp(mode, "long") == 0;
}

int cycles(int shortCount, int longCount)
{
    return longRun() ? longCount : shortCount;
}

// A message that differs from cycle to cycle, so that a stale byte shows.
int formatCycle(char *out, int i)
{
    return std::snprintf(out, 32, "<cycle %d>", i);
}

// The GDI and user objects the library makes, seen through its own import
// table (GetGuiResources counts nothing under Wine) and followed to their
// end, whoever ends them: a window's menu goes with the window.
std::set<HFONT> fontsMade;
std::set<HMENU> menusMade;
std::set<HWND> windowsMade;
decltype(&CreateFontIndirectA) realCreateFontIndirectA = nullptr;
decltype(&LoadMenuA) realLoadMenuA = nullptr;
decltype(&CreateWindowExA) realCreateWindowExA = nullptr;

HFONT WINAPI trackedCreateFontIndirectA(const LOGFONTA *font)
{
    HFONT made = realCreateFontIndirectA(font);
    if (made)
        fontsMade.insert(made);
    return made;
}

HMENU WINAPI trackedLoadMenuA(HINSTANCE instance, LPCSTR name)
{
    HMENU made = realLoadMenuA(instance, name);
    if (made)
        menusMade.insert(made);
    return made;
}

HWND WINAPI trackedCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                                   int y, int width, int height, HWND parent, HMENU menu,
                                   HINSTANCE instance, LPVOID parameter)
{
    HWND made = realCreateWindowExA(exStyle, className, title, style, x, y, width, height, parent,
                                    menu, instance, parameter);
    if (made)
        windowsMade.insert(made);
    return made;
}

DWORD liveFonts()
{
    DWORD live = 0;
    for (HFONT font : fontsMade)
        live += GetObjectType(font) == OBJ_FONT;
    return live;
}

DWORD liveMenusAndWindows()
{
    DWORD live = 0;
    for (HMENU menu : menusMade)
        live += IsMenu(menu) != 0;
    for (HWND window : windowsMade)
        live += IsWindow(window) != 0;
    return live;
}

struct Usage {
    DWORD handles = 0;
    DWORD gdi = 0;
    DWORD user = 0;
    SIZE_T memory = 0;
};

Usage usageNow()
{
    zt::pumpFor(20);
    Usage u;
    u.handles = reliability::openHandles();
    u.gdi = liveFonts();
    u.user = liveMenusAndWindows();
    u.memory = reliability::privateBytes();
    return u;
}

// A small fixed slack: the system's own caches may settle a little later,
// and a handle value the library freed may come back for an object of
// someone else's.
void expectBackToStart(const Usage &start, const Usage &end, const char *what)
{
    std::printf("%s: handles %lu -> %lu, library's fonts %lu -> %lu, menus and windows %lu -> %lu, "
                "private %lu -> %lu KiB\n",
                what, start.handles, end.handles, start.gdi, end.gdi, start.user, end.user,
                static_cast<unsigned long>(start.memory / 1024),
                static_cast<unsigned long>(end.memory / 1024));
    EXPECT_LE(end.handles, start.handles + 8) << what << ": handles";
    EXPECT_LE(end.gdi, start.gdi + 4) << what << ": GDI objects";
    EXPECT_LE(end.user, start.user + 4) << what << ": user objects";
    EXPECT_LE(end.memory, start.memory + 2 * 1024 * 1024) << what << ": private memory";
}

class Soak : public testing::Test {
protected:
    void SetUp() override
    {
        realCreateFontIndirectA = fontPatch.real();
        realLoadMenuA = menuPatch.real();
        realCreateWindowExA = windowPatch.real();
        ASSERT_TRUE(realCreateFontIndirectA && realLoadMenuA && realCreateWindowExA)
            << "the library no longer imports what it makes its objects with";
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window) {
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
    }

    int openSerial()
    {
        zt::postWakeup();
        int rc = ttyOpenConnection(window, 0);
        // The drain's wake-up message, if the open did not take it.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        return rc;
    }

    HMODULE library = GetModuleHandleA("ZOTTA.dll");
    zt::ImportPatch<decltype(CreateFontIndirectA)> fontPatch{library, "gdi32.dll", "CreateFontIndirectA",
                                                             trackedCreateFontIndirectA};
    zt::ImportPatch<decltype(LoadMenuA)> menuPatch{library, "user32.dll", "LoadMenuA", trackedLoadMenuA};
    zt::ImportPatch<decltype(CreateWindowExA)> windowPatch{library, "user32.dll", "CreateWindowExA",
                                                           trackedCreateWindowExA};
    HWND window = nullptr;
};

TEST_F(Soak, SerialOpenWriteReadCloseCycles)
{
    zt::SerialPeer peer(12);
    ASSERT_TRUE(peer.ok());
    ttySetPort(window, 2);
    const int total = cycles(300, 10000);
    auto cycle = [&](int i) {
        ASSERT_EQ(1, openSerial()) << "cycle " << i;
        char out[32];
        int length = formatCycle(out, i);
        ASSERT_EQ(1, ttyWriteCommBlock(window, out, length));
        ASSERT_EQ(std::string(out, length), peer.read(length)) << "cycle " << i;
        ASSERT_TRUE(peer.write(std::string(out, length)));
        char in[32] = {};
        ASSERT_EQ(length, ttyReadCommXBytes(window, in, length, 2000)) << "cycle " << i;
        ASSERT_EQ(0, std::memcmp(in, out, length));
        ASSERT_EQ(1, ttyCloseConnection(window));
    };
    // The first cycles settle what the system allocates once.
    for (int i = 0; i < 5; ++i)
        cycle(i);
    Usage start = usageNow();
    for (int i = 0; i < total && !HasFatalFailure(); ++i)
        cycle(i);
    expectBackToStart(start, usageNow(), "serial cycles");
}

TEST_F(Soak, TcpConnectSendRecvCloseCycles)
{
    nettest::WinsockUser winsock;
    ASSERT_EQ(1, ttyCommToSocket(window));
    ttySetHostName(window, "127.0.0.1");
    nettest::LoopbackPeer peer;
    ttySetTCPIPPort(window, peer.listen());
    const int total = cycles(200, 2000);
    auto cycle = [&](int i) {
        ASSERT_EQ(1, ttyOpenConnection(window, 0)) << "cycle " << i;
        ASSERT_TRUE(peer.accept());
        char out[32];
        int length = formatCycle(out, i);
        ASSERT_EQ(1, ttyWriteCommBlock(window, out, length));
        ASSERT_EQ(std::string(out, length), peer.receive(length)) << "cycle " << i;
        ASSERT_TRUE(peer.sendText(std::string(out, length)));
        char in[32] = {};
        int got = 0;
        DWORD start = GetTickCount();
        while (got < length && GetTickCount() - start < 2000) {
            int n = ttySocketRecv(window, in + got, length - got);
            if (n > 0)
                got += n;
            else
                Sleep(1);
        }
        ASSERT_EQ(length, got) << "cycle " << i;
        ASSERT_EQ(0, std::memcmp(in, out, length));
        ASSERT_EQ(1, ttyCloseConnection(window));
        peer.closeConnection();
    };
    for (int i = 0; i < 5; ++i)
        cycle(i);
    Usage start = usageNow();
    for (int i = 0; i < total && !HasFatalFailure(); ++i)
        cycle(i);
    expectBackToStart(start, usageNow(), "TCP cycles");
    ttySocketToComm(window);
}

TEST_F(Soak, WindowsCreatedAndDestroyed)
{
    const int total = cycles(150, 1000);
    zt::MdiFrame frame = zt::createMdiFrame();
    ASSERT_NE(frame.client, nullptr);
    auto cycle = [&](int i) {
        HWND tty = zt::createTtyWindow(200, 200);
        ASSERT_NE(tty, nullptr) << "window " << i;
        HFONT font = zt::readState(tty).font;
        ASSERT_NE(font, nullptr);
        // Some of them leave network mode on the way out.
        if (i % 3 == 0) {
            ASSERT_EQ(1, ttyCommToSocket(tty));
        }
        HWND child = zt::createMdiChild(frame, 150, 150);
        ASSERT_NE(child, nullptr) << "child " << i;
        HFONT childFont = zt::readState(child).font;
        DestroyWindow(tty);
        SendMessageA(frame.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        EXPECT_EQ(0u, GetObjectType(font)) << "window " << i << " left its font";
        EXPECT_EQ(0u, GetObjectType(childFont)) << "child " << i << " left its font";
    };
    for (int i = 0; i < 5; ++i)
        cycle(i);
    Usage start = usageNow();
    for (int i = 0; i < total && !HasFatalFailure(); ++i)
        cycle(i);
    expectBackToStart(start, usageNow(), "windows");
    zt::destroyMdiFrame(frame);
}

} // namespace
