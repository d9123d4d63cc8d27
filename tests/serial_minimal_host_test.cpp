// The minimal host of docs/API.md, run as a host runs it: its own process
// on COM1, the test playing the far end of the line and the user at the
// window. What arrives must reach the screen, what is typed the line, and
// closing the window must end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct HostProcess {
    PROCESS_INFORMATION info = {};
    bool started = false;
    explicit HostProcess(const std::string &exe)
        : started(zt::startProcess("\"" + exe + "\"", &info))
    {
    }
    ~HostProcess()
    {
        if (!started)
            return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
};

std::string besideThisProgram(const char *name)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

// Bands of adjacent pixel rows of the window's client area that hold
// anything but the background (the colour of its bottom-right pixel), read
// from the screen. Each line of text is one band; the caret makes at most
// one more.
int inkedBands(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto *pixels = static_cast<const DWORD *>(bits);
    const DWORD background = pixels[height * width - 1] & 0xFFFFFF;
    int bands = 0;
    bool inside = false;
    for (int y = 0; y < height; ++y) {
        bool inked = false;
        for (int x = 0; x < width && !inked; ++x)
            inked = (pixels[y * width + x] & 0xFFFFFF) != background;
        if (inked && !inside)
            ++bands;
        inside = inked;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bands;
}

TEST(MinimalHost, ShowsWhatArrivesSendsWhatIsTypedAndEndsWithItsWindow)
{
    zt::SerialPeer peer(zt::farEndOf(1));
    ASSERT_TRUE(peer.ok());
    peer.readFor(50); // what an earlier user of the line left

    HostProcess host(besideThisProgram("host_api_example.exe"));
    ASSERT_TRUE(host.started) << "host_api_example.exe did not start";
    HWND window = nullptr;
    zt::pumpUntil([&] { return (window = FindWindowA(ZOTTA_WND_CLASS, "COM1")) != nullptr; }, 10000);
    ASSERT_NE(window, nullptr) << "no terminal window titled COM1";
    // Once a typed character goes out, the port is open and the host's
    // loop dispatches into the library.
    std::string typed;
    zt::pumpUntil([&] {
        PostMessageA(window, WM_CHAR, 'k', 0);
        typed += peer.readFor(200);
        return !typed.empty();
    }, 10000);
    ASSERT_EQ(typed.substr(0, 1), "k");
    peer.readFor(300);
    zt::pumpFor(500);
    EXPECT_LE(inkedBands(window), 1) << "the screen holds more than the caret";

    ASSERT_TRUE(peer.write("one\r\ntwo\r\nthree"));
    EXPECT_TRUE(zt::pumpUntil([&] { return inkedBands(window) >= 3; }, 5000))
        << "the three lines did not reach the screen: " << inkedBands(window) << " bands";

    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(host.info.hProcess, 10000), WAIT_OBJECT_0)
        << "the host did not end with its window";
    DWORD code = 1;
    GetExitCodeProcess(host.info.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

} // namespace
