#include "support_core.h"

#include "zotta.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace zt {

namespace {

std::mutex boxMutex;

struct FindContext {
    const char *className;
    const char *caption;
    const std::vector<HWND> *skip;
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
    if (ctx->skip && std::find(ctx->skip->begin(), ctx->skip->end(), window) != ctx->skip->end())
        return TRUE;
    ctx->found = window;
    return FALSE;
}

BOOL CALLBACK collectProc(HWND window, LPARAM param)
{
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(window);
    return TRUE;
}

std::shared_ptr<std::vector<HWND>> topLevelWindowsNow()
{
    auto windows = std::make_shared<std::vector<HWND>>();
    EnumWindows(collectProc, reinterpret_cast<LPARAM>(windows.get()));
    return windows;
}

BOOL CALLBACK boxChildProc(HWND child, LPARAM param)
{
    auto *content = reinterpret_cast<BoxContent *>(param);
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0)
        return TRUE;
    if ((GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        content->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    else if (content->text.empty())
        content->text = windowText(child);
    return TRUE;
}

std::string comName(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", n);
    return name;
}

} // namespace

void pumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool pumpUntil(const std::function<bool()> &cond, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        pumpPending();
        if (cond())
            return true;
        if (timeoutMs != INFINITE && GetTickCount() - start >= timeoutMs)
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

std::string windowText(HWND window)
{
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

HWND findTopLevel(const char *className, const char *caption, const std::vector<HWND> *skip)
{
    FindContext ctx{className, caption, skip, nullptr};
    EnumWindows(findWindowProc, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

BoxContent readBox(HWND box)
{
    BoxContent content;
    EnumChildWindows(box, boxChildProc, reinterpret_cast<LPARAM>(&content));
    return content;
}

WindowWatcher::WindowWatcher(const char *className, const char *caption,
                             std::function<void(HWND)> action)
{
    auto before = topLevelWindowsNow();
    std::string cls = className ? className : "";
    std::string cap = caption ? caption : "";
    bool anyClass = !className, anyCaption = !caption;
    thread_ = std::thread([this, before, cls, cap, anyClass, anyCaption, action] {
        while (!stop_) {
            HWND w = findTopLevel(anyClass ? nullptr : cls.c_str(),
                                  anyCaption ? nullptr : cap.c_str(), before.get());
            if (w) {
                fired_ = true;
                action(w);
                done_ = true;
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
    return pumpUntil([this] { return done_.load(); }, timeoutMs);
}

MessageBoxCatcher::MessageBoxCatcher()
{
    auto before = topLevelWindowsNow();
    thread_ = std::thread([this, before] {
        while (!stop_) {
            HWND box = findTopLevel("#32770", nullptr, before.get());
            if (box) {
                BoxContent content = readBox(box);
                {
                    std::lock_guard<std::mutex> lock(boxMutex);
                    text_ = content.text;
                    caption_ = windowText(box);
                    owner_ = GetWindow(box, GW_OWNER);
                }
                before->push_back(box);
                ++count_;
                // OK, or the only button the box has.
                HWND button = GetDlgItem(box, IDOK);
                if (!button)
                    button = GetDlgItem(box, IDCANCEL);
                if (button)
                    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                else
                    PostMessageA(box, WM_CLOSE, 0, 0);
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

HWND MessageBoxCatcher::owner() const
{
    std::lock_guard<std::mutex> lock(boxMutex);
    return owner_;
}

HGLOBAL recordBlock(HWND window)
{
    return reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0));
}

bool hasPrivateRecord(HWND window)
{
    return recordBlock(window) != nullptr;
}

LockedRecord::LockedRecord(HWND window)
    : block_(recordBlock(window)),
      state_(block_ ? static_cast<TtyState *>(GlobalLock(block_)) : nullptr)
{
}

LockedRecord::~LockedRecord()
{
    if (state_)
        GlobalUnlock(block_);
}

int farEndOf(int port)
{
    if (port >= 1 && port <= 4)
        return 10 + port;
    return 15;
}

HANDLE openComPort(int comNumber)
{
    return CreateFileA(comName(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

HANDLE openLine(int comNumber, bool overlapped, DWORD baudRate)
{
    HANDLE handle = CreateFileA(comName(comNumber).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle, &dcb);
    dcb.BaudRate = baudRate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    SetCommState(handle, &dcb);
    SetupComm(handle, 4096, 4096);
    // Reads return at once with what has arrived, as on the library's side.
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 5000};
    SetCommTimeouts(handle, &timeouts);
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    return handle;
}

bool writeAll(HANDLE line, const char *data, size_t length, size_t chunk)
{
    size_t sent = 0;
    while (sent < length) {
        DWORD want = static_cast<DWORD>(std::min(length - sent, chunk));
        DWORD done = 0;
        if (!WriteFile(line, data + sent, want, &done, nullptr) || done == 0)
            return false;
        sent += done;
    }
    return true;
}

std::string readUpTo(HANDLE line, size_t n, DWORD timeoutMs)
{
    std::string out;
    DWORD start = GetTickCount();
    while (out.size() < n) {
        char buffer[4096];
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min(n - out.size(), sizeof buffer));
        if (ReadFile(line, buffer, want, &got, nullptr) && got > 0) {
            out.append(buffer, got);
            continue;
        }
        if (GetTickCount() - start >= timeoutMs)
            break;
        Sleep(2);
    }
    return out;
}

std::string readFor(HANDLE line, DWORD ms)
{
    std::string out;
    DWORD start = GetTickCount();
    do {
        char buffer[4096];
        DWORD got = 0;
        if (ReadFile(line, buffer, sizeof buffer, &got, nullptr) && got > 0)
            out.append(buffer, got);
        else
            Sleep(2);
    } while (GetTickCount() - start < ms);
    return out;
}

void *patchImport(HMODULE module, const char *dll, const char *function, void *replacement)
{
    auto *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
    for (auto *desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
         desc->Name; ++desc) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + desc->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(
            base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), function) != 0)
                continue;
            void *former = reinterpret_cast<void *>(slots->u1.Function);
            DWORD protection;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection,
                           &protection);
            return former;
        }
    }
    return nullptr;
}

std::string harnessDir()
{
    const char *d = std::getenv("ZOTTA_HARNESS");
    return d ? d : "";
}

namespace {

// The repository's tools/harness, found from this source file's place
// (tests/support/).
std::string harnessScript()
{
    std::string path = __FILE__;
    for (int up = 0; up < 3; ++up)
        path = path.substr(0, path.find_last_of("/\\"));
    return path + "/tools/harness";
}

bool unixFileExists(const std::string &path)
{
    return GetFileAttributesA(("Z:" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

namespace {

// Starts script in the shell of the machine Wine runs on, detached; false
// when it does not start.
bool startUnixShell(const std::string &script)
{
    std::string command = "start.exe /unix /bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> text(command.begin(), command.end());
    text.push_back(0);
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace

std::string startHarnessCommand(const char *verb, const char *line)
{
    static std::atomic<int> serial{0};
    std::string dir = harnessDir();
    if (dir.empty())
        return "";
    std::string marker =
        dir + "/fault-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    std::string script =
        "'" + harnessScript() + "' " + verb + " '" + dir + "' " + line + "; touch '" + marker + "'";
    return startUnixShell(script) ? marker : "";
}

bool harnessCommandDone(const std::string &marker, DWORD timeoutMs)
{
    if (marker.empty())
        return false;
    DWORD start = GetTickCount();
    while (!unixFileExists(marker)) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
    DeleteFileA(("Z:" + marker).c_str());
    return true;
}

std::string unixFileText(const std::string &path)
{
    HANDLE file = CreateFileA(("Z:" + path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string text;
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(file, chunk, sizeof chunk, &count, nullptr) && count > 0)
        text.append(chunk, count);
    CloseHandle(file);
    return text;
}

std::string unixOutput(const std::string &command, DWORD timeoutMs)
{
    static std::atomic<int> serial{0};
    std::string dir = harnessDir();
    if (dir.empty())
        return "";
    std::string stem =
        dir + "/unix-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    std::string output = stem + ".out";
    std::string marker = stem + ".done";
    if (!startUnixShell(command + " >'" + output + "' 2>&1; touch '" + marker + "'") ||
        !harnessCommandDone(marker, timeoutMs))
        return "";
    std::string result = unixFileText(output);
    DeleteFileA(("Z:" + output).c_str());
    return result;
}

int deviceServerPort(const char *accepter)
{
    std::string ports = unixFileText(harnessDir() + "/ser2net-ports");
    std::string key = std::string(accepter) + "=";
    std::size_t at = ports.find(key);
    while (at != std::string::npos && at > 0 && ports[at - 1] != '\n')
        at = ports.find(key, at + 1);
    return at == std::string::npos ? 0 : std::atoi(ports.c_str() + at + key.size());
}

bool relayRunning(const char *line)
{
    return unixFileExists(harnessDir() + "/pids/socat-" + line + ".pid");
}

StoppedRelay::StoppedRelay(const char *line, bool wait)
    : line_(line), stopMarker_(startHarnessCommand("kill-line", line))
{
    ok_ = !stopMarker_.empty();
    if (ok_ && wait) {
        ok_ = harnessCommandDone(stopMarker_);
        stopMarker_.clear();
    }
}

StoppedRelay::~StoppedRelay()
{
    restore();
}

bool StoppedRelay::restore()
{
    if (restored_)
        return relayRunning(line_.c_str());
    restored_ = true;
    // A stop still on its way would end the relay started here.
    if (!stopMarker_.empty())
        harnessCommandDone(stopMarker_);
    return harnessCommandDone(startHarnessCommand("start-line", line_.c_str())) &&
           relayRunning(line_.c_str());
}

HeldKeys::HeldKeys(const std::vector<int> &keys)
{
    GetKeyboardState(saved_);
    BYTE state[256];
    std::memcpy(state, saved_, sizeof state);
    for (int key : keys)
        state[key] |= 0x80;
    SetKeyboardState(state);
}

HeldKeys::~HeldKeys()
{
    SetKeyboardState(saved_);
}

bool setClipboardText(const std::string &text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    void *bytes = block ? GlobalLock(block) : nullptr;
    if (bytes) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    bool set = bytes && SetClipboardData(CF_TEXT, block);
    if (!set && block)
        GlobalFree(block);
    CloseClipboard();
    return set;
}

namespace {

template <typename Char>
std::basic_string<Char> clipboardOf(UINT format, const Char *none)
{
    std::basic_string<Char> text = none;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(format)) {
        if (const auto *bytes = static_cast<const Char *>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

std::string clipboardText()
{
    return clipboardOf<char>(CF_TEXT, "<none>");
}

std::wstring clipboardWide()
{
    return clipboardOf<wchar_t>(CF_UNICODETEXT, L"<none>");
}

bool startProcess(const std::string &command, PROCESS_INFORMATION *process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    *process = PROCESS_INFORMATION{};
    std::vector<char> text(command.begin(), command.end());
    text.push_back(0);
    return CreateProcessA(nullptr, text.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, process) != 0;
}

std::string windowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

size_t reserveLowAddressSpace()
{
#ifdef _WIN64
    const ULONG_PTR limit = 0x100000000ull;
    const ULONG_PTR granularity = 0x10000;
    size_t reserved = 0;
    ULONG_PTR at = granularity;
    MEMORY_BASIC_INFORMATION region;
    while (at < limit && VirtualQuery(reinterpret_cast<void *>(at), &region, sizeof region)) {
        const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(region.BaseAddress);
        const ULONG_PTR end = base + region.RegionSize;
        if (region.State == MEM_FREE) {
            const ULONG_PTR start = (base + granularity - 1) & ~(granularity - 1);
            const ULONG_PTR stop = end < limit ? end : limit;
            if (start < stop && VirtualAlloc(reinterpret_cast<void *>(start), stop - start,
                                             MEM_RESERVE, PAGE_NOACCESS))
                reserved += stop - start;
        }
        at = end;
    }
    return reserved;
#else
    return 0;
#endif
}

} // namespace zt
