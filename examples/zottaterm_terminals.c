/*
 * zottaterm_terminals.c - the sample host's terminals: TTY windows of the
 * library, opened as MDI children or top-level windows.
 *
 * The host keeps no copy of the library's state. Whenever it shows or
 * decides anything it asks: ttyIsConnected, and for what no export tells
 * (is the window listening, is it in network mode, which socket or device
 * it holds) the window's record, whose layout zotta.h gives. What it keeps
 * itself is only what the library cannot tell: how a connection was made
 * (the host name typed, whether it was accepted from a listen), how the
 * last one ended, and what was received on it.
 *
 * Each terminal's window is subclassed, so that every command reaches the
 * same checks whichever way it comes (the frame's menu, the terminal's own
 * menu, another program's message): one that the state does not allow is
 * refused with a beep before the library sees it. A terminal serving on a
 * port listens again whenever its accepted connection ends.
 */
#include "zottaterm.h"

#include <commdlg.h>

#include <stdio.h>
#include <string.h>

#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044
#endif
#ifndef CN_EVENT
#define CN_EVENT 0x04
#endif

#define LAST_TEXT_SIZE 48

/* Style the library gives a window of ZOTTAWndClass (no system menu). */
#define TTY_TOPLEVEL_STYLE 0x80C70000UL
#define MDI_CHILD_STYLE (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW)

/* How the last connection or listening socket ended, for the words of a
   terminal that holds neither. */
enum Ending { ENDED_NONE, ENDED_LOST, ENDED_LISTEN_OFF, ENDED_LISTEN_FAILED };

/* The fields go in the order of what they describe; the padding that
   costs is a few bytes for each of the few terminals. */
typedef struct Terminal { /* NOLINT(clang-analyzer-optin.performance.Padding) */
    HWND window;
    int topLevel;
    /* The connection as it was made, valid while the record holds the
       socket or device handle it was made with (madeKey). */
    UINT_PTR madeKey;
    int madeServed;              /* accepted from a listen */
    int madeComPort;
    char madeDevice[ZT_DEVICE_MAX + 1];
    char madeHost[ZT_HOST_MAX + 1];      /* a client's host; a server's listen address */
    unsigned madePort;
    int ended;                   /* Ending, while neither connected nor listening */
    char endedHost[ZT_HOST_MAX + 1]; /* the lost connection */
    unsigned endedPort;
    char lastPeer[ZT_PEER_MAX + 1]; /* the peer that left before this listen */
    char listenAddress[ZT_ADDRESS_MAX + 1]; /* where it serves; "" every interface */
    unsigned long received;      /* network bytes pulled on this connection */
    char lastText[LAST_TEXT_SIZE]; /* printable tail of the last network block */
    char pendingType[ZT_TYPE_MAX + 2]; /* typed once the terminal is connected */
    char logPath[MAX_PATH];      /* the file its log goes to; "" none */
} Terminal;

static Terminal terminals[MAX_TERMINALS];
static int terminalCount;

/* What the library says about a window now. */
typedef struct Live {
    int connected;
    int listening;
    int network;
    UINT_PTR key; /* the socket (connection or listening) or serial device held */
} Live;

/* ---- The table ---- */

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

static void forgetTerminal(HWND window)
{
    Terminal *terminal = findTerminal(window);
    if (terminal != NULL) {
        *terminal = terminals[--terminalCount];
    }
}

int listTerminals(HWND *windows, int room)
{
    int i;
    for (i = 0; i < terminalCount && i < room; i++) {
        windows[i] = terminals[i].window;
    }
    return i;
}

HWND currentTerminal(void)
{
    HWND active = (HWND)SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, 0);

    if (active != NULL && findTerminal(active) != NULL) {
        return active;
    }
    return terminalCount > 0 ? terminals[terminalCount - 1].window : NULL;
}

int isMdiChild(HWND window)
{
    Terminal *terminal = findTerminal(window);
    return terminal != NULL && !terminal->topLevel;
}

/* ---- Asking the library ---- */

/* The record of a window of this process is the block whose handle is in
   the window's extra word, locked while it is read. */
static int readLive(HWND window, Live *live)
{
    HGLOBAL block = (HGLOBAL)GetWindowLongPtrA(window, 0);
    const TtyState *state = block != NULL ? (const TtyState *)GlobalLock(block) : NULL;

    memset(live, 0, sizeof *live);
    if (state == NULL) {
        return 0;
    }
    live->listening = state->listening != 0;
    live->network = state->networkMode != 0;
    live->key = live->network || live->listening ? (UINT_PTR)state->socket
                                                 : (UINT_PTR)state->commHandle;
    GlobalUnlock(block);
    live->connected = ttyIsConnected(window);
    return 1;
}

static void addressText(const struct sockaddr_in *address, char *text, size_t size)
{
    const unsigned char *a = (const unsigned char *)&address->sin_addr;
    (void)snprintf(text, size, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
}

/* The local address and port a socket is bound to. */
static unsigned localPlace(UINT_PTR sock, char *text, size_t size)
{
    struct sockaddr_in address;
    int length = sizeof address;

    text[0] = '\0';
    memset(&address, 0, sizeof address);
    if (getsockname((SOCKET)sock, (struct sockaddr *)&address, &length) != 0) {
        return 0;
    }
    addressText(&address, text, size);
    return ntohs(address.sin_port);
}

static void peerOf(UINT_PTR sock, char *text, size_t size)
{
    struct sockaddr_in address;
    int length = sizeof address;
    size_t used;

    text[0] = '\0';
    memset(&address, 0, sizeof address);
    if (getpeername((SOCKET)sock, (struct sockaddr *)&address, &length) == 0) {
        addressText(&address, text, size);
        used = strlen(text);
        (void)snprintf(text + used, size - used, ":%u", ntohs(address.sin_port));
    }
}

static unsigned tcpPortSetting(HWND window)
{
    int port = 0;
    ttyGetTCPIPPort(window, &port);
    return (unsigned)port;
}

/* Notes how the connection the window holds now was made, from the
   settings it was made with; 0 when it holds none. */
static int noteConnection(HWND window, int served)
{
    Terminal *terminal = findTerminal(window);
    Live live;

    if (terminal == NULL || !readLive(window, &live) || !live.connected) {
        return 0;
    }
    terminal->madeKey = live.key;
    terminal->madeServed = served;
    terminal->madeComPort = ttyGetPort(window);
    terminal->madeDevice[0] = '\0';
    ttyGetDeviceName(window, terminal->madeDevice, sizeof terminal->madeDevice);
    terminal->madeHost[0] = '\0';
    if (served) {
        (void)snprintf(terminal->madeHost, sizeof terminal->madeHost, "%s",
            terminal->listenAddress);
    } else {
        ttyGetHostName(window, terminal->madeHost);
    }
    terminal->madePort = tcpPortSetting(window);
    terminal->ended = ENDED_NONE;
    terminal->received = 0;
    terminal->lastText[0] = '\0';
    return 1;
}

void viewTerminal(HWND window, TerminalView *out)
{
    Terminal *terminal = findTerminal(window);
    ZtView *view = &out->view;
    Live live;

    memset(out, 0, sizeof *out);
    if (terminal == NULL || !readLive(window, &live)) {
        return;
    }
    if (live.connected && live.key != terminal->madeKey) {
        /* Made some way this host did not see: as the settings say. */
        noteConnection(window, 0);
    }
    view->network = live.network;
    view->baudRate = (unsigned long)ttyGetBaudRate(window);
    view->nextComPort = ttyGetPort(window);
    ttyGetDeviceName(window, out->nextDevice, sizeof out->nextDevice);
    view->nextDevice = out->nextDevice;
    view->device = out->device;
    view->listenAddress = out->listenAddress;
    ttyGetHostName(window, out->nextHost);
    view->nextHost = out->nextHost;
    view->nextPort = tcpPortSetting(window);
    view->host = out->host;
    view->peer = out->peer;
    view->lastPeer = terminal->lastPeer;
    view->received = terminal->received;
    view->lastText = terminal->lastText;
    {
        /* The file's own name: the status bar has little room. */
        const char *name = strrchr(terminal->logPath, '\\');
        view->logFile = name ? name + 1 : terminal->logPath;
    }

    /* Idle, the words are those of the settings and of how it ended. */
    view->comPort = view->nextComPort;
    (void)snprintf(out->device, sizeof out->device, "%s", out->nextDevice);
    (void)snprintf(out->listenAddress, sizeof out->listenAddress, "%s", terminal->listenAddress);
    (void)snprintf(out->host, sizeof out->host, "%s", out->nextHost);
    view->tcpPort = view->nextPort;
    if (live.connected) {
        view->phase = ZT_PHASE_CONNECTED;
        view->comPort = terminal->madeComPort;
        (void)snprintf(out->device, sizeof out->device, "%s", terminal->madeDevice);
        if (terminal->madeServed) {
            char local[ZT_ADDRESS_MAX + 1];
            view->role = ZT_ROLE_SERVER;
            /* The accepted socket's own address is the interface the peer
               came in on; the words say where the server listened. */
            view->tcpPort = localPlace(live.key, local, sizeof local);
            (void)snprintf(out->listenAddress, sizeof out->listenAddress, "%s",
                terminal->madeHost);
            peerOf(live.key, out->peer, sizeof out->peer);
        } else {
            (void)snprintf(out->host, sizeof out->host, "%s", terminal->madeHost);
            view->tcpPort = terminal->madePort;
        }
    } else if (live.listening) {
        view->phase = ZT_PHASE_LISTENING;
        view->role = ZT_ROLE_SERVER;
        view->tcpPort = localPlace(live.key, out->listenAddress, sizeof out->listenAddress);
    } else if (terminal->ended == ENDED_LOST) {
        view->phase = ZT_PHASE_LOST;
        (void)snprintf(out->host, sizeof out->host, "%s", terminal->endedHost);
        view->tcpPort = terminal->endedPort;
    } else if (terminal->ended == ENDED_LISTEN_OFF || terminal->ended == ENDED_LISTEN_FAILED) {
        view->role = ZT_ROLE_SERVER;
        view->phase = terminal->ended == ENDED_LISTEN_FAILED ? ZT_PHASE_LISTEN_FAILED
                                                             : ZT_PHASE_IDLE;
    }
}

/* ---- Serving ---- */

/* Starts listening on the port of the settings; a port that cannot be
   listened on says so in the status bar (the library writes its own line
   into the terminal). leftPeer names the peer whose leaving led here. */
static void startListening(HWND window, const char *leftPeer)
{
    Terminal *terminal = findTerminal(window);
    Live live;

    /* Listen is a toggle: only a window that holds nothing starts. */
    if (terminal == NULL || !readLive(window, &live) || live.connected || live.listening) {
        return;
    }
    /* On one address the library listens with exclusive use of the port;
       on every interface as it always has. */
    if (terminal->listenAddress[0] != '\0') {
        terminal->ended = ttySocketListenOn(window, terminal->listenAddress) == 1
            ? ENDED_NONE : ENDED_LISTEN_FAILED;
    } else {
        terminal->ended = ttySocketListen(window) == 1 ? ENDED_NONE : ENDED_LISTEN_FAILED;
    }
    (void)snprintf(terminal->lastPeer, sizeof terminal->lastPeer, "%s", leftPeer);
}

static int isServed(Terminal *terminal, const Live *live)
{
    return live->connected && live->network && terminal->madeServed
        && terminal->madeKey == live->key;
}

/* Ends the connection; a server listens for the next peer. */
static void endConnection(HWND window)
{
    Terminal *terminal = findTerminal(window);
    char peer[ZT_PEER_MAX + 1];
    Live live;
    int served;

    if (terminal == NULL || !readLive(window, &live) || !live.connected) {
        return;
    }
    served = isServed(terminal, &live);
    peerOf(live.key, peer, sizeof peer);
    ttyCloseConnection(window);
    terminal->madeKey = 0;
    terminal->ended = ENDED_NONE;
    if (served) {
        startListening(window, peer[0] != '\0' ? peer : "The peer");
    }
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
        terminal->lastText[used++] = (char)((c >= 32 && c < 127) ? c : '.');
    }
    terminal->lastText[used] = '\0';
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

/* The bytes a serial terminal's line sends in a second, from the record's
   settings now; a network terminal has no line time to keep to. */
static size_t linePiece(HWND window, int network, size_t whole)
{
    HGLOBAL block = (HGLOBAL)GetWindowLongPtrA(window, 0);
    const TtyState *state = block != NULL ? (const TtyState *)GlobalLock(block) : NULL;
    unsigned long piece;

    if (state == NULL || network) {
        if (state != NULL) {
            GlobalUnlock(block);
        }
        return whole;
    }
    piece = ztLineBytesPerSecond(state->baudRate, state->byteSize, state->parity,
        state->stopBits);
    GlobalUnlock(block);
    return piece < whole ? (size_t)piece : whole;
}

/* The text is typed a second of line time at each tick: each character's
   write waits for the line, and posted characters go before input and
   painting, so a whole text at a slow rate would freeze the frame. */
static void typePending(Terminal *terminal, int network)
{
    size_t left = strlen(terminal->pendingType);
    size_t piece = linePiece(terminal->window, network, left);
    size_t i;

    for (i = 0; i < piece; i++) {
        PostMessageA(terminal->window, WM_CHAR, (WPARAM)(unsigned char)terminal->pendingType[i], 1);
    }
    memmove(terminal->pendingType, terminal->pendingType + piece, left - piece + 1);
}

void pollTerminals(void)
{
    HWND windows[MAX_TERMINALS];
    int count = listTerminals(windows, MAX_TERMINALS);
    int i;

    /* ttyGetTimer says 0 while a library dialog or box is up. */
    if (!ttyGetTimer(frameWindow)) {
        return;
    }
    /* The drain gives the thread back only once a message waits and the
       device is empty; this one makes each drain end at its first empty
       read instead of at the next timer tick. */
    PostMessageA(frameWindow, WM_NULL, 0, 0);

    for (i = 0; i < count; i++) {
        Terminal *terminal;
        Live live;
        if (!readLive(windows[i], &live) || !live.connected) {
            continue;
        }
        if (!live.network) {
            SendMessageA(windows[i], WM_COMMNOTIFY, 0, CN_EVENT);
        }
        /* The drain runs messages; the terminal may be gone. */
        terminal = findTerminal(windows[i]);
        if (terminal == NULL) {
            continue;
        }
        if (live.network) {
            pullReceived(terminal);
        }
        if (terminal->pendingType[0] != '\0') {
            typePending(terminal, live.network);
        }
    }
    updateStatus();
}

/* ---- Commands ---- */

static int commandAllowed(const ZtCommands *commands, WORD command)
{
    switch (command) {
    case CMD_SETTINGS: return commands->settings;
    case CMD_CONNECT: return commands->connect;
    case CMD_DISCONNECT: return commands->disconnect;
    case CMD_LISTEN: return commands->listen;
    case CMD_GATEWAY_SERIAL: return commands->gatewaySerial;
    case CMD_GATEWAY_INTERNET: return commands->gatewayInternet;
    case CMD_CLOSE: return commands->close;
    default: return 1; /* not a terminal command: the library's own */
    }
}

/* Closing a terminal ends its connection or listening (the library does
   when the window goes) and removes it; the library's MDI class would
   only minimise the child. */
static void closeTerminal(HWND window)
{
    if (isMdiChild(window)) {
        SendMessageA(mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    } else {
        DestroyWindow(window);
    }
}

static void onCommand(HWND window, WNDPROC library, WPARAM wParam, LPARAM lParam)
{
    WORD command = LOWORD(wParam);
    TerminalView now;
    ZtCommands allowed;
    Terminal *terminal = findTerminal(window);

    if (terminal == NULL) {
        CallWindowProcA(library, window, WM_COMMAND, wParam, lParam);
        return;
    }
    viewTerminal(window, &now);
    ztAvailableCommands(&now.view, &allowed);
    if (!commandAllowed(&allowed, command)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    switch (command) {
    case CMD_LISTEN:
        if (now.view.phase == ZT_PHASE_LISTENING) {
            ttySocketListen(window);
            terminal->ended = ENDED_LISTEN_OFF;
        } else {
            startListening(window, "");
        }
        break;
    case CMD_DISCONNECT:
        endConnection(window);
        break;
    case CMD_CLOSE:
        closeTerminal(window);
        break;
    case CMD_GATEWAY_SERIAL:
    case CMD_GATEWAY_INTERNET:
        /* The transport in use already: nothing to do. */
        if (now.view.network == (command == CMD_GATEWAY_INTERNET)) {
            return;
        }
        CallWindowProcA(library, window, WM_COMMAND, wParam, lParam);
        terminal = findTerminal(window);
        if (terminal != NULL) {
            terminal->ended = ENDED_NONE;
        }
        break;
    case CMD_CONNECT:
        CallWindowProcA(library, window, WM_COMMAND, wParam, lParam);
        /* The library's boxes run messages: look the terminal up again. */
        terminal = findTerminal(window);
        if (terminal != NULL && !noteConnection(window, 0)) {
            terminal->ended = ENDED_NONE;
        }
        break;
    default:
        CallWindowProcA(library, window, WM_COMMAND, wParam, lParam);
        break;
    }
    updateStatus();
}

int chooseDevice(HWND window, const char *name)
{
    Live live;

    /* The library keeps an open serial line's device. */
    if (findTerminal(window) == NULL || !readLive(window, &live)
        || (live.connected && !live.network) || !ttySetDeviceName(window, name)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    updateStatus();
    return 1;
}

/* The peer closed: a server goes on without the library's "Connection
   lost" box (a state, shown in the title and the status bar); a client's
   keeps the box. */
static LRESULT onSocketEvent(HWND window, WNDPROC library, WPARAM wParam, LPARAM lParam)
{
    Terminal *terminal = findTerminal(window);
    LRESULT result;
    Live live;

    /* A close for a socket the window no longer holds is the library's to
       ignore. */
    if (terminal == NULL || WSAGETSELECTEVENT(lParam) != FD_CLOSE || !readLive(window, &live)
        || !live.connected || live.key != (UINT_PTR)wParam) {
        return CallWindowProcA(library, window, WM_SOCKET_EVENT, wParam, lParam);
    }
    pullReceived(terminal);
    if (isServed(terminal, &live)) {
        endConnection(window);
        updateStatus();
        return 0;
    }
    terminal->ended = ENDED_LOST;
    (void)snprintf(terminal->endedHost, sizeof terminal->endedHost, "%s", terminal->madeHost);
    terminal->endedPort = terminal->madePort;
    terminal->madeKey = 0;
    result = CallWindowProcA(library, window, WM_SOCKET_EVENT, wParam, lParam);
    updateStatus();
    return result;
}

/* A listening window that is connected after the library's accept
   serves the peer it accepted. */
static LRESULT onSocketAccept(HWND window, WNDPROC library, WPARAM wParam, LPARAM lParam)
{
    Live before;
    int listened = readLive(window, &before) && before.listening && !before.connected;
    LRESULT result = CallWindowProcA(library, window, WM_SOCKET_ACCEPT, wParam, lParam);

    if (listened) {
        noteConnection(window, 1);
    }
    updateStatus();
    return result;
}

/* Sees every message of a terminal before the library does. */
static LRESULT CALLBACK terminalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC library = (WNDPROC)GetClassLongPtrA(window, GCLP_WNDPROC);
    LRESULT result;

    switch (message) {
    case WM_COMMAND:
        onCommand(window, library, wParam, lParam);
        return 0;
    case WM_SOCKET_ACCEPT:
        return onSocketAccept(window, library, wParam, lParam);
    case WM_SOCKET_EVENT:
        return onSocketEvent(window, library, wParam, lParam);
    case WM_CLOSE:
        closeTerminal(window);
        updateStatus();
        return 0;
    case WM_DESTROY:
        /* The library ends the connection or listening as the window goes. */
        result = CallWindowProcA(library, window, message, wParam, lParam);
        forgetTerminal(window);
        return result;
    default:
        break;
    }
    return CallWindowProcA(library, window, message, wParam, lParam);
}

/* ---- Opening ---- */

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

void mdiChildSize(int *width, int *height)
{
    terminalSize(MDI_CHILD_STYLE, WS_EX_MDICHILD, width, height);
}

HWND openTerminal(int topLevel)
{
    Terminal *terminal;
    HWND window;
    int width, height;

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
        mdiChildSize(&width, &height);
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
    terminal->topLevel = topLevel;
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)terminalProc);
    ttySetEmulation(window, newTerminalEmulation);
    return window;
}

static void openSerial(HWND window, const ZtOptions *options)
{
    char name[ZT_DEVICE_MAX + 1];
    char text[200];
    int rc;

    ttySetPort(window, options->comPort);
    ttySetBaudRate(window, (DWORD)options->baudRate);
    if (options->device[0] != '\0' && !ttySetDeviceName(window, options->device)) {
        (void)snprintf(text, sizeof text, "The library does not take the port name %s.",
            options->device);
        errorBox(text);
        return;
    }
    /* The drain that follows a successful open returns once a message
       waits in this thread's queue. */
    PostMessageA(frameWindow, WM_NULL, 0, 0);
    rc = ttyOpenConnection(window, 0);
    if (rc == 1) {
        noteConnection(window, 0);
        return;
    }
    name[0] = '\0';
    ttyGetDeviceName(window, name, sizeof name);
    if (rc == -1) {
        (void)snprintf(text, sizeof text, "Could not open %s: the port is missing or in use.",
            name);
        errorBox(text);
    } else if (rc == -2) {
        (void)snprintf(text, sizeof text, "%s does not accept %lu baud.", name, options->baudRate);
        errorBox(text);
    }
}

void openFromOptions(const ZtOptions *options)
{
    char text[200];
    Terminal *terminal;
    HWND window = openTerminal(options->topLevel);

    if (window == NULL) {
        return;
    }
    terminal = findTerminal(window);
    if (options->hasTypeText) {
        (void)snprintf(terminal->pendingType, sizeof terminal->pendingType, "%s\r",
            options->typeText);
    }

    switch (options->openKind) {
    case ZT_OPEN_SERIAL:
        openSerial(window, options);
        break;
    case ZT_OPEN_CONNECT:
        ttyCommToSocket(window);
        ttySetHostName(window, options->host);
        ttySetTCPIPPort(window, options->tcpPort);
        if (ttyOpenConnection(window, 0) == 1) {
            noteConnection(window, 0);
        } else {
            (void)snprintf(text, sizeof text,
                "Could not connect to %s:%u (the terminal shows why).",
                options->host, options->tcpPort);
            errorBox(text);
        }
        break;
    case ZT_OPEN_LISTEN:
        ttyCommToSocket(window);
        ttySetTCPIPPort(window, options->tcpPort);
        (void)snprintf(terminal->listenAddress, sizeof terminal->listenAddress, "%s",
            options->listenAddress);
        startListening(window, "");
        break;
    default:
        break;
    }
    if (IsWindow(window)) {
        SetFocus(window);
    }
    updateStatus();
}

void toggleLog(HWND window)
{
    Terminal *terminal = findTerminal(window);
    OPENFILENAMEA dialog;
    char path[MAX_PATH] = "session.log";

    if (terminal == NULL) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (terminal->logPath[0] != '\0') {
        ttyStopLog(window);
        terminal->logPath[0] = '\0';
        updateStatus();
        return;
    }
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frameWindow;
    dialog.lpstrFilter = "Log files (*.log)\0*.log\0All files\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = "Log to File";
    dialog.lpstrDefExt = "log";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) {
        return;
    }
    /* The dialog ran messages: the terminal may have been closed. */
    terminal = findTerminal(window);
    if (terminal == NULL) {
        return;
    }
    if (!ttyStartLog(window, path, 0)) {
        char text[MAX_PATH + 32];
        (void)snprintf(text, sizeof text, "Cannot log to %s.", path);
        errorBox(text);
        return;
    }
    (void)snprintf(terminal->logPath, sizeof terminal->logPath, "%s", path);
    updateStatus();
}
