/*
 * zottaterm.c - a terminal program built on ZOTTA.dll.
 *
 * An MDI frame whose children are TTY windows of ZOTTAMDIWndClass, plus
 * top-level TTY windows made with ttyCreateTTYWindow. The library does no
 * polling of its own, so the frame keeps a timer: while ttyGetTimer allows
 * it, serial terminals are told to drain with WM_COMMNOTIFY, and network
 * terminals are pulled with ttySocketRecv (the library never shows network
 * data on the screen); what arrived is counted in the status bar.
 *
 * Each terminal's window is subclassed so that the host sees its commands
 * and socket notifications: a terminal started with --listen (or Listen)
 * listens again on the same port whenever its connection ends, and the
 * titles, the status bar and the Terminal menu follow every change.
 *
 * See zottaterm --help for the command line.
 */
#include <zotta.h>

#include <commctrl.h>
#include <iphlpapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zottaterm_options.h"
#include "zottaterm_state.h"

#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044
#endif
#ifndef CN_EVENT
#define CN_EVENT 0x04
#endif

#define FRAME_CLASS "ZottaTermFrame"
#define FRAME_TITLE "zottaterm"
#define POLL_TIMER 1
#define MAX_TERMINALS 32
#define LAST_TEXT_SIZE 48
/* Room around a status bar part's text: its borders and the text's inset. */
#define STATUS_PAD 16

/* Frame menu ids; the terminal commands reuse the library's CMD_* ids. */
#define IDM_NEW_CHILD 1001
#define IDM_NEW_WINDOW 1002
#define IDM_EXIT 1003
#define IDM_CASCADE 1101
#define IDM_TILE 1102
#define IDM_ARRANGE 1103
#define IDM_FIRST_CHILD 2000

/* Style the library gives a window of ZOTTAWndClass (no system menu). */
#define TTY_TOPLEVEL_STYLE 0x80C70000UL
#define MDI_CHILD_STYLE (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW)

enum TermKind { TERM_SERIAL, TERM_NETWORK };

typedef struct Terminal {
    HWND window;
    int kind;                    /* TermKind, as last known while not connected */
    int role;                    /* ZtRole of a network terminal */
    int topLevel;
    /* The library offers no query for its listening flag, so the host keeps
       its own from the results of ttySocketListen and the accept. */
    int listening;
    int serving;                 /* listen again whenever the connection ends */
    int lost;                    /* the client's peer closed the connection */
    int listenFailed;
    unsigned long received;      /* network bytes pulled on this connection */
    char lastText[LAST_TEXT_SIZE]; /* printable tail of the last network block */
    char peer[ZT_PEER_MAX + 1];  /* the served peer, "" when not known */
    char lastPeer[ZT_PEER_MAX + 1]; /* the peer that left before this listen */
    char pendingType[ZT_TYPE_MAX + 2]; /* typed once the terminal is connected */
} Terminal;

static HINSTANCE appInstance;
static HWND frameWindow;
static HWND mdiClient;
static HWND statusBar;
static HMENU windowMenu;
static HMENU terminalMenu;
static ZtOptions options;
static Terminal terminals[MAX_TERMINALS];
static int terminalCount;

/* ---- Messages to the user ---- */

/* Writes text to a standard stream of the caller (STD_OUTPUT_HANDLE or
   STD_ERROR_HANDLE): the one this program was started with (a pipe, a
   file, or Wine's from a shell), else the console of the program that
   started it. Without either the text goes into a box. */
static void report(DWORD stream, const char *text, UINT boxStyle)
{
    HANDLE handle = GetStdHandle(stream);
    HANDLE console = INVALID_HANDLE_VALUE;
    const char *rest = text;
    size_t left = strlen(text);

    /* A GUI program started from a console window gets no standard
       handles; it writes to that console instead. */
    if ((handle == NULL || handle == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
            OPEN_EXISTING, 0, NULL);
        handle = console;
    }
    if (handle != NULL && handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        while (left > 0 && WriteFile(handle, rest, (DWORD)left, &written, NULL) && written > 0) {
            rest += written;
            left -= written;
        }
    }
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    if (left > 0) {
        MessageBoxA(frameWindow, text, FRAME_TITLE, boxStyle);
    }
}

static void errorBox(const char *text)
{
    MessageBoxA(frameWindow, text, FRAME_TITLE, MB_OK | MB_ICONERROR);
}

/* ---- Terminal table ---- */

static Terminal *findTerminal(HWND window)
{
    int i;
    for (i = 0; i < terminalCount; i++) {
        if (terminals[i].window == window) {
            return &terminals[i];
        }
    }
    return NULL;
}

/* Drops terminals whose windows are gone (closed by the user or by the
   library's own Close command). */
static void forgetClosedTerminals(void)
{
    int i = 0;
    while (i < terminalCount) {
        if (!IsWindow(terminals[i].window) || !ttyIsTTYWnd(terminals[i].window)) {
            terminals[i] = terminals[--terminalCount];
        } else {
            i++;
        }
    }
}

/* The terminal the status bar describes: the active MDI child, else the
   newest terminal. */
static Terminal *currentTerminal(void)
{
    HWND active = (HWND)SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, 0);
    Terminal *found = active != NULL ? findTerminal(active) : NULL;

    if (found == NULL && terminalCount > 0) {
        found = &terminals[terminalCount - 1];
    }
    return found;
}

/* A connected terminal is on a serial line exactly when its device reports
   received characters; otherwise it holds a socket. */
static int connectedKind(Terminal *terminal)
{
    if ((ttyGetCommEventMask(terminal->window, 0) & EV_RXCHAR) != 0) {
        return TERM_SERIAL;
    }
    return TERM_NETWORK;
}

/* ---- Sizes ---- */

/* Outer size of a window with the given style whose client area holds the
   40 x 20 grid in the library's default font (12-pixel OEM fixed pitch),
   with the 2-pixel margin the terminal keeps at its top left. */
static void terminalSize(DWORD style, DWORD exStyle, int *width, int *height)
{
    HDC dc = GetDC(NULL);
    HFONT font = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0,
        FIXED_PITCH | FF_MODERN, "");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    RECT rect;

    memset(&metrics, 0, sizeof metrics);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(NULL, dc);

    rect.left = 0;
    rect.top = 0;
    rect.right = ZOTTA_COLUMNS * metrics.tmAveCharWidth + 4;
    rect.bottom = ZOTTA_ROWS * (metrics.tmHeight + metrics.tmExternalLeading) + 4;
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

/* ---- What the host says about a terminal ---- */

/* The view of a terminal that its title, the status bar and the menu are
   made from; host holds the 40 bytes that view->host points to. */
static void viewOf(Terminal *terminal, ZtView *view, char *host)
{
    int connected = ttyIsConnected(terminal->window);
    int tcpPort = 0;

    if (connected) {
        terminal->kind = connectedKind(terminal);
    }
    memset(view, 0, sizeof *view);
    view->network = terminal->kind == TERM_NETWORK;
    view->role = terminal->role;
    if (connected) {
        view->phase = ZT_PHASE_CONNECTED;
    } else if (terminal->listening) {
        view->phase = ZT_PHASE_LISTENING;
    } else if (terminal->listenFailed) {
        view->phase = ZT_PHASE_LISTEN_FAILED;
    } else if (terminal->lost) {
        view->phase = ZT_PHASE_LOST;
    } else {
        view->phase = ZT_PHASE_IDLE;
    }
    view->comPort = ttyGetPort(terminal->window);
    view->baudRate = (unsigned long)ttyGetBaudRate(terminal->window);
    host[0] = '\0';
    ttyGetHostName(terminal->window, host);
    view->host = host;
    ttyGetTCPIPPort(terminal->window, &tcpPort);
    view->tcpPort = (unsigned)tcpPort;
    view->peer = terminal->peer;
    view->lastPeer = terminal->lastPeer;
    view->received = terminal->received;
    view->lastText = terminal->lastText;
}

static void enableItem(HMENU menu, UINT id, int enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

static void enableCommand(UINT id, int enabled)
{
    enableItem(terminalMenu, id, enabled);
}

static void checkCommand(UINT id, int checked)
{
    CheckMenuItem(terminalMenu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

/* The Terminal menu is kept current with every change, not only when it
   opens, so that what it shows is true whenever it is looked at. */
static void applyCommands(const ZtCommands *commands)
{
    enableCommand(CMD_SETTINGS, commands->settings);
    enableCommand(CMD_CONNECT, commands->connect);
    enableCommand(CMD_DISCONNECT, commands->disconnect);
    enableCommand(CMD_LISTEN, commands->listen);
    enableCommand(CMD_GATEWAY_SERIAL, commands->gatewaySerial);
    enableCommand(CMD_GATEWAY_INTERNET, commands->gatewayInternet);
    checkCommand(CMD_LISTEN, commands->listenChecked);
    checkCommand(CMD_GATEWAY_SERIAL, commands->serialChecked);
    checkCommand(CMD_GATEWAY_INTERNET, commands->internetChecked);
}

static int commandAllowed(const ZtCommands *commands, WORD command)
{
    switch (command) {
    case CMD_SETTINGS: return commands->settings;
    case CMD_CONNECT: return commands->connect;
    case CMD_DISCONNECT: return commands->disconnect;
    case CMD_LISTEN: return commands->listen;
    case CMD_GATEWAY_SERIAL: return commands->gatewaySerial;
    case CMD_GATEWAY_INTERNET: return commands->gatewayInternet;
    default: return 0;
    }
}

static int textWidth(HDC dc, const char *text)
{
    SIZE size;
    if (!GetTextExtentPoint32A(dc, text, (int)strlen(text), &size)) {
        return 0;
    }
    return size.cx;
}

/* Sizes the first part to its text, so that the state is never cut, and
   shortens the received tail in the second part until it fits. */
static void showStatus(const char *state, const ZtView *view)
{
    static char shownState[96];
    static char shownDetail[128];
    static int shownWidth = -1;
    char detail[128];
    HDC dc = GetDC(statusBar);
    HFONT font = (HFONT)SendMessageA(statusBar, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font != NULL ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    int parts[2];
    int room;
    int reset = 0;
    size_t tail = LAST_TEXT_SIZE;

    GetClientRect(statusBar, &client);
    parts[0] = textWidth(dc, state) + STATUS_PAD;
    parts[1] = -1;
    room = client.right - parts[0] - STATUS_PAD - GetSystemMetrics(SM_CXVSCROLL);
    detail[0] = '\0';
    while (view != NULL) {
        ztDescribeDetail(view, tail, detail, sizeof detail);
        if (tail == 0 || textWidth(dc, detail) <= room) {
            break;
        }
        tail--;
    }
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);

    /* Texts are set only when they change, so the bar does not flicker
       at every tick; new parts take both again. */
    if (parts[0] != shownWidth) {
        SendMessageA(statusBar, SB_SETPARTS, 2, (LPARAM)parts);
        shownWidth = parts[0];
        reset = 1;
    }
    if (reset || strcmp(state, shownState) != 0) {
        snprintf(shownState, sizeof shownState, "%s", state);
        SendMessageA(statusBar, SB_SETTEXTA, 0, (LPARAM)state);
    }
    if (reset || strcmp(detail, shownDetail) != 0) {
        snprintf(shownDetail, sizeof shownDetail, "%s", detail);
        SendMessageA(statusBar, SB_SETTEXTA, 1, (LPARAM)detail);
    }
}

static int hasMdiChild(void)
{
    int i;
    for (i = 0; i < terminalCount; i++) {
        if (!terminals[i].topLevel && IsWindow(terminals[i].window)) {
            return 1;
        }
    }
    return 0;
}

/* Every terminal's title tells its state; the status bar and the Terminal
   menu tell those of the current terminal. */
static void updateStatus(void)
{
    Terminal *current = currentTerminal();
    ZtCommands commands;
    char state[96];
    char host[40];
    ZtView view;
    int i;

    for (i = 0; i < terminalCount; i++) {
        char shown[96];
        if (!IsWindow(terminals[i].window)) {
            continue;
        }
        viewOf(&terminals[i], &view, host);
        ztDescribeState(&view, state, sizeof state);
        shown[0] = '\0';
        GetWindowTextA(terminals[i].window, shown, sizeof shown);
        if (strcmp(shown, state) != 0) {
            SetWindowTextA(terminals[i].window, state);
        }
    }

    if (current == NULL) {
        showStatus("No terminal open", NULL);
        ztAvailableCommands(NULL, &commands);
    } else {
        viewOf(current, &view, host);
        ztDescribeState(&view, state, sizeof state);
        showStatus(state, &view);
        ztAvailableCommands(&view, &commands);
    }
    applyCommands(&commands);

    /* The Window menu arranges MDI children; top-level terminals are not. */
    enableItem(windowMenu, IDM_CASCADE, hasMdiChild());
    enableItem(windowMenu, IDM_TILE, hasMdiChild());
    enableItem(windowMenu, IDM_ARRANGE, hasMdiChild());
}

/* ---- Polling ---- */

static void rememberTail(Terminal *terminal, const char *data, int count)
{
    size_t used = 0;
    int start = count > (int)sizeof terminal->lastText - 1
        ? count - ((int)sizeof terminal->lastText - 1) : 0;
    int i;

    for (i = start; i < count; i++) {
        unsigned char c = (unsigned char)data[i];
        terminal->lastText[used++] = (c >= 32 && c < 127) ? (char)c : '.';
    }
    terminal->lastText[used] = '\0';
}

static void typePending(Terminal *terminal)
{
    const char *c;
    for (c = terminal->pendingType; *c != '\0'; c++) {
        PostMessageA(terminal->window, WM_CHAR, (WPARAM)(unsigned char)*c, 1);
    }
    terminal->pendingType[0] = '\0';
}

static void pullReceived(Terminal *terminal)
{
    char buffer[1024];
    int count;
    while ((count = ttySocketRecv(terminal->window, buffer, sizeof buffer)) > 0) {
        terminal->received += (unsigned long)count;
        rememberTail(terminal, buffer, count);
    }
}

static void pollTerminals(void)
{
    int i;

    forgetClosedTerminals();
    /* ttyGetTimer says 0 while a library dialog or box is up. */
    if (!ttyGetTimer(frameWindow)) {
        return;
    }
    /* The drain gives the thread back only once a message waits and the
       device is empty; this one makes each drain end at its first empty
       read instead of at the next timer tick. */
    PostMessageA(frameWindow, WM_NULL, 0, 0);

    for (i = 0; i < terminalCount; i++) {
        HWND window = terminals[i].window;
        Terminal *terminal = &terminals[i];
        if (!ttyIsConnected(window)) {
            continue;
        }
        terminal->kind = connectedKind(terminal);
        if (terminal->kind == TERM_SERIAL) {
            SendMessageA(window, WM_COMMNOTIFY, 0, CN_EVENT);
            /* The drain runs messages; the table may have changed. */
            terminal = findTerminal(window);
            if (terminal == NULL) {
                continue;
            }
        } else {
            pullReceived(terminal);
        }
        if (terminal->pendingType[0] != '\0') {
            typePending(terminal);
        }
    }
    updateStatus();
}

/* ---- Connections ---- */

static void resetTraffic(Terminal *terminal)
{
    terminal->received = 0;
    terminal->lastText[0] = '\0';
}

static unsigned portOf(DWORD field)
{
    /* MIB_TCPROW keeps ports in network byte order in the low 16 bits. */
    return ((field & 0xFFu) << 8) | ((field >> 8) & 0xFFu);
}

/* The library does not tell a host whom it accepted; the system's table of
   connections does: the established one whose local port is ours. */
static void findPeer(unsigned port, char *peer, size_t size)
{
    MIB_TCPTABLE *table = NULL;
    DWORD bytes = 0;
    DWORD i;

    peer[0] = '\0';
    if (GetTcpTable(NULL, &bytes, FALSE) != ERROR_INSUFFICIENT_BUFFER) {
        return;
    }
    /* Room for a few connections made between the two calls. */
    bytes += 8 * sizeof(MIB_TCPROW);
    table = (MIB_TCPTABLE *)malloc(bytes);
    if (table != NULL && GetTcpTable(table, &bytes, FALSE) == NO_ERROR) {
        for (i = 0; i < table->dwNumEntries; i++) {
            const MIB_TCPROW *row = &table->table[i];
            if (row->dwState == MIB_TCP_STATE_ESTAB && portOf(row->dwLocalPort) == port) {
                const unsigned char *a = (const unsigned char *)&row->dwRemoteAddr;
                snprintf(peer, size, "%u.%u.%u.%u:%u", a[0], a[1], a[2], a[3],
                    portOf(row->dwRemotePort));
                break;
            }
        }
    }
    free(table);
}

/* Starts listening on the terminal's port; a port that cannot be listened
   on ends the loop and says so in the status bar (the library writes its
   own line into the terminal). */
static void startListening(Terminal *terminal)
{
    int ok = ttySocketListen(terminal->window) == 1;

    terminal->role = ZT_ROLE_SERVER;
    terminal->listening = ok;
    terminal->serving = ok;
    terminal->listenFailed = !ok;
    terminal->lost = 0;
    terminal->peer[0] = '\0';
}

/* Listen toggles: the host runs it itself, since the library's command
   does not say whether listening started. */
static void toggleListening(HWND window)
{
    Terminal *terminal = findTerminal(window);

    if (terminal == NULL || terminal->kind != TERM_NETWORK || ttyIsConnected(window)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (terminal->listening) {
        ttySocketListen(window);
        terminal->listening = 0;
        terminal->serving = 0;
        terminal->lastPeer[0] = '\0';
    } else {
        startListening(terminal);
    }
}

/* A connection ended (the peer left, or Disconnect): a server listens for
   the next peer on the same port. */
static void connectionEnded(Terminal *terminal, int peerLeft)
{
    if (terminal->serving) {
        snprintf(terminal->lastPeer, sizeof terminal->lastPeer, "%s",
            terminal->peer[0] != '\0' ? terminal->peer : "The peer");
        startListening(terminal);
    } else {
        terminal->lost = peerLeft;
    }
    terminal->peer[0] = '\0';
}

static void afterCommand(HWND window, WORD command)
{
    /* The command may have run a dialog or a box: look the terminal up
       again. */
    Terminal *terminal = findTerminal(window);
    int connected = ttyIsConnected(window);

    if (terminal == NULL) {
        return;
    }
    switch (command) {
    case CMD_CONNECT:
        if (connected) {
            terminal->kind = connectedKind(terminal);
            terminal->role = ZT_ROLE_CLIENT;
            terminal->lost = 0;
            terminal->listenFailed = 0;
            resetTraffic(terminal);
        }
        break;
    case CMD_DISCONNECT:
        if (!connected) {
            connectionEnded(terminal, 0);
        }
        break;
    case CMD_GATEWAY_INTERNET:
    case CMD_GATEWAY_SERIAL:
        if (!connected && !terminal->listening) {
            terminal->kind = command == CMD_GATEWAY_INTERNET ? TERM_NETWORK : TERM_SERIAL;
            terminal->lost = 0;
            terminal->listenFailed = 0;
        }
        break;
    default:
        break;
    }
}

static void afterAccept(HWND window)
{
    Terminal *terminal = findTerminal(window);
    int tcpPort = 0;

    if (terminal == NULL || !terminal->listening || !ttyIsConnected(window)) {
        return;
    }
    terminal->listening = 0;
    terminal->lastPeer[0] = '\0';
    ttyGetTCPIPPort(window, &tcpPort);
    findPeer((unsigned)tcpPort, terminal->peer, sizeof terminal->peer);
    resetTraffic(terminal);
}

/* Sees every message of a terminal before the library does, for the
   commands of its own menu as much as for those the frame forwards. */
static LRESULT CALLBACK terminalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC library = (WNDPROC)GetClassLongPtrA(window, GCLP_WNDPROC);
    Terminal *terminal;
    LRESULT result;

    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == CMD_LISTEN) {
            toggleListening(window);
            updateStatus();
            return 0;
        }
        result = CallWindowProcA(library, window, message, wParam, lParam);
        afterCommand(window, LOWORD(wParam));
        updateStatus();
        return result;
    case WM_SOCKET_ACCEPT:
        result = CallWindowProcA(library, window, message, wParam, lParam);
        afterAccept(window);
        updateStatus();
        return result;
    case WM_SOCKET_EVENT:
        terminal = findTerminal(window);
        if (WSAGETSELECTEVENT(lParam) != FD_CLOSE || terminal == NULL || !ttyIsConnected(window)) {
            break;
        }
        pullReceived(terminal);
        if (terminal->serving) {
            /* A server goes on without the library's "Connection lost" box:
               it is a state, shown in the title and the status bar. While
               connected, a close can only be the current connection's: one
               for an earlier socket was queued before that socket closed,
               so ahead of the accept that made this connection. */
            ttyCloseConnection(window);
            connectionEnded(terminal, 1);
            updateStatus();
            return 0;
        }
        terminal->lost = 1;
        /* The library closes and shows its box, which runs messages. */
        result = CallWindowProcA(library, window, message, wParam, lParam);
        terminal = findTerminal(window);
        if (terminal != NULL) {
            if (ttyIsConnected(window)) {
                terminal->lost = 0; /* a notification for an older socket */
            } else {
                terminal->peer[0] = '\0';
            }
        }
        updateStatus();
        return result;
    default:
        break;
    }
    return CallWindowProcA(library, window, message, wParam, lParam);
}

/* ---- Opening terminals ---- */

static Terminal *newTerminal(int topLevel)
{
    Terminal *terminal;
    HWND window;
    int width, height;

    forgetClosedTerminals();
    if (terminalCount == MAX_TERMINALS) {
        errorBox("Too many terminals are open.");
        return NULL;
    }
    if (topLevel) {
        int count = terminalCount;
        terminalSize(TTY_TOPLEVEL_STYLE, 0, &width, &height);
        /* The class menu takes a row above the client area. */
        height += GetSystemMetrics(SM_CYMENU);
        window = ttyCreateTTYWindow(appInstance, frameWindow, 60 + 24 * count,
            60 + 24 * count, width, height);
    } else {
        MDICREATESTRUCTA create;
        terminalSize(MDI_CHILD_STYLE, WS_EX_MDICHILD, &width, &height);
        memset(&create, 0, sizeof create);
        create.szClass = ZOTTA_MDI_WND_CLASS;
        create.szTitle = "Terminal";
        create.hOwner = appInstance;
        create.x = CW_USEDEFAULT;
        create.y = CW_USEDEFAULT;
        create.cx = width;
        create.cy = height;
        window = (HWND)SendMessageA(mdiClient, WM_MDICREATE, 0, (LPARAM)&create);
    }
    if (window == NULL || !ttyIsTTYWnd(window)) {
        errorBox("The terminal window could not be created.");
        return NULL;
    }
    terminal = &terminals[terminalCount++];
    memset(terminal, 0, sizeof *terminal);
    terminal->window = window;
    terminal->kind = TERM_SERIAL;
    terminal->topLevel = topLevel;
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)terminalProc);
    return terminal;
}

static void openFromOptions(void)
{
    char text[200];
    Terminal *terminal;
    HWND window;
    int rc;

    terminal = newTerminal(options.topLevel);
    if (terminal == NULL) {
        return;
    }
    window = terminal->window;
    if (options.hasTypeText) {
        snprintf(terminal->pendingType, sizeof terminal->pendingType, "%s\r", options.typeText);
    }

    switch (options.openKind) {
    case ZT_OPEN_SERIAL:
        ttySetPort(window, options.comPort);
        ttySetBaudRate(window, (DWORD)options.baudRate);
        /* The drain that follows a successful open returns once a message
           waits in this thread's queue. */
        PostMessageA(frameWindow, WM_NULL, 0, 0);
        rc = ttyOpenConnection(window, 0);
        if (rc == -1 || rc == -2) {
            char name[32];
            if (options.comPort >= 5) {
                snprintf(name, sizeof name, "TELNET (port %d)", options.comPort);
            } else {
                snprintf(name, sizeof name, "COM%d", options.comPort);
            }
            if (rc == -1) {
                snprintf(text, sizeof text, "Could not open %s: the port is missing or in use.",
                    name);
            } else {
                snprintf(text, sizeof text, "%s does not accept %lu baud.", name,
                    options.baudRate);
            }
            errorBox(text);
        }
        break;
    case ZT_OPEN_CONNECT:
        terminal->kind = TERM_NETWORK;
        terminal->role = ZT_ROLE_CLIENT;
        ttyCommToSocket(window);
        ttySetHostName(window, options.host);
        ttySetTCPIPPort(window, options.tcpPort);
        if (ttyOpenConnection(window, 0) != 1) {
            snprintf(text, sizeof text,
                "Could not connect to %s:%u (the terminal shows why).",
                options.host, options.tcpPort);
            errorBox(text);
        }
        break;
    case ZT_OPEN_LISTEN:
        terminal->kind = TERM_NETWORK;
        ttyCommToSocket(window);
        ttySetTCPIPPort(window, options.tcpPort);
        startListening(terminal);
        break;
    default:
        break;
    }
    SetFocus(window);
    updateStatus();
}

/* ---- Frame ---- */

static HMENU buildMenu(void)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();

    terminalMenu = CreatePopupMenu();
    windowMenu = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, IDM_NEW_CHILD, "&New Terminal");
    AppendMenuA(file, MF_STRING, IDM_NEW_WINDOW, "New Terminal &Window");
    AppendMenuA(file, MF_SEPARATOR, 0, NULL);
    AppendMenuA(file, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenuA(terminalMenu, MF_STRING, CMD_SETTINGS, "&Settings...");
    AppendMenuA(terminalMenu, MF_STRING, CMD_CONNECT, "&Connect");
    AppendMenuA(terminalMenu, MF_STRING, CMD_DISCONNECT, "&Disconnect");
    AppendMenuA(terminalMenu, MF_STRING, CMD_LISTEN, "&Listen");
    AppendMenuA(terminalMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(terminalMenu, MF_STRING, CMD_GATEWAY_SERIAL, "Gateway: S&erial Port");
    AppendMenuA(terminalMenu, MF_STRING, CMD_GATEWAY_INTERNET, "Gateway: &Internet");
    AppendMenuA(windowMenu, MF_STRING, IDM_CASCADE, "&Cascade");
    AppendMenuA(windowMenu, MF_STRING, IDM_TILE, "&Tile");
    AppendMenuA(windowMenu, MF_STRING, IDM_ARRANGE, "Arrange &Icons");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)terminalMenu, "&Terminal");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)windowMenu, "&Window");
    return bar;
}

static int onFrameCreate(HWND window)
{
    CLIENTCREATESTRUCT client;

    statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
        0, 0, 0, 0, window, NULL, appInstance, NULL);
    if (statusBar == NULL) {
        return -1;
    }

    client.hWindowMenu = windowMenu;
    client.idFirstChild = IDM_FIRST_CHILD;
    mdiClient = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", NULL,
        WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
        0, 0, 0, 0, window, NULL, appInstance, &client);
    return mdiClient != NULL ? 0 : -1;
}

static void onFrameSize(HWND window)
{
    RECT client, status;

    SendMessageA(statusBar, WM_SIZE, 0, 0);
    GetClientRect(window, &client);
    GetWindowRect(statusBar, &status);
    MoveWindow(mdiClient, 0, 0, client.right,
        client.bottom - (status.bottom - status.top), TRUE);
    /* The parts follow the texts; the received tail follows the room. */
    updateStatus();
}

/* Terminal commands go to the terminal the status bar describes, which
   handles them like the commands of a top-level TTY window's own menu. A
   command that cannot be done now is greyed; one that arrives all the same
   (another program, a stale click) gets a beep rather than silence. */
static void forwardToCurrent(WORD command)
{
    Terminal *terminal = currentTerminal();
    ZtCommands commands;
    char host[40];
    ZtView view;

    if (terminal == NULL) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    viewOf(terminal, &view, host);
    ztAvailableCommands(&view, &commands);
    if (!commandAllowed(&commands, command)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    SendMessageA(terminal->window, WM_COMMAND, command, 0);
    updateStatus();
}

static LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        frameWindow = window;
        return onFrameCreate(window);
    case WM_SIZE:
        onFrameSize(window);
        return 0;
    case WM_INITMENUPOPUP:
        updateStatus();
        break;
    case WM_TIMER:
        if (wParam == POLL_TIMER) {
            pollTerminals();
        }
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_NEW_CHILD:
            newTerminal(0);
            updateStatus();
            return 0;
        case IDM_NEW_WINDOW:
            newTerminal(1);
            updateStatus();
            return 0;
        case IDM_EXIT:
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case IDM_CASCADE:
            SendMessageA(mdiClient, WM_MDICASCADE, 0, 0);
            return 0;
        case IDM_TILE:
            SendMessageA(mdiClient, WM_MDITILE, MDITILE_VERTICAL, 0);
            return 0;
        case IDM_ARRANGE:
            SendMessageA(mdiClient, WM_MDIICONARRANGE, 0, 0);
            return 0;
        case CMD_SETTINGS:
        case CMD_CONNECT:
        case CMD_DISCONNECT:
        case CMD_LISTEN:
        case CMD_GATEWAY_SERIAL:
        case CMD_GATEWAY_INTERNET:
            forwardToCurrent(LOWORD(wParam));
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        KillTimer(window, POLL_TIMER);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefFrameProcA(window, mdiClient, message, wParam, lParam);
}

/* Widens the frame, when its default size is narrower, so that the status
   bar holds the longest pairs of texts it shows, whatever the font. */
static void widenForStatus(void)
{
    static const char *const samples[][2] = {
        {"Peer 255.255.255.255:65535 on port 65535", "65535 bytes in, last \"a line of text\""},
        {"Connection to 127.0.0.1:65535 lost", "The peer closed the connection"},
        {"Not listening (port 65535)", "The port is in use or not allowed"},
        {"TELNET (port 255) at 115200 baud: connected", "Data shows in the window"},
    };
    HDC dc = GetDC(statusBar);
    HFONT font = (HFONT)SendMessageA(statusBar, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font != NULL ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    RECT client, outer;
    int need = 0;
    size_t i;

    for (i = 0; i < sizeof samples / sizeof samples[0]; i++) {
        int width = textWidth(dc, samples[i][0]) + textWidth(dc, samples[i][1])
            + 2 * STATUS_PAD + GetSystemMetrics(SM_CXVSCROLL);
        if (width > need) {
            need = width;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);

    GetClientRect(frameWindow, &client);
    if (need > client.right) {
        GetWindowRect(frameWindow, &outer);
        SetWindowPos(frameWindow, NULL, 0, 0, outer.right - outer.left + need - client.right,
            outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

static int registerFrameClass(void)
{
    WNDCLASSA wc;

    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = frameProc;
    wc.hInstance = appInstance;
    /* The library's icon 400 suits the frame as well. */
    wc.hIcon = LoadIconA(GetModuleHandleA("ZOTTA.dll"), MAKEINTRESOURCEA(ZOTTA_ICON_ID));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = FRAME_CLASS;
    return RegisterClassA(&wc) != 0;
}

static void frameSize(int *width, int *height)
{
    RECT rect;
    int childWidth, childHeight;

    terminalSize(MDI_CHILD_STYLE, WS_EX_MDICHILD, &childWidth, &childHeight);
    rect.left = 0;
    rect.top = 0;
    rect.right = childWidth + 24;
    rect.bottom = childHeight + 24 + GetSystemMetrics(SM_CYMENU);
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    INITCOMMONCONTROLSEX controls;
    size_t errorSize = ztErrorSize(__argc, __argv);
    char *error = (char *)malloc(errorSize);
    MSG message;
    int width, height, x, y;
    int parsed;

    (void)previous;
    (void)commandLine;
    appInstance = instance;

    if (error == NULL) {
        report(STD_ERROR_HANDLE, "zottaterm: out of memory\n", MB_OK | MB_ICONERROR);
        return 1;
    }
    parsed = ztParseOptions(__argc, __argv, &options, error, errorSize);
    if (parsed == ZT_PARSE_HELP) {
        free(error);
        report(STD_OUTPUT_HANDLE, ztUsageText(), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (parsed != ZT_PARSE_OK) {
        /* Sized to the message, which quotes the argument in full. */
        size_t size = strlen(error) + strlen(ztUsageText()) + 16;
        char *text = (char *)malloc(size);
        if (text != NULL) {
            snprintf(text, size, "zottaterm: %s\n\n%s", error, ztUsageText());
            report(STD_ERROR_HANDLE, text, MB_OK | MB_ICONERROR);
            free(text);
        } else {
            report(STD_ERROR_HANDLE, error, MB_OK | MB_ICONERROR);
        }
        free(error);
        return 2;
    }
    free(error);

    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    if (!registerFrameClass()) {
        report(STD_ERROR_HANDLE, "zottaterm: the main window class could not be registered\n", MB_OK);
        return 1;
    }

    if (options.hasGeometry) {
        width = options.width;
        height = options.height;
        x = options.x;
        y = options.y;
    } else {
        frameSize(&width, &height);
        x = CW_USEDEFAULT;
        y = CW_USEDEFAULT;
    }
    if (CreateWindowExA(0, FRAME_CLASS, FRAME_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
            x, y, width, height, NULL, buildMenu(), instance, NULL) == NULL) {
        report(STD_ERROR_HANDLE, "zottaterm: the main window could not be created\n", MB_OK);
        return 1;
    }
    if (!options.hasGeometry) {
        widenForStatus();
    }
    ShowWindow(frameWindow, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(frameWindow);
    SetTimer(frameWindow, POLL_TIMER, options.pollMs, NULL);
    openFromOptions();

    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (!TranslateMDISysAccel(mdiClient, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return (int)message.wParam;
}
