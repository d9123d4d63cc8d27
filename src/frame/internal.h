// Internal interface shared by the subsystems of ZOTTA.dll.
#pragma once

#define ZOTTA_API
#include "zotta.h"

#include <cstddef>

#include "format.h"

// ---- Module data (one copy per process) ----
extern HINSTANCE moduleInstance; // classes, string table, dialogs
extern int timerSuspended;       // 1 while the host's polling timer waits
extern int useSharedState;       // windows created now use sharedState
extern TtyState *sharedState;    // view of "ttydllmemsharedinfo"
extern HWND *sharedWindow;       // view of "ttydllmemsharedhWnd"
extern char *readLoopBuffer;     // view of "ttydllmemfilemap1" (4096)
extern char *lowLevelReadBuffer; // view of "ttydllmemfilemap2" (4096)

// ---- Module start-up (src/frame/module.cpp; DllMain calls these) ----
// Attach falls back to sharing nothing when a named object cannot be had;
// detach at process exit touches nothing.
BOOL moduleAttach(HINSTANCE instance);
BOOL moduleDetach(bool processEnding);

// The overlapped record for one read or write on the window's device: the
// record's own for a window of this process. The shared record's events
// are handles of the process that made the window, so every process does
// the shared window's I/O on a record and event of its own (made at first
// use, kept until unload; the shared record's Offset fields still count).
// Null when no event can be made.
enum class IoDirection { read, write };
OVERLAPPED *ioRecord(TtyState *state, IoDirection direction);

// ---- State record (src/frame/tty_state.cpp) ----
TtyState *lockState(HWND window, HGLOBAL *block);
void unlockState(HGLOBAL block);
int onCreate(HWND window);
int onDestroy(HWND window);
// Frees what the window's record holds (device, socket, events, font, the
// block) without a message or a box, and withdraws the window if it is
// published; for a window that outlives the library.
void retireRecord(HWND window);
// At unload: closes the device and the socket that this process opened for
// the shared record, and takes them out of the record if it still holds
// them; nothing of this process can reach them once the library is gone.
void retireSharedHoldings();

// Room for the record's host name with a NUL after it. Another process may
// write the shared record, so the field is not trusted to hold a NUL.
constexpr std::size_t kHostNameTextSize = sizeof(TtyState::hostName) + 1;
// Copies at most the field's bytes of the host name and ends them.
void copyHostName(char (&text)[kHostNameTextSize], const TtyState *state);

// Holds a window's record for one scope: lockState on entry, unlockState on
// every way out.
struct StateLock {
    HWND window;
    HGLOBAL block = nullptr;
    TtyState *state;
    explicit StateLock(HWND w) : window(w), state(lockState(w, &block)) {}
    ~StateLock() { unlockState(block); }
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;
    explicit operator bool() const { return state != nullptr; }
    // A modal dialog or box runs the window's messages, and a host may
    // destroy the window meanwhile, freeing its record. Called after one:
    // true when the window is gone, and then neither the record nor the
    // block is touched again.
    bool windowDestroyed()
    {
        if (IsWindow(window))
            return false;
        block = nullptr;
        state = nullptr;
        return true;
    }
    TtyState *operator->() const { return state; }
};

// ---- Window classes and dispatch (src/frame/tty_window.cpp) ----
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK mdiWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void onCommand(HWND window, WPARAM wParam, LPARAM lParam);
void onInitMenuPopup(HWND window, HMENU menu, int position);
// Drains the device onto the screen: 1 when drained, 0 for a window not
// connected, -1 when the window was destroyed during the drain (its record
// is gone).
int onCommNotify(HWND window, WPARAM wParam, LPARAM lParam);
const char *loadResourceText(UINT id, int slot);
// True for a window of this process whose class is one of the two TTY
// classes (compared by class atom; cheaper than ttyIsTTYWnd's name test).
bool isTtyClassWindow(HWND window);
// At unload: every TTY window of this process still open gets the system's
// default procedure (its class too) and gives back what its record holds.
void retireWindows();
// At unload: unregisters both classes (refused while retired windows live).
void unregisterTtyClasses();
// At load: unregisters classes of our names that an earlier load left
// registered and retired, when no window of them is left; a class of our
// names that still runs code (another copy's, the host's) is left alone.
void releaseLeftoverClasses(HINSTANCE instance);

// ---- Screen (src/screen) ----
int screenWrite(HWND window, const char *bytes, int length);
// screenWrite for a caller that repaints with repaintDamage (the drain, a
// read loop's echo): what the write changes is noted in the window's damage
// instead of its update region, and the caret is left to the repaint.
int screenWriteDamage(HWND window, const char *bytes, int length);
// Draws the window's damage now, straight into its DC: the pixels of the
// rows that stay move with a scroll and only the changed rows are drawn.
// A window that cannot be seen keeps its damage until a paint shows it.
// Notes the time as the window's last repaint.
void repaintDamage(HWND window);
// repaintDamage, once a display frame has passed since the window's last
// repaint; true when it ran.
bool repaintInFrame(HWND window);
// Hands the window's damage to its update region, for the next paint.
void markDamage(HWND window);
// A frame of the window starts now (a drain takes the thread).
void startRepaintFrame(HWND window);
int moveCaret(HWND window);
// Puts the caret of a connected window that made one on the top left
// corner of cell column, row (where the view shows that row).
void placeCaret(HWND window, const TtyState *state, int column, int row);
// True while the window's caret is the thread's: one the window made and
// no later CreateCaret of the thread took over.
bool ownsCaret(HWND window, const TtyState *state);
int setupFont(HWND window, TtyState *state);
int onPaint(HWND window);
int onSize(HWND window, int height, int width);
int onVScroll(HWND window, int code, int position);
int onHScroll(HWND window, int code, int position);
int onSetFocus(HWND window);
int onKillFocus(HWND window);

// ---- Session log (src/frame/session_log.cpp) ----
// What the window receives on its way to the screen, and what it sends on
// its way out; both go to the window's log when it has one.
void logReceived(HWND window, const char *bytes, int length);
void logSent(HWND window, const char *bytes, int length);

// ---- Serial (src/serial) ----
int openConnection(HWND window);
int setupConnection(HWND window);
int closeConnection(HWND window);
// The serial side of closeConnection: caret, DTR, purge, handle. The
// window lets go of its device; it closes only the device that this
// process opened for it.
void closeSerial(HWND window, TtyState *state);
// The device that this process opened for state's window and holds, taken
// from the keeping (null: none): a private record's device (only this
// process's opens store one there), or the one this process opened for the
// shared record, whatever handle the shared record holds now.
HANDLE takeDeviceOpenedHere(TtyState *state);
void spinDelay(DWORD limit);
// After a read or write on device failed with error (not one of the
// removal errors): true once its reads and writes have failed without a
// break for 1000 ms (src/serial/device_failures.cpp). A request that the
// device ended itself (cancelled, timed out) counts as an answer.
bool failedTooLong(HANDLE device, DWORD error);
// After a call on device succeeded, and when it is closed: its failures so
// far are forgotten.
void deviceAnswered(HANDLE device);
// The device a window's serial opens use (src/serial/device_name.cpp): the
// name this process set for the window, or the port-number rule ("COM3",
// "\\.\TELNET"). Returns the length stored; *named tells which.
int deviceNameOf(HWND window, const TtyState *state, char *name, std::size_t size, bool *named);
// Copies the name set for window into name; false when none is set.
bool lookUpDeviceName(HWND window, char *name, std::size_t size);
// The device as boxes and diagnostic lines name it: the name set for the
// window, or "COM<n>" by the port number (the TELNET ports included).
void deviceLabelOf(HWND window, const TtyState *state, char *label, std::size_t size);
// Returns window to the port-number rule.
void forgetDeviceName(HWND window);
// At unload: gives back the names of every window, those of windows that
// outlive the library included.
void forgetAllDeviceNames();

// Ends the connection to a device that is lost, as Disconnect would, and
// says so once with error in the device's diagnostic line.
void endLost(HWND window, TtyState *state, DWORD error);

// ---- Ports behind a device server (src/serial/remote_port.cpp) ----
// A remote port's socket has data or was closed by the server; wParam is
// the socket. Runs the drain as WM_COMMNOTIFY does (the gateway has
// WM_USER and WM_USER + 1).
constexpr UINT WM_REMOTE_EVENT = WM_USER + 2;
struct RemotePort;
// True for a "socket://", "telnet://" or "rfc2217://" device name.
bool isRemotePortName(const char *name);
// The port open behind the window's commHandle in this process, or null
// (a local device, none, or a shared window's port of another process).
RemotePort *remotePortOf(HWND window, const TtyState *state);
// The port this process opened for the window, whether or not the record
// still holds its event (a shared record may have been given another
// process's handle since), or null.
RemotePort *remotePortOpenedFor(HWND window);
// At unload: true when handle is the event of a port this process has
// open.
bool isRemoteMarker(HANDLE handle);
// openConnection for such a name: connects within a serial open's time,
// negotiates, sets the line, then drains as a local open does. Returns
// openConnection's result.
int openRemotePort(HWND window, StateLock &lock, const char *name);
// setupConnection's result for a remote port: the line sent to a server
// that agreed to COM-PORT-OPTION, and its answers compared.
int setupRemotePort(RemotePort *port, const TtyState *state);
// The serial side of closeConnection for a remote port (DTR dropped).
void closeRemotePort(HWND window, TtyState *state, RemotePort *port);
// The held input's count into status->cbInQue and the line errors the
// server reported into *errors; false when the server's close has been
// reached and the connection ended.
bool queryRemotePort(HWND window, TtyState *state, RemotePort *port, COMSTAT *status,
                     DWORD *errors);
// Up to count held bytes into buffer; the count taken.
int readRemotePort(RemotePort *port, char *buffer, DWORD count);
// A serial write: gives up after the line's write time-out, counting into
// writeOverlapped.Offset (with countOffset) what went out; a failed socket
// ends the connection as a lost device.
void writeRemotePort(HWND window, TtyState *state, RemotePort *port, const char *data, DWORD length,
                     bool countOffset);
// ttyFlushComm's selector: 0 the transmit side, else the receive side.
int purgeRemotePort(RemotePort *port, int selector);
void onRemoteEvent(HWND window, WPARAM wParam, LPARAM lParam);
// At unload: closes every port's socket and event.
void forgetAllRemotePorts();

// ---- Network (src/net) ----
void netDiagnostic(HWND window, const char *text, const char *tag);
int buildSocketAddress(HWND window, sockaddr_in *address, int client);
int socketConnect(HWND window);
int socketDisconnect(HWND window);
int socketSend(HWND window, const char *data, int length);
int socketSendByte(HWND window, unsigned char byte);
// wParam is the socket the notification was posted for.
void onSocketEvent(HWND window, WPARAM wParam, LPARAM lParam);
// Stops listening without a message box; used when a window is destroyed.
void stopListening(HWND window);
// At unload: takes the mark of ttySocketListenOn off a window that stays,
// so that nothing of the library's is left on it.
void forgetExclusiveListening(HWND window);
// Removes the window's queued notices of one kind (WM_SOCKET_EVENT or
// WM_SOCKET_ACCEPT), once the socket they were about is closed. It runs
// sent messages, so a record held across it is checked first; on another
// thread than the window's it removes nothing.
void dropSocketNotices(HWND window, UINT message);
// Stores socket in state's record (0: none). The shared record's may be
// another process's value, so this process remembers which one it stored
// there itself.
void holdSocket(TtyState *state, SOCKET socket);
// The socket that this process stored in state's record and has not taken
// out again, taken from the keeping (0: none); as takeDeviceOpenedHere.
SOCKET takeSocketOpenedHere(TtyState *state);
// Before a connection's socket is closed: one accepted by ttySocketListenOn
// is ended in order first, so that its port can be listened on again.
void endExclusiveConnection(HWND window, SOCKET socket);

// ---- Dialogs (src/dialogs) ----
void onSettingsCommand(HWND window);
INT_PTR CALLBACK settingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK internetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK hostInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void fillCombo(HINSTANCE instance, HWND list, UINT first, const DWORD *values, WORD count,
               DWORD current);
void checkHost(HWND dialog);
