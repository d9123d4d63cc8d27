#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zt {

namespace {

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        CLIENTCREATESTRUCT ccs = {};
        ccs.idFirstChild = 50000;
        HWND c = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE,
                                 0, 0, 0, 0, window, nullptr, GetModuleHandleA(nullptr), &ccs);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        return 0;
    }
    default:
        return DefFrameProcA(window, client, message, wParam, lParam);
    }
}

const char *registerFrameClass()
{
    static const char *name = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "ZottaTestFrame";
        RegisterClassA(&wc);
        return "ZottaTestFrame";
    }();
    return name;
}

} // namespace

HWND createTtyWindow(int width, int height, HWND owner)
{
    HWND w = ttyCreateTTYWindow(GetModuleHandleA(nullptr), owner, 10, 10, width, height);
    EXPECT_NE(w, nullptr) << "ttyCreateTTYWindow failed";
    return w;
}

MdiFrame createMdiFrame()
{
    MdiFrame f;
    f.frame = CreateWindowExA(0, registerFrameClass(), "ZOTTA test frame",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 700, 600,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(f.frame, nullptr);
    f.client = reinterpret_cast<HWND>(GetWindowLongPtrA(f.frame, GWLP_USERDATA));
    EXPECT_NE(f.client, nullptr);
    return f;
}

HWND createMdiChild(const MdiFrame &frame, int width, int height)
{
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = ZOTTA_MDI_WND_CLASS;
    mcs.szTitle = "TTY";
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.x = 0;
    mcs.y = 0;
    mcs.cx = width;
    mcs.cy = height;
    HWND child = reinterpret_cast<HWND>(
        SendMessageA(frame.client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    EXPECT_NE(child, nullptr) << "WM_MDICREATE failed";
    return child;
}

void destroyMdiFrame(MdiFrame &frame)
{
    if (frame.frame)
        DestroyWindow(frame.frame);
    frame = MdiFrame{};
}

TtyState readState(HWND window)
{
    TtyState copy = {};
    HWND shared = ttyGetSharedTTYhWnd();
    if (window && window == shared) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX);
        EXPECT_NE(mapping, nullptr);
        if (mapping) {
            void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof copy);
            if (view) {
                std::memcpy(&copy, view, sizeof copy);
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
        return copy;
    }
    LockedRecord record(window);
    EXPECT_TRUE(static_cast<bool>(record)) << "window has no state record";
    if (record)
        std::memcpy(&copy, &*record, sizeof copy);
    return copy;
}

std::string screenRow(HWND window, int row)
{
    TtyState s = readState(window);
    return std::string(s.screen + row * ZOTTA_COLUMNS, ZOTTA_COLUMNS);
}

std::string screenText(HWND window)
{
    TtyState s = readState(window);
    return std::string(s.screen, sizeof s.screen);
}

void clearScreen(HWND window)
{
    LockedRecord record(window);
    ASSERT_TRUE(static_cast<bool>(record));
    std::memset(record->screen, ' ', sizeof record->screen);
    record->column = 0;
    record->row = 0;
}

void setLocalEcho(HWND window, bool on)
{
    LockedRecord record(window);
    ASSERT_TRUE(static_cast<bool>(record));
    record->localEcho = on ? 1 : 0;
}

void showText(HWND window, const std::string &text)
{
    ASSERT_EQ(1, ttyWriteCommBlock(window, text.data(), static_cast<int>(text.size())));
}

std::string numberedLines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\r";
    return text;
}

std::string connectBox(HWND window, DWORD waitMs)
{
    std::string text;
    WindowWatcher watcher("#32770", nullptr, [&text](HWND found) {
        text = readBox(found).text;
        PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    postWakeup();
    SendMessageA(window, WM_COMMAND, CMD_CONNECT, 0);
    watcher.wait(waitMs);
    return text;
}

int openPort(HWND window, int port)
{
    ttySetPort(window, port);
    postWakeup();
    int rc = ttyOpenConnection(window, 0);
    pumpFor(10);
    return rc;
}

SerialPeer::SerialPeer(int comNumber) : handle_(openLine(comNumber, false, 9600))
{
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot open COM" << comNumber;
    // What an earlier test's peer sent towards the near end and nobody read
    // is not this test's: the library's open does not empty the queue, and
    // it would reach the screen. The near end's settings stay as they are.
    int nearNumber = comNumber >= 11 && comNumber <= 14 ? comNumber - 10 : 0;
    for (int port : kNamedLinePorts) {
        if (comNumber == port + kNamedLineFarOffset)
            nearNumber = port;
    }
    if (comNumber == 15 || nearNumber) {
        HANDLE nearEnd = comNumber == 15
                             ? CreateFileA("\\\\.\\TELNET", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr)
                             : openComPort(nearNumber);
        if (nearEnd != INVALID_HANDLE_VALUE) {
            PurgeComm(nearEnd, PURGE_RXCLEAR);
            CloseHandle(nearEnd);
        }
    }
}

SerialPeer::~SerialPeer()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool SerialPeer::write(const std::string &bytes)
{
    return writeAll(handle_, bytes.data(), bytes.size());
}

std::string SerialPeer::read(size_t n, DWORD timeoutMs)
{
    return readUpTo(handle_, n, timeoutMs);
}

std::string SerialPeer::readFor(DWORD ms)
{
    return zt::readFor(handle_, ms);
}

namespace {

// The client area's pixels as 32-bit values, row after row.
std::vector<DWORD> pixelsOf(HDC source, int width, int height)
{
    // Made from the screen's DC: a memory DC's own bitmap may be one bit deep.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ kept = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(dc, kept);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

} // namespace

std::string cellsDifferFromPixels(HWND window, COLORREF textColor)
{
    TtyState s = readState(window);
    RECT client;
    GetClientRect(window, &client);
    int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0 || s.charWidth <= 0 || s.lineHeight <= 0)
        return "the window has no client area or no cell size";

    HDC windowDc = GetDC(window);
    HideCaret(window);
    std::vector<DWORD> shown = pixelsOf(windowDc, width, height);
    ShowCaret(window);

    // The same rows drawn where nothing else can touch them.
    HDC dc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ keptBitmap = SelectObject(dc, bitmap);
    HGDIOBJ keptFont = SelectObject(dc, s.font);
    SetTextColor(dc, textColor == CLR_INVALID ? s.textColor : textColor);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    for (int row = 0; row < ZOTTA_ROWS; ++row) {
        int x = -s.scrollX, y = row * s.lineHeight - s.scrollY;
        RECT cells = {x, y, x + ZOTTA_COLUMNS * s.charWidth, y + s.lineHeight};
        ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cells, s.screen + row * ZOTTA_COLUMNS,
                    ZOTTA_COLUMNS, nullptr);
    }
    SelectObject(dc, keptFont);
    std::vector<DWORD> drawn = pixelsOf(dc, width, height);
    SelectObject(dc, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, windowDc);

    int gridRight = std::min(width, ZOTTA_COLUMNS * s.charWidth - s.scrollX);
    int gridBottom = std::min(height, ZOTTA_ROWS * s.lineHeight - s.scrollY);
    for (int y = std::max(0, -s.scrollY); y < gridBottom; ++y) {
        for (int x = std::max(0, -s.scrollX); x < gridRight; ++x) {
            size_t at = static_cast<size_t>(y) * width + x;
            if (shown[at] == drawn[at])
                continue;
            int row = (y + s.scrollY) / s.lineHeight, column = (x + s.scrollX) / s.charWidth;
            char text[160];
            std::snprintf(text, sizeof text,
                          "cell %d of row %d (pixel %d, %d) differs from '%c'; the row holds \"%.40s\"",
                          column, row, x, y, s.screen[row * ZOTTA_COLUMNS + column],
                          s.screen + row * ZOTTA_COLUMNS);
            return text;
        }
    }
    return "";
}

namespace {

bool highContrastOn = false;
decltype(SystemParametersInfoA) *realQuery = nullptr;

BOOL WINAPI reportedQuery(UINT action, UINT size, PVOID data, UINT update)
{
    if (action != SPI_GETHIGHCONTRAST)
        return realQuery(action, size, data, update);
    auto *contrast = static_cast<HIGHCONTRASTA *>(data);
    if (!contrast || contrast->cbSize != sizeof(HIGHCONTRASTA))
        return FALSE;
    contrast->dwFlags = HCF_AVAILABLE | (highContrastOn ? HCF_HIGHCONTRASTON : 0);
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
}

} // namespace

ReportedHighContrast::ReportedHighContrast(bool on)
    : real_(patchImport(GetModuleHandleA("ZOTTA.dll"), "user32.dll", "SystemParametersInfoA",
                        reinterpret_cast<void *>(reportedQuery)))
{
    realQuery = reinterpret_cast<decltype(SystemParametersInfoA) *>(real_);
    highContrastOn = on;
}

ReportedHighContrast::~ReportedHighContrast()
{
    if (real_)
        patchImport(GetModuleHandleA("ZOTTA.dll"), "user32.dll", "SystemParametersInfoA", real_);
}

void ReportedHighContrast::set(bool on)
{
    highContrastOn = on;
}

void receive(HWND window, SerialPeer &peer, const std::string &bytes)
{
    ASSERT_TRUE(peer.write(bytes));
    ASSERT_TRUE(pumpUntil([&] { return ttyComStatInQue(window) >= bytes.size(); }, 3000));
    postWakeup();
    SendMessageA(window, WM_COMMNOTIFY, 0, 0);
    EXPECT_EQ(0u, ttyComStatInQue(window));
}

} // namespace zt
