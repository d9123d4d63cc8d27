// Helpers shared by the test programs: TTY windows, message pumping,
// message boxes and dialogs found from a second thread, the state record,
// and the far end of a virtual serial line.
#pragma once

#include "zotta.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zt {

// ---- Windows ----

// A top-level TTY window made by ttyCreateTTYWindow (visible, 400 x 400 at
// 10, 10 unless told otherwise).
HWND createTtyWindow(int width = 400, int height = 400, HWND owner = nullptr);

// An MDI frame with its client window; a child of ZOTTAMDIWndClass is made
// in it by createMdiChild. The frame is destroyed with destroyMdiFrame.
struct MdiFrame {
    HWND frame = nullptr;
    HWND client = nullptr;
};
MdiFrame createMdiFrame();
HWND createMdiChild(const MdiFrame &frame, int width = 300, int height = 300);
void destroyMdiFrame(MdiFrame &frame);

// Dispatches this thread's messages until cond() holds or timeoutMs pass;
// true when cond() held.
bool pumpUntil(const std::function<bool()> &cond, DWORD timeoutMs);
// Dispatches this thread's messages for ms milliseconds.
void pumpFor(DWORD ms);
// Puts a message into this thread's queue, so that a drain that runs until
// a message waits (the open of a serial port, WM_COMMNOTIFY) comes back.
void postWakeup();

// ---- The state record ----

// A copy of the window's TtyState as this process sees it (the private
// record through the window's extra word, or the shared record for the
// published shared window). Fails the test when there is none.
TtyState readState(HWND window);
// True when the window has a private record in its extra word.
bool hasPrivateRecord(HWND window);
// The 40 characters of one screen row, and the whole screen row by row.
std::string screenRow(HWND window, int row);
std::string screenText(HWND window);

// ---- Windows of this process found from a second thread ----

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
    // Pumps this thread's messages until the action has run; true if it did.
    bool wait(DWORD timeoutMs = 5000);
    bool fired() const { return fired_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Catches message boxes of this process: reads caption and text, dismisses
// each with OK (or the box's only button). Keeps the last one seen.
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
    HWND owner() const { return owner_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    mutable std::atomic<bool> busy_{false};
    std::string text_, caption_;
    HWND owner_ = nullptr;
    std::thread thread_;
};

// The text of a window or dialog control.
std::string windowText(HWND window);

// ---- Virtual serial lines ----

// COM number of the far end of a line: COM1..COM4 -> COM11..COM14, the
// TELNET device (any port of 5 and above) -> COM15.
int farEndOf(int port);

// The far end of a virtual serial line, opened by the test to play the peer.
class SerialPeer {
public:
    explicit SerialPeer(int comNumber);
    ~SerialPeer();
    SerialPeer(const SerialPeer &) = delete;
    SerialPeer &operator=(const SerialPeer &) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    // Writes all bytes; true when all went out.
    bool write(const std::string &bytes);
    // Reads until n bytes came or timeoutMs passed; returns what came.
    std::string read(size_t n, DWORD timeoutMs = 2000);
    // Reads whatever arrives within ms milliseconds.
    std::string readFor(DWORD ms);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens a COM port the way the library does (no sharing, overlapped).
// Wine does not enforce the exclusive open on these lines, so holding a
// port does not make a second open fail. INVALID_HANDLE_VALUE on failure.
HANDLE openComPort(int comNumber);

// The directory of the harness (ZOTTA_HARNESS), for fault injection.
std::string harnessDir();

} // namespace zt
