#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <mutex>
#include <vector>

namespace zt {

namespace {

std::mutex boxMutex;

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

struct FindContext {
    const char *className;
    const char *caption;
    const std::vector<HWND> *before;
    HWND found;
};

BOOL CALLBACK findWindowProc(HWND window, LPARAM param)
{
    auto *ctx = reinterpret_cast<FindContext *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window))
        return TRUE;
    if (ctx->className) {
        char cls[64] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (std::strcmp(cls, ctx->className) != 0)
            return TRUE;
    }
    if (ctx->caption && windowText(window) != ctx->caption)
        return TRUE;
    if (ctx->before) {
        for (HWND w : *ctx->before)
            if (w == window)
                return TRUE;
    }
    ctx->found = window;
    return FALSE;
}

BOOL CALLBACK collectProc(HWND window, LPARAM param)
{
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(window);
    return TRUE;
}

HWND findTopLevel(const char *className, const char *caption, const std::vector<HWND> *before)
{
    FindContext ctx{className, caption, before, nullptr};
    EnumWindows(findWindowProc, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

BOOL CALLBACK staticTextProc(HWND child, LPARAM param)
{
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        std::string t = windowText(child);
        if (!t.empty()) {
            *reinterpret_cast<std::string *>(param) = t;
            return FALSE;
        }
    }
    return TRUE;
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

bool pumpUntil(const std::function<bool()> &cond, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (cond())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return cond();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms)
{
    pumpUntil([] { return false; }, ms);
}

void postWakeup()
{
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

bool hasPrivateRecord(HWND window)
{
    return GetWindowLongA(window, 0) != 0;
}

TtyState readState(HWND window)
{
    TtyState copy = {};
    HWND shared = ttyGetSharedTTYhWnd();
    if (window && window == shared) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "ttydllmemsharedinfo");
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
    HGLOBAL block = reinterpret_cast<HGLOBAL>(GetWindowLongA(window, 0));
    EXPECT_NE(block, nullptr) << "window has no state record";
    if (!block)
        return copy;
    void *p = GlobalLock(block);
    EXPECT_NE(p, nullptr);
    if (p) {
        std::memcpy(&copy, p, sizeof copy);
        GlobalUnlock(block);
    }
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

std::string windowText(HWND window)
{
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

WindowWatcher::WindowWatcher(const char *className, const char *caption,
                             std::function<void(HWND)> action)
{
    auto before = std::make_shared<std::vector<HWND>>();
    EnumWindows(collectProc, reinterpret_cast<LPARAM>(before.get()));
    std::string cls = className ? className : "";
    std::string cap = caption ? caption : "";
    bool anyClass = !className, anyCaption = !caption;
    thread_ = std::thread([this, before, cls, cap, anyClass, anyCaption, action] {
        while (!stop_) {
            HWND w = findTopLevel(anyClass ? nullptr : cls.c_str(),
                                  anyCaption ? nullptr : cap.c_str(), before.get());
            if (w) {
                action(w);
                fired_ = true;
                return;
            }
            Sleep(10);
        }
    });
}

WindowWatcher::~WindowWatcher()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool WindowWatcher::wait(DWORD timeoutMs)
{
    return pumpUntil([this] { return fired_.load(); }, timeoutMs);
}

MessageBoxCatcher::MessageBoxCatcher()
{
    auto before = std::make_shared<std::vector<HWND>>();
    EnumWindows(collectProc, reinterpret_cast<LPARAM>(before.get()));
    thread_ = std::thread([this, before] {
        while (!stop_) {
            HWND box = findTopLevel("#32770", nullptr, before.get());
            if (box) {
                std::string text;
                EnumChildWindows(box, staticTextProc, reinterpret_cast<LPARAM>(&text));
                {
                    std::lock_guard<std::mutex> lock(boxMutex);
                    text_ = text;
                    caption_ = windowText(box);
                    owner_ = GetWindow(box, GW_OWNER);
                }
                before->push_back(box);
                // OK, or the only button the box has.
                HWND button = GetDlgItem(box, IDOK);
                if (!button)
                    button = GetDlgItem(box, IDCANCEL);
                if (button)
                    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                else
                    PostMessageA(box, WM_CLOSE, 0, 0);
                ++count_;
            }
            Sleep(10);
        }
    });
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool MessageBoxCatcher::waitFor(int n, DWORD timeoutMs)
{
    return pumpUntil([this, n] { return count_.load() >= n; }, timeoutMs);
}

std::string MessageBoxCatcher::text() const
{
    std::lock_guard<std::mutex> lock(boxMutex);
    return text_;
}

std::string MessageBoxCatcher::caption() const
{
    std::lock_guard<std::mutex> lock(boxMutex);
    return caption_;
}

int farEndOf(int port)
{
    if (port >= 1 && port <= 4)
        return 10 + port;
    return 15;
}

static std::string comName(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", n);
    return name;
}

SerialPeer::SerialPeer(int comNumber)
{
    handle_ = CreateFileA(comName(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot open COM" << comNumber;
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle_, &dcb);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    SetCommState(handle_, &dcb);
    COMMTIMEOUTS t = {MAXDWORD, 0, 0, 0, 5000};
    SetCommTimeouts(handle_, &t);
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

SerialPeer::~SerialPeer()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool SerialPeer::write(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr))
            return false;
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

std::string SerialPeer::read(size_t n, DWORD timeoutMs)
{
    std::string out;
    DWORD start = GetTickCount();
    while (out.size() < n) {
        char buffer[4096];
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min(n - out.size(), sizeof buffer));
        if (ReadFile(handle_, buffer, want, &got, nullptr) && got > 0) {
            out.append(buffer, got);
            continue;
        }
        if (GetTickCount() - start >= timeoutMs)
            break;
        Sleep(2);
    }
    return out;
}

std::string SerialPeer::readFor(DWORD ms)
{
    std::string out;
    DWORD start = GetTickCount();
    do {
        char buffer[4096];
        DWORD got = 0;
        if (ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0)
            out.append(buffer, got);
        else
            Sleep(2);
    } while (GetTickCount() - start < ms);
    return out;
}

HANDLE openComPort(int comNumber)
{
    return CreateFileA(comName(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

std::string harnessDir()
{
    const char *d = std::getenv("ZOTTA_HARNESS");
    return d ? d : "";
}

} // namespace zt
