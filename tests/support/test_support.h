// The GoogleTest layer of the test support, over the core in
// support_core.h: TTY windows and MDI frames made through the exports, the
// state record as this process sees it, and the far end of a virtual
// serial line, each failing the test when it cannot be had.
#pragma once

#include "support_core.h"

#include "zotta.h"

#include <string>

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

// A top-level TTY window, or an MDI child in a frame of its own, for checks
// that must hold on both kinds; destroyed with its frame, whatever a failed
// check left it doing.
struct KindWindow {
    MdiFrame frame;
    HWND window = nullptr;
    explicit KindWindow(bool mdi)
    {
        if (mdi) {
            frame = createMdiFrame();
            window = createMdiChild(frame);
        } else {
            window = createTtyWindow();
        }
    }
    ~KindWindow()
    {
        if (frame.frame)
            destroyMdiFrame(frame);
        else if (window)
            DestroyWindow(window);
    }
    KindWindow(const KindWindow &) = delete;
    KindWindow &operator=(const KindWindow &) = delete;
};

// ---- The state record ----

// A copy of the window's TtyState as this process sees it (the private
// record through the window's extra word, or the shared record for the
// published shared window). Fails the test when there is none.
TtyState readState(HWND window);
// The 40 characters of one screen row, and the whole screen row by row.
std::string screenRow(HWND window, int row);
std::string screenText(HWND window);
// Blanks the window's screen and puts the cursor home, so that the next
// text written shows from row 0.
void clearScreen(HWND window);

// Text onto the window's screen without a line: with localEcho on,
// ttyWriteCommBlock shows what it is handed on the screen path the
// drain's writes take. setLocalEcho fails the test without a record.
void setLocalEcho(HWND window, bool on);
void showText(HWND window, const std::string &text);
// "line <first>\r" ... "line <last>\r": numbered rows, one line each.
std::string numberedLines(int first, int last);

// ---- Pixels ----

// "" when the window's client area shows exactly its record's cells, each
// row drawn as the library draws it (the record's font, textColor on the
// window colour, opaque, clipped to the row) at the grid's place for the
// view's offsets; otherwise where the first cell that differs is and what
// it should hold. The caret is hidden while the pixels are read.
std::string cellsDifferFromPixels(HWND window, COLORREF textColor = CLR_INVALID);

// ---- Colours ----

// The system's window and window-text colours set dark (black and white)
// for the prefix while this lives, and put back after.
struct DarkSystemColours {
    const int elements[2] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
    COLORREF saved[2] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
    DarkSystemColours()
    {
        const COLORREF dark[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
        SetSysColors(2, elements, dark);
    }
    ~DarkSystemColours() { SetSysColors(2, elements, saved); }
    DarkSystemColours(const DarkSystemColours &) = delete;
    DarkSystemColours &operator=(const DarkSystemColours &) = delete;
};

// ZOTTA.dll's SystemParametersInfoA, patched while this lives, answers
// SPI_GETHIGHCONTRAST with high contrast on or off as set (Wine always
// answers off); every other query goes to the real call.
class ReportedHighContrast {
public:
    explicit ReportedHighContrast(bool on);
    ~ReportedHighContrast();
    ReportedHighContrast(const ReportedHighContrast &) = delete;
    ReportedHighContrast &operator=(const ReportedHighContrast &) = delete;
    void set(bool on);
    // False when the DLL does not import the call (nothing patched).
    bool patched() const { return real_ != nullptr; }

private:
    void *real_;
};

// Runs the window's Connect command and returns the text of the message
// box it shows (pressing OK on it), "" when none came within waitMs.
std::string connectBox(HWND window, DWORD waitMs = 2000);

// ---- Virtual serial lines ----

// Sets the window's port and opens it with ttyOpenConnection; returns what
// that returned. A message is posted first, so the drain that follows a
// successful open comes back.
int openPort(HWND window, int port);

// The far end of a virtual serial line, opened by the test to play the
// peer. Both directions start empty: the far end's queues, and the input
// queue of the near end (COM11..COM14 and COM15: COM1..COM4 and TELNET).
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

// Sends bytes from the peer and, once they are all queued, lets the window
// drain them as the host's notification would.
void receive(HWND window, SerialPeer &peer, const std::string &bytes);

} // namespace zt
