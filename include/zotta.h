/*
 * zotta.h - public interface of ZOTTA.dll, a 40 x 20 teletype terminal
 * window over a serial line or a TCP connection.
 *
 * The DLL comes in two builds, one header: 32-bit (bin/, lib/) and 64-bit
 * (bin/x64/, lib/x64/). Link libzotta.dll.a (MinGW) or zotta.lib
 * (Microsoft-style linkers) of the build that matches the host, or load
 * ZOTTA.dll and look the exports up by name: the decorated stdcall names
 * in the 32-bit DLL ("_ttyOpenConnection@8" ...), the plain names in the
 * 64-bit DLL ("ttyOpenConnection" ...). Every export is stdcall (WINAPI)
 * and has the same ordinal in both DLLs: 1 to 49 in the order of the
 * decorated names, then 50 to 59 for the additions at the end of this
 * header (device names, the ports present, listening on one address, the
 * emulation mode, the history, the screen's text, the session log).
 *
 * Threading: the library has no threads of its own but the name look-up of
 * a port behind a device server (see docs/API.md). Every export and every
 * window message runs on the caller's thread. The comm-notification drain
 * (WM_COMMNOTIFY, and the drain right after a successful serial open) holds
 * the thread while data arrives and returns only once a message waits in
 * the calling thread's queue and the device is empty: a host that opens a
 * port from a thread without messages waits for its first message, so post
 * yourself one first. In network mode nothing received is shown on the
 * screen; the host pulls it with ttySocketRecv or ttyNewReadCommLoop.
 *
 * Failure values: every export that takes a window returns 0 when the
 * window has no terminal state (null, destroyed, another class), unless
 * its comment says otherwise.
 */
#ifndef ZOTTA_H
#define ZOTTA_H

/* The record is shared byte for byte, so its layout must not follow the
   host's packing (/Zp1, -fpack-struct, an open #pragma pack): this header
   and the system headers it reads first (TtyState embeds their WSADATA,
   OVERLAPPED and LOGFONTA) take the packing the Windows headers expect,
   8, which is every field's natural alignment in both builds. The host's
   own packing is back after the header. */
#pragma pack(push, 8)

#include <stddef.h>
#include <winsock2.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ZOTTA_API
#define ZOTTA_API __declspec(dllimport)
#endif

/* Window classes, both registered with CS_GLOBALCLASS when the DLL loads. */
#define ZOTTA_WND_CLASS "ZOTTAWndClass"        /* top-level, with menu 300 */
#define ZOTTA_MDI_WND_CLASS "ZOTTAMDIWndClass" /* MDI child, no menu */

/* Suffix of every named object the DLL creates (mappings, mutex): none in
   the 32-bit DLL, "_x64" in the 64-bit DLL ("ttydllmemsharedinfo_x64"), so
   that processes share a window only with processes of their own kind;
   the two kinds lay TtyState out differently. */
#ifdef _WIN64
#define ZOTTA_OBJECT_SUFFIX "_x64"
#else
#define ZOTTA_OBJECT_SUFFIX ""
#endif

/* Messages the socket library posts to a top-level TTY window. When a
   connection or listening ends on the window's own thread, the notices of
   its kind still queued for the window are removed (the next socket may
   take the closed one's value); a close notice for a window that is not
   connected changes nothing. */
#define WM_SOCKET_ACCEPT (WM_USER)    /* a peer waits on the listening socket */
#define WM_SOCKET_EVENT (WM_USER + 1) /* the peer closed the connection */

/* Menu command ids (WM_COMMAND, low word of wParam). */
#define CMD_CONNECT 256
#define CMD_DISCONNECT 257
#define CMD_CLOSE 258
#define CMD_SETTINGS 259
#define CMD_GATEWAY_INTERNET 260
#define CMD_GATEWAY_SERIAL 261
#define CMD_LISTEN 40003
/* Commands of the window's context menu, which a host's own menu may send
   too: copy the selection, paste the clipboard, select all. */
#define CMD_COPY 262
#define CMD_PASTE 263
#define CMD_SELECT_ALL 264

/* Resource ids in ZOTTA.dll. */
#define ZOTTA_MENU_ID 300
#define ZOTTA_ICON_ID 400
#define ZOTTA_DLG_SETTINGS 101
#define ZOTTA_DLG_INTERNET 102
#define ZOTTA_DLG_HOSTINFO 103

/* Screen size in character cells. */
#define ZOTTA_COLUMNS 40
#define ZOTTA_ROWS 20

/* Bits of TtyState.flowControl. */
#define ZOTTA_FLOW_DTRDSR 1
#define ZOTTA_FLOW_RTSCTS 2
#define ZOTTA_FLOW_XONXOFF 4

/*
 * The per-window state record. It holds values and handles only, so that
 * one instance can live in the mapping "ttydllmemsharedinfo" (with
 * ZOTTA_OBJECT_SUFFIX) that every process of the same kind loading the DLL
 * sees byte for byte. Handles in it belong to the process that stored
 * them. Natural alignment (packing 8, whatever the host's packing), so
 * the layout follows the pointer size:
 *
 *   field            32-bit  64-bit      field            32-bit  64-bit
 *   commHandle            0       0      clientWidth         908     920
 *   port                  4       8      clientHeight        912     924
 *   screen                5       9      maxScrollX          916     928
 *   connected           808     812      maxScrollY          920     932
 *   localEcho           812     816      scrollX             924     936
 *   newLine             816     820      scrollY             928     940
 *   autoWrap            820     824      column              932     944
 *   displayErrors       824     828      row                 936     948
 *   byteSize            828     832      charWidth           940     952
 *   flowControl         829     833      lineHeight          944     956
 *   parity              830     834      writeOverlapped     948     960
 *   stopBits            831     835      readOverlapped      968     992
 *   baudRate            832     836      networkMode         988    1024
 *   caretVisible        836     840      winsockData         992    1032
 *   font                840     848      hostName           1392    1440
 *   logFont             844     856      socket             1432    1480
 *   textColor           904     916      tcpPort            1436    1488
 *                                        listening          1440    1492
 *   size: 1444 bytes (32-bit), 1496 bytes (64-bit; WSADATA is 408 bytes
 *   there, its fields in another order, and SOCKET is 8 bytes).
 */
typedef struct TtyState {
    HANDLE commHandle;                       /* open serial/TELNET device, 0 when none */
    BYTE port;                               /* 1..4 -> COMn, 5..255 -> "\\.\TELNET" */
    CHAR screen[ZOTTA_COLUMNS * ZOTTA_ROWS]; /* row after row, no NULs */
    BOOL connected;
    BOOL localEcho;
    BOOL newLine; /* CR also advances a row */
    BOOL autoWrap;
    BOOL displayErrors; /* show "<CE-n>" and network diagnostics */
    BYTE byteSize;
    BYTE flowControl; /* ZOTTA_FLOW_* bits */
    BYTE parity;      /* 0 none, 1 odd, 2 even, 3 mark, 4 space */
    BYTE stopBits;    /* 0 one, 1 one and a half, 2 two */
    DWORD baudRate;
    WORD caretVisible;
    HFONT font;
    LOGFONTA logFont;
    COLORREF textColor; /* on the system's window colour; in high contrast
                           the system's window text colour is drawn instead */
    INT clientWidth;
    INT clientHeight;
    INT maxScrollX;
    INT maxScrollY;
    INT scrollX;
    INT scrollY;
    INT column; /* cursor, 0..39 */
    INT row;    /* cursor, 0..19 */
    INT charWidth;
    INT lineHeight;
    OVERLAPPED writeOverlapped;
    OVERLAPPED readOverlapped;
    BOOL networkMode;
    WSADATA winsockData;
    CHAR hostName[40]; /* NUL-terminated, at most 39 characters */
    SOCKET socket;     /* 0 when none */
    WORD tcpPort;
    BOOL listening;
} TtyState;

/* A host that read the system headers under other packing before this
   header (windows.h included under /Zp1) has another WSADATA, so another
   record: it does not compile, rather than share a record the library
   reads differently. */
#ifdef _WIN64
typedef char ZOTTA_TtyState_has_the_documented_layout
    [(offsetof(TtyState, hostName) == 1440 && sizeof(TtyState) == 1496) ? 1 : -1];
#else
typedef char ZOTTA_TtyState_has_the_documented_layout
    [(offsetof(TtyState, hostName) == 1392 && sizeof(TtyState) == 1444) ? 1 : -1];
#endif

/* ---- Window and classes ---- */

/* Registers both classes for instance; 1 on success, 0 when either fails
   (they are registered when the DLL loads, so a second call returns 0). */
ZOTTA_API int WINAPI RegisterTTYWindow(HINSTANCE instance);
/* Creates and shows a top-level TTY window (empty title, menu 300) owned by
   owner at x, y, width, height (screen pixels); null on failure. */
ZOTTA_API HWND WINAPI ttyCreateTTYWindow(HINSTANCE instance, HWND owner, int x, int y, int width,
                                         int height);
/* Sends the low byte of character as if typed, echoing it when localEcho
   is set; 1 when handed to the writer, 0 when not connected (beeps). */
ZOTTA_API int WINAPI ttyProcessTTYCharacter(HWND window, int character);
/* enable != 0 lets the host's polling timer run, 0 holds it back; 1, or 0
   when window has no state (the flag is then unchanged). */
ZOTTA_API int WINAPI ttyEnableTimer(HWND window, BOOL enable);
/* 1 while the host's polling timer may run, 0 while it is held back.
   window is not used. */
ZOTTA_API int WINAPI ttyGetTimer(HWND window);

/* ---- Cross-process sharing and module queries ---- */

/* A process shares only when it could create or open all six named objects
   at load; when another program holds one of the names (another kind of
   object, or access denied) the library loads all the same and shares
   nothing: its windows keep records of their own, and the calls below
   refuse with the failure value each names. A window still open at
   FreeLibrary is left with the system's default window procedure, its
   device and socket closed and its record freed; while it exists the
   library does not load again in that process. */

/* Windows created later in this process use the shared record while flag
   is not 0; returns flag, or 0 when this process shares nothing (the flag
   is then not set). */
ZOTTA_API int WINAPI ttySetUseSharedMemFlag(int flag);
/* Publishes window (any value, 0 withdraws) as the shared window and this
   process as its source; returns 1, or 0 when this process shares
   nothing. */
ZOTTA_API int WINAPI ttySetSharedTTYhWnd(HWND window);
/* The published shared window, 0 when none. */
ZOTTA_API HWND WINAPI ttyGetSharedTTYhWnd(void);
/* Id of the process that last published the shared window, 0 when none. */
ZOTTA_API DWORD WINAPI ttyGetSourceProcessId(void);
/* Stores handle (valid in the caller's process) as the shared record's
   device handle; returns handle, or NULL when this process shares nothing.
   The second argument is not used. Reads and writes through the shared
   window wait on events of the calling process (made at its first such
   call), never on the record's events, which are its creator's. The
   handle stays the caller's: the library never closes it (a close or a
   device found gone only takes it out of the record). */
ZOTTA_API HANDLE WINAPI ttyInsertDupedHandle(HANDLE handle, int unused);
/* Waits up to 2000 ms for the mutex "ttydllmutexable" (with
   ZOTTA_OBJECT_SUFFIX); 1 when held (it nests), 0 on time-out or at once
   when this process shares nothing. The argument is not used. */
ZOTTA_API int WINAPI ttyEnterMutex(int unused);
/* Releases the mutex once; non-zero on success, 0 when not held (always
   when this process shares nothing). */
ZOTTA_API BOOL WINAPI ttyExitMutex(void);
/* 101 (version 1.01). */
ZOTTA_API int WINAPI ttyGetDllVersion(void);
/* 1 when window is of class ZOTTAWndClass or ZOTTAMDIWndClass, else 0. */
ZOTTA_API int WINAPI ttyIsTTYWnd(HWND window);

/* ---- Connection ---- */

/* Opens the window's connection: serial port by TtyState.port, or in network
   mode a TCP connection to hostName:tcpPort. 1 opened; -1 the device did
   not open; -2 the device refused the line settings (closed again); 0 no
   state, the window was destroyed during the drain that follows the open
   (a message sent from another thread), or the network connect failed
   (see its diagnostic line). A second serial open while open returns 1
   and keeps the open connection; in network mode a connect while
   connected or listening is refused with 0 and the held socket is kept.
   A serial open asks the device for a 64 KB input queue (5.7 s at 115200
   baud while the drain waits; the driver may keep less) and sets every
   field of its settings (docs/API.md, "Line settings on the device"),
   whatever a former user of the port left there.
   The second argument is not used. */
ZOTTA_API int WINAPI ttyOpenConnection(HWND window, int unused);
/* Applies the line settings to the open device, and the write time-out
   that goes with the baud rate: 1 accepted, -2 refused or no device open,
   0 no state. */
ZOTTA_API int WINAPI ttySetupConnection(HWND window);
/* Closes the connection (serial or network); 1 closed or nothing open, 0 no
   state or closesocket failed. Closing a socket removes the window's queued
   WM_SOCKET_EVENT notices, which runs messages sent from other threads. A
   device handle the library did not open in this process (inserted, or
   another process's in the shared record) is taken out of the record, not
   closed. */
ZOTTA_API int WINAPI ttyCloseConnection(HWND window);

/* ---- Byte and block I/O (serial; writers also in network mode) ---- */

/* Reads at most requested of the bytes already queued; returns the count,
   0 when nothing is queued, no device is open, on a read failure, for a
   null buffer, or for a request above 0x7FFFFFFF. A device that fails its
   status query still gives what it holds (up to requested, at most 65536).
   A read the device left pending and that is cancelled gives what it had
   moved; the device reads into a buffer of the library's, so a request it
   keeps past the call never writes into buffer.
   A device that Windows reports gone (ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND,
   ERROR_DEV_NOT_EXIST, ERROR_NO_SUCH_DEVICE, ERROR_DEVICE_NOT_CONNECTED or
   ERROR_DEVICE_REMOVED from its status query, a read or a write, in every
   serial call here) ends the connection as Disconnect does: the line
   "<device> lost-<code> is the error" is shown once (with displayErrors;
   the device named as in the Connect boxes: its name, or COM<n>),
   ttyIsConnected gives 0 and a new open opens the port afresh. So does a
   device whose reads and writes have all failed, with any other error but
   a cancel or a time-out, for 1000 ms (docs/API.md, "A device that is
   gone"). */
ZOTTA_API int WINAPI ttyReadCommBlock(HWND window, LPSTR buffer, DWORD requested);
/* Reads one queued byte into buffer and shows it on the screen; 1 or 0. */
ZOTTA_API int WINAPI ttyReadCommByte(HWND window, LPSTR buffer);
/* Sends the low 8 bits of character. Serial: 1 whatever the outcome; waits
   as ttyWriteCommBlock does. Network: 1 when sent, 0 on failure. */
ZOTTA_API int WINAPI ttyWriteCommByte(HWND window, int character);
/* Sends length bytes, echoing them in serial mode when localEcho is set.
   Serial: 1 whatever the outcome. The call returns once the device has
   sent the block, however long the line needs, or once the device's write
   time-out ends a write that flow control holds back: 5000 ms plus
   ceil(12000 / baud rate) ms per byte (2 ms at 9600 baud, 40 ms at 300),
   what went out by then counted in writeOverlapped.Offset. A device that
   does not keep that time-out is cancelled 1000 ms after it. Null data or
   length <= 0 send and echo nothing. Network: 1 only when every byte went
   out, as fast as the peer takes them; a peer that takes nothing for
   5000 ms ends the block with 0 and a "send(sock) failed" line. */
ZOTTA_API int WINAPI ttyWriteCommBlock(HWND window, LPCSTR data, int length);
/* Bytes received and not yet read; 0 without a device. */
ZOTTA_API DWORD WINAPI ttyComStatInQue(HWND window);
/* Bytes waiting to be sent; 0 without a device. */
ZOTTA_API DWORD WINAPI ttyComStatOutQue(HWND window);
/* Purges the output side (selector 0) or the input side (any other);
   PurgeComm's result; 0 in network mode or without a device. */
ZOTTA_API int WINAPI ttyFlushComm(HWND window, int selector);
/* Returns the device's event mask (EV_RXCHAR, 1, while a port opened by the
   library is open); 0 without a device. The second argument is never
   dereferenced. */
ZOTTA_API DWORD WINAPI ttyGetCommEventMask(HWND window, int unused);

/* ---- Timed read loops (serial; ttyNewReadCommLoop also network) ----
   Lengths below 0 read nothing and return 0. When a loop gives up after
   100 empty passes with bytes already taken from the device, it returns
   the count delivered (and echoes it) instead of losing them. Each call
   reads into a buffer of its own. */

/* Same as ttyNewReadCommLoop. */
ZOTTA_API int WINAPI ttyReadCommLoop(HWND window, LPSTR buffer, int length);
/* Waits up to 300 ms for output to drain and up to 300 ms for input, then
   collects up to length (cap 4096) bytes while they keep coming; echoes
   when localEcho. Network mode: ttySocketRecv. Returns bytes delivered. */
ZOTTA_API int WINAPI ttyNewReadCommLoop(HWND window, LPSTR buffer, int length);
/* Like ttyNewReadCommLoop without the waits, cap 1024; 0 at once when
   output is queued or no input is queued. */
ZOTTA_API int WINAPI ttyOldReadCommLoop(HWND window, LPSTR buffer, int length);
/* Reads what is queued now (cap 4096), no wait, no echo. */
ZOTTA_API int WINAPI ttyLLReadCommLoop(HWND window, LPSTR buffer, int length);
/* Waits up to firstLimit ms for a first byte, then until the input stops
   growing for gapLimit ms, shrinks, or holds length; reads once. A limit
   of INFINITE (0xFFFFFFFF) has no time limit. */
ZOTTA_API int WINAPI ttyReadCommLoop2(HWND window, LPSTR buffer, int length, DWORD firstLimit,
                                      DWORD gapLimit);
/* Waits up to limit ms (INFINITE: without limit) for length bytes to be
   queued, then reads once. */
ZOTTA_API int WINAPI ttyReadCommXBytes(HWND window, LPSTR buffer, int length, DWORD limit);
/* Polls up to 1001 times for output gone and input come; returns the input
   count of the last poll. */
ZOTTA_API DWORD WINAPI ttySerialSynch(HWND window);

/* ---- Parameter accessors (change the record only) ---- */

ZOTTA_API DWORD WINAPI ttyGetBaudRate(HWND window);
ZOTTA_API int WINAPI ttySetBaudRate(HWND window, DWORD rate); /* 1 */
ZOTTA_API int WINAPI ttyGetPort(HWND window);                 /* 0..255 */
ZOTTA_API int WINAPI ttySetPort(HWND window, int port);       /* low 8 bits; 1 */
ZOTTA_API BYTE WINAPI ttyGetParity(HWND window);
ZOTTA_API int WINAPI ttySetParity(HWND window, int parity); /* low 8 bits; 1 */
ZOTTA_API int WINAPI ttyIsConnected(HWND window);           /* 0 or 1 */
/* Copies hostName with its NUL into buffer (at least 40 bytes); 1. A null
   buffer returns 0. */
ZOTTA_API int WINAPI ttyGetHostName(HWND window, LPSTR buffer);
/* Stores at most the first 39 characters of name; 1. A null name returns 0. */
ZOTTA_API int WINAPI ttySetHostName(HWND window, LPCSTR name);
/* Writes tcpPort zero-extended into *port; 1. A null pointer returns 0. */
ZOTTA_API int WINAPI ttyGetTCPIPPort(HWND window, int *port);
ZOTTA_API int WINAPI ttySetTCPIPPort(HWND window, int port); /* low 16 bits; 1 */

/* ---- Network ----
   Network events are reported on the window's screen (when displayErrors
   is set) as diagnostic lines "<tag>-<text>\n\r", listed in docs/API.md
   ("bind(sock) failed-10013 is the error", "Error occured!-accept()" ...).
   A line holds at most 199 characters: a longer one (only the socket
   library's start-up line can be) has its tag-hyphen-text part cut to 197
   characters and keeps its "\n\r", so the next line starts on a fresh
   row. */

/* Enters network mode (one socket-library start-up per window): 1 in
   network mode afterwards (or when the start-up failed), 0 when refused
   because a connection is open ("Close connection before switching."). */
ZOTTA_API int WINAPI ttyCommToSocket(HWND window);
/* Leaves network mode, refused (message box) while connected or listening. */
ZOTTA_API void WINAPI ttySocketToComm(HWND window);
/* Receives at most size bytes; the count, or 0 when nothing waits, the peer
   closed, on error ("recv(sock) failed" line) or without a socket. */
ZOTTA_API int WINAPI ttySocketRecv(HWND window, LPSTR buffer, int size);
/* Toggles listening on tcpPort: 1 started or stopped, 0 when starting
   failed or a connection is open. One connection is accepted; the
   listening socket is then closed. */
ZOTTA_API int WINAPI ttySocketListen(HWND window);
/* Accepts the waiting connection (lParam of WM_SOCKET_ACCEPT); 1 accepted,
   0 otherwise. A notification with an error word, or one that finds nobody
   waiting, writes "Error occured!-accept()" and the window goes on
   listening for the next peer. */
ZOTTA_API int WINAPI ttySocketAccept(HWND window, LPARAM lParam);
/* Runs the Internet Settings dialog owned by owner: 1 OK, 2 Cancel, -1 no
   state, else DialogBoxParamA's failure value. The dialog edits a copy:
   the host name and port reach the record only if the window still exists
   when the dialog ends, and each only if the user changed its text from
   what the dialog showed (OK and "Check Host..." alike), so a value the
   host set meanwhile stays. */
ZOTTA_API int WINAPI ttySocketChangeSettings(HWND window, HWND owner);

/* ---- Additions: any serial device by name, the ports present, a listener
   on one address (ordinals 50 to 53). A host that never calls them sees
   the library as before. ---- */

/* The longest device name ttySetDeviceName takes, in characters. */
#define ZOTTA_DEVICE_NAME_MAX 63

/* Sets the device that the window's serial opens use from now on, in place
   of the port-number rule: a device name, with "\\.\" before it or
   without ("COM7", "COM300", "CNCA0", "\\.\COM17", "\\.\TELNET"); a
   name without the prefix is opened as "\\.\NAME", which COM10 and above
   need. Every name ttyListSerialPorts gives is taken. Or a serial port
   behind a device server, "rfc2217://HOST:PORT", "telnet://HOST:PORT" or
   "socket://HOST:PORT" (docs/API.md, "Serial ports behind a device
   server"). NULL or "" returns the window to the port-number rule. 1 when
   set; 0, with nothing changed, for a window without state, while a serial
   device is open, and for any other name (a path or drive, "\\.\" alone,
   a blank or wildcard in it, a name longer than ZOTTA_DEVICE_NAME_MAX).
   TtyState.port keeps its value. The name belongs to the window in the
   calling process: another process that shares the window sees the port
   number in the shared record and no name, until it sets one itself for
   the opens it makes. */
ZOTTA_API int WINAPI ttySetDeviceName(HWND window, LPCSTR name);
/* Copies the name that the window's next serial open uses into buffer
   (size bytes, NUL included): the name set, or by the port-number rule
   "COM1" to "COM4" ("COM0" for port 0) and "\\.\TELNET". Returns its
   length; 0 for a window without state, a null buffer, or a buffer too
   small (which then holds ""). ZOTTA_DEVICE_NAME_MAX + 1 bytes always
   suffice. */
ZOTTA_API int WINAPI ttyGetDeviceName(HWND window, LPSTR buffer, int size);
/* Lists the serial ports present (the system's serial-device map,
   HKLM\HARDWARE\DEVICEMAP\SERIALCOMM) in natural order (COM2 before
   COM10), each name NUL-terminated, with one more NUL after the last.
   Every name listed is one ttySetDeviceName takes. Returns the number of
   ports present, 0 when there are none or the map cannot be read. A
   buffer too small gets the first names that fit whole, still ended by
   the extra NUL, never part of a name: a host that finds fewer names than
   the result asks again with a larger buffer. A null buffer or a size of 0
   or less gets nothing and still learns the count. */
ZOTTA_API int WINAPI ttyListSerialPorts(LPSTR buffer, int size);
/* Starts listening on tcpPort like ttySocketListen, on one local IPv4
   address ("127.0.0.1", an address of one interface) instead of every
   interface; NULL listens on every interface. The listening socket has
   exclusive address use (SO_EXCLUSIVEADDRUSE): no other socket can bind
   the port while it listens. It only starts: 0 when already listening or
   connected, and when starting fails, with ttySocketListen's diagnostic
   lines (an address that is not local: "bind(sock) failed-10049 is the
   error"); 1 when listening. Accepting the one connection, the connection
   itself and the peer's close go as for ttySocketListen, and the Listen
   command or ttySocketListen stops listening. Exclusive use keeps the
   port from being bound again until the accepted connection has ended, so
   the window ends that connection in order whenever it is closed
   (Disconnect, ttyCloseConnection, the peer's close, destruction): it
   stops sending and reads until the peer's end arrives, at once when the
   peer closed first, for at most 2000 ms in all, also while the peer keeps
   sending (what arrives meanwhile is dropped), then closes. Listening again on the port then succeeds (see
   docs/API.md). */
ZOTTA_API int WINAPI ttySocketListenOn(HWND window, LPCSTR address);

/* ---- Additions: terminal emulation (ordinals 54 and 55). ---- */

/* The screen's rules: the teletype (the default, its rules unchanged) or
   an ANSI terminal (VT100/xterm control sequences, colours, UTF-8). */
#define ZOTTA_EMULATION_TELETYPE 0
#define ZOTTA_EMULATION_ANSI 1

/* Sets the rules by which everything written to the window's screen from
   now on is taken (received bytes, local echo, the read loops' echo, the
   library's diagnostic lines): the teletype's, or a VT100/xterm terminal's
   (colours, cursor control, replies to DSR and DA, UTF-8, xterm's keys).
   The screen's characters stay; the ANSI mode's attributes live in this
   process, beside the record. 1 when set; 0 for a window without state or
   an unknown mode. */
ZOTTA_API int WINAPI ttySetEmulation(HWND window, int mode);
/* The window's mode as this process set it (ZOTTA_EMULATION_TELETYPE or
   ZOTTA_EMULATION_ANSI); 0 for a window without state. */
ZOTTA_API int WINAPI ttyGetEmulation(HWND window);

/* ---- Additions: history, screen text and the session log (ordinals 56
   to 59). ---- */

/* Flags of ttyStartLog. */
#define ZOTTA_LOG_SENT 1 /* what the window sends is logged too */
#define ZOTTA_LOG_TEXT 2 /* text with a timestamp at each line's start */

/* The window keeps the rows that scroll off the top of its screen, 2000
   by default; this keeps up to rows of them (0 to 100000; 0 keeps none),
   the newest of those kept so far among them. The history belongs to the
   window in the calling process. 1 when set; 0 and nothing changed for a
   window without state, rows out of range, or no memory. */
ZOTTA_API int WINAPI ttySetHistorySize(HWND window, int rows);
/* Copies the text of the rows from firstRow (0 the top of the screen,
   negative rows the history: -1 the last row that scrolled off; rows
   older than the history keeps are left out) to the screen's last row
   into buffer (size bytes), as copy gives them: rows joined by CR LF,
   each row's trailing blanks dropped, a row that wrapped joined to the
   next without a break; NUL-terminated. Returns the length written
   without the NUL. A buffer too small gets whole rows only (the rows that
   fit, without the break after the last). 0 on failure: a window without
   state, a null buffer, a size of 0 or less, firstRow past the screen's
   last row (ZOTTA_ROWS - 1); also when the rows hold no text. */
ZOTTA_API int WINAPI ttyGetScreenText(HWND window, int firstRow, LPSTR buffer, int size);
/* Starts the window's session log: from now on every byte the window
   receives on its serial line (what the comm-notification drain puts on
   the screen) and, with ZOTTA_LOG_SENT, every byte it sends (typed keys,
   ttyWriteCommByte, ttyWriteCommBlock, pastes, in serial and network mode)
   is appended to the file at path as it comes: the raw bytes, or with
   ZOTTA_LOG_TEXT lines of text, each starting with the local time
   "YYYY-MM-DD hh:mm:ss.mmm " (and "> " after it on a line the window
   sent), ended by CR LF, control bytes other than tab and ESC dropped.
   The file is created when missing and opened for appending, shared for
   reading, so other programs can read it while it grows; each piece is
   handed to the system as it comes, so a host that crashes loses none of
   it. A second call moves the log to the new file. Disconnect does not
   stop the log; destroying the window does. A write that fails (a full
   disk) stops the log with one diagnostic line on the screen
   ("WriteFile(log) failed-112 is the error", shown when displayErrors is
   on); the connection goes on, losing nothing. 1 when logging; 0 and
   nothing changed (a running log goes on) for a window without state, a
   null or empty path, a path that cannot be opened, or an unknown flag. */
ZOTTA_API int WINAPI ttyStartLog(HWND window, LPCSTR path, int flags);
/* Stops the window's log and closes its file. 1 when a log was stopped;
   0 for a window without state or one that does not log. */
ZOTTA_API int WINAPI ttyStopLog(HWND window);

#ifdef __cplusplus
}
#endif

#pragma pack(pop)

#endif /* ZOTTA_H */
