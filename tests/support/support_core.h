// The part of the test support that needs neither GoogleTest nor the DLL's
// exports, so that the unit tests (linked with the library's objects), the
// tests under Wine and the benchmarks can all use it: message pumping,
// windows and message boxes of this process found from a second thread, a
// window's state record read through its extra word, the ends of a virtual
// serial line, calls of a module spliced in its import table, and the
// address space below 4 GB held back in 64-bit programs.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The record of include/zotta.h. It is not included here: a program linked
// with the library's objects includes it through the library's internal
// header, which declares the exports for that use.
struct TtyState;

namespace zt {

// ---- Messages ----

// Dispatches every message now in this thread's queue.
void pumpPending();
// Dispatches this thread's messages until cond() holds or timeoutMs pass
// (INFINITE: until cond() holds); true when cond() held.
bool pumpUntil(const std::function<bool()> &cond, DWORD timeoutMs);
// Dispatches this thread's messages for ms milliseconds.
void pumpFor(DWORD ms);
// Puts a message into this thread's queue, so that a drain that runs until
// a message waits (the open of a serial port, WM_COMMNOTIFY) comes back.
void postWakeup();

// ---- Windows of this process found from a second thread ----

// The text of a window or dialog control.
std::string windowText(HWND window);

// The first visible top-level window of this process whose class is
// className and whose caption is caption (nullptr: any) and that is not in
// skip (nullptr: none).
HWND findTopLevel(const char *className, const char *caption,
                  const std::vector<HWND> *skip = nullptr);

// What a message box shows: its first non-empty text and the icon it
// carries (nullptr: none).
struct BoxContent {
    std::string text;
    HICON icon = nullptr;
};
BoxContent readBox(HWND box);

// Watches, on a second thread, for a top-level window of this process whose
// class is className (nullptr: any) and whose caption is caption (nullptr:
// any) and that was not there when the watcher started; runs action on it
// once, on the watcher's thread.
class WindowWatcher {
public:
    WindowWatcher(const char *className, const char *caption, std::function<void(HWND)> action);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher &) = delete;
    WindowWatcher &operator=(const WindowWatcher &) = delete;
    // Pumps this thread's messages until the action has run to its end;
    // true if it did.
    bool wait(DWORD timeoutMs = 5000);
    // True from the moment the window was found, before the action can
    // dismiss it: a modal call that the action ends sees it set.
    bool fired() const { return fired_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Catches message boxes of this process: reads caption and text, dismisses
// each with OK (or the box's only button). Keeps the last one seen; a box
// is counted before its dismissal is posted.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher &) = delete;
    MessageBoxCatcher &operator=(const MessageBoxCatcher &) = delete;
    // Pumps this thread's messages until count() reaches n.
    bool waitFor(int n = 1, DWORD timeoutMs = 5000);
    int count() const { return count_; }
    std::string text() const;
    std::string caption() const;
    HWND owner() const;

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::string text_, caption_;
    HWND owner_ = nullptr;
    std::thread thread_;
};

// ---- The state record ----

// The block of the window's private record (its extra word), or nullptr.
HGLOBAL recordBlock(HWND window);
// True when the window has a private record in its extra word.
bool hasPrivateRecord(HWND window);

// The window's private record, locked while this lives; false when the
// window has none.
class LockedRecord {
public:
    explicit LockedRecord(HWND window);
    ~LockedRecord();
    LockedRecord(const LockedRecord &) = delete;
    LockedRecord &operator=(const LockedRecord &) = delete;
    explicit operator bool() const { return state_ != nullptr; }
    TtyState *operator->() const { return state_; }
    TtyState &operator*() const { return *state_; }

private:
    HGLOBAL block_;
    TtyState *state_;
};

// ---- Virtual serial lines ----

// COM number of the far end of a line: COM1..COM4 -> COM11..COM14, the
// TELNET device (any port of 5 and above) -> COM15.
int farEndOf(int port);
// The lines that only a device name reaches (COM7, COM10, COM17, COM200)
// have their far ends twenty numbers up.
constexpr int kNamedLinePorts[] = {7, 10, 17, 200};
constexpr int kNamedLineFarOffset = 20;

// Opens a COM port the way the library does (no sharing, overlapped), with
// the device's settings as they are. Wine does not enforce the exclusive
// open on these lines, so holding a port does not make a second open fail.
// INVALID_HANDLE_VALUE on failure.
HANDLE openComPort(int comNumber);

// Opens COMn to play the peer of a line: 8 data bits, no parity, one stop
// bit, no flow control at baudRate; reads return at once with what has
// arrived; both queues emptied. overlapped: as the library opens its side;
// otherwise a plain blocking handle. INVALID_HANDLE_VALUE on failure.
HANDLE openLine(int comNumber, bool overlapped, DWORD baudRate);

// Writes all of data on a blocking line handle, chunk bytes at a time;
// true when all went out.
bool writeAll(HANDLE line, const char *data, size_t length, size_t chunk = 4096);
// Reads from a blocking line handle until n bytes came or timeoutMs passed;
// returns what came.
std::string readUpTo(HANDLE line, size_t n, DWORD timeoutMs);
// Reads whatever arrives on a blocking line handle within ms milliseconds.
std::string readFor(HANDLE line, DWORD ms);

// ---- Calls spliced into a module's import table ----

// Replaces the address through which module calls function of dll (its
// import table entry) with replacement; returns the former address, or
// null when module does not import it. The replacement, declared WINAPI
// with the function's exact signature, usually records the call and
// forwards to the former address.
void *patchImport(HMODULE module, const char *dll, const char *function, void *replacement);

// One import table entry replaced while this lives, the former address put
// back when it goes. real() is the former address (null: the module does
// not import the function, nothing replaced).
template <typename Function> class ImportPatch {
public:
    ImportPatch(HMODULE module, const char *dll, const char *function, Function *replacement)
        : module_(module), dll_(dll), function_(function),
          real_(reinterpret_cast<Function *>(
              patchImport(module, dll, function, reinterpret_cast<void *>(replacement))))
    {
    }
    ~ImportPatch()
    {
        if (real_)
            patchImport(module_, dll_, function_, reinterpret_cast<void *>(real_));
    }
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;
    Function *real() const { return real_; }

private:
    HMODULE module_;
    const char *dll_;
    const char *function_;
    Function *real_;
};

// ---- Keys and the clipboard ----

// Keys held down as this thread sees them (GetKeyState) while this lives,
// for key messages sent to a window of the thread.
class HeldKeys {
public:
    explicit HeldKeys(const std::vector<int> &keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;

private:
    BYTE saved_[256];
};

// Puts text on the clipboard as CF_TEXT (the system gives it as Unicode
// too); false when the clipboard cannot be had.
bool setClipboardText(const std::string &text);
// The clipboard's CF_TEXT and CF_UNICODETEXT; "<none>" when it holds no
// text.
std::string clipboardText();
std::wstring clipboardWide();

// ---- Processes ----

// Starts command (a program and its arguments) with this process's standard
// handles, so that its output joins the test's; false when it does not start.
// The caller closes both handles in *process.
bool startProcess(const std::string &command, PROCESS_INFORMATION *process);

// A path as this process names it: a Unix path (as CTest and the build
// give them) on Wine's drive Z:, with backslashes.
std::string windowsPath(std::string path);

// ---- Address space ----

// In a 64-bit program, reserves all address space below 4 GB that is still
// free, so that what is allocated afterwards (new heaps, large blocks,
// thread stacks) lies above 4 GB and a pointer cut to 32 bits shows; the
// mains of the test programs call it first. Returns the bytes reserved (0
// in a 32-bit program). Wine keeps the process heap and the handle table of
// GlobalAlloc below 4 GB whatever is reserved.
size_t reserveLowAddressSpace();

// ---- The harness ----

// The directory of the harness (ZOTTA_HARNESS), for fault injection.
std::string harnessDir();

// Starts "tools/harness VERB DIR LINE" on this run's harness as a Unix
// command (kill-line, start-line; line as the harness names it: com1 ..
// com4, telnet, com7 ...). Wine's start.exe launches it and comes back at
// once, so the command leaves a marker file behind when it has run; the
// marker's path is returned ("" when nothing was started).
std::string startHarnessCommand(const char *verb, const char *line);
// Waits up to timeoutMs for a command started by startHarnessCommand to
// have run, and removes its marker; true when it had.
bool harnessCommandDone(const std::string &marker, DWORD timeoutMs = 15000);
// True while the relay behind line runs (the harness keeps its pid file).
bool relayRunning(const char *line);

// Runs command (a shell command line of the machine Wine runs on) and
// returns what it wrote to its output, once it ended within timeoutMs;
// empty when it did not.
std::string unixOutput(const std::string &command, DWORD timeoutMs = 15000);
// The text of a file of the machine Wine runs on; empty when unreadable.
std::string unixFileText(const std::string &path);
// The TCP port of 127.0.0.1 on which the harness's device server takes
// one kind of connection ("raw", "telnet", "rfc2217", "missing"; see
// tools/harness); 0 when the harness lists none.
int deviceServerPort(const char *accepter);
// The far ends of the device server's lines, where a test plays the device.
constexpr int kDeviceServerRawCom = 51;
constexpr int kDeviceServerTelnetCom = 52;
constexpr int kDeviceServerRfc2217Com = 53;

// The relay behind one of the harness's lines, stopped while this lives and
// started again when it goes: a test that fails or stops half-way still
// leaves the line up for the tests after it. wait: returns once the relay
// is gone; otherwise it is stopped in the background while the test goes on
// (a restart waits for that stop first, so it cannot end the new relay).
class StoppedRelay {
public:
    explicit StoppedRelay(const char *line, bool wait = true);
    ~StoppedRelay();
    StoppedRelay(const StoppedRelay &) = delete;
    StoppedRelay &operator=(const StoppedRelay &) = delete;
    // The stop ran (with wait), or was started.
    bool ok() const { return ok_; }
    // Starts the relay again now; true when it is up. Later calls, and the
    // destructor, do nothing more.
    bool restore();

private:
    std::string line_;
    std::string stopMarker_;
    bool ok_ = false;
    bool restored_ = false;
};

} // namespace zt
