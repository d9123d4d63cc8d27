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
 * See zottaterm --help for the command line.
 */
#include <zotta.h>

#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zottaterm_options.h"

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
    int topLevel;
    unsigned long received;      /* network bytes pulled so far */
    char lastText[48];           /* printable tail of the last network block */
    char pendingType[ZT_TYPE_MAX + 2]; /* typed once the terminal is connected */
} Terminal;

static HINSTANCE appInstance;
static HWND frameWindow;
static HWND mdiClient;
static HWND statusBar;
static HMENU windowMenu;
static ZtOptions options;
static Terminal terminals[MAX_TERMINALS];
static int terminalCount;

/* ---- Messages to the user ---- */

/* Writes text to the standard error stream when there is one (a console,
   or Wine started from a shell), else shows it in a box. */
static void report(const char *text, UINT boxStyle)
{
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;

    if (err != NULL && err != INVALID_HANDLE_VALUE
        && WriteFile(err, text, (DWORD)strlen(text), &written, NULL) && written > 0) {
        return;
    }
    MessageBoxA(frameWindow, text, FRAME_TITLE, boxStyle);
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

/* ---- Status bar ---- */

static void describe(Terminal *terminal, char *text, size_t size)
{
    int connected = ttyIsConnected(terminal->window);
    int kind = connected ? connectedKind(terminal) : terminal->kind;

    if (kind == TERM_SERIAL) {
        int port = ttyGetPort(terminal->window);
        if (port >= 5) {
            snprintf(text, size, "TELNET device (port %d), %lu baud, %s", port,
                (unsigned long)ttyGetBaudRate(terminal->window),
                connected ? "connected" : "not connected");
        } else {
            snprintf(text, size, "COM%d, %lu baud, %s", port,
                (unsigned long)ttyGetBaudRate(terminal->window),
                connected ? "connected" : "not connected");
        }
    } else {
        char host[40];
        int tcpPort = 0;
        host[0] = '\0';
        ttyGetHostName(terminal->window, host);
        ttyGetTCPIPPort(terminal->window, &tcpPort);
        snprintf(text, size, "TCP %s:%d, %s", host, tcpPort,
            connected ? "connected" : "not connected");
    }
}

static void updateStatus(void)
{
    Terminal *terminal = currentTerminal();
    char left[160];
    char right[160];

    if (terminal == NULL) {
        snprintf(left, sizeof left, "No terminal open");
        right[0] = '\0';
    } else {
        describe(terminal, left, sizeof left);
        if (ttyIsConnected(terminal->window) && connectedKind(terminal) == TERM_SERIAL) {
            snprintf(right, sizeof right, "Received data is shown as it comes");
        } else if (terminal->received == 0) {
            snprintf(right, sizeof right, "Nothing received");
        } else {
            snprintf(right, sizeof right, "%lu bytes received, last \"%s\"",
                terminal->received, terminal->lastText);
        }
    }
    SendMessageA(statusBar, SB_SETTEXTA, 0, (LPARAM)left);
    SendMessageA(statusBar, SB_SETTEXTA, 1, (LPARAM)right);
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
        Terminal *terminal = &terminals[i];
        if (!ttyIsConnected(terminal->window)) {
            continue;
        }
        terminal->kind = connectedKind(terminal);
        if (terminal->kind == TERM_SERIAL) {
            SendMessageA(terminal->window, WM_COMMNOTIFY, 0, CN_EVENT);
        } else {
            char buffer[1024];
            int count;
            while ((count = ttySocketRecv(terminal->window, buffer, sizeof buffer)) > 0) {
                terminal->received += (unsigned long)count;
                rememberTail(terminal, buffer, count);
            }
        }
        if (terminal->pendingType[0] != '\0') {
            typePending(terminal);
        }
    }
    updateStatus();
}

/* ---- Opening terminals ---- */

static Terminal *newTerminal(int topLevel, const char *title)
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
        if (window != NULL) {
            SetWindowTextA(window, title);
        }
    } else {
        MDICREATESTRUCTA create;
        terminalSize(MDI_CHILD_STYLE, WS_EX_MDICHILD, &width, &height);
        memset(&create, 0, sizeof create);
        create.szClass = ZOTTA_MDI_WND_CLASS;
        create.szTitle = title;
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
    return terminal;
}

static void openFromOptions(void)
{
    char title[64];
    char text[200];
    Terminal *terminal;
    HWND window;
    int rc;

    switch (options.openKind) {
    case ZT_OPEN_SERIAL:
        if (options.comPort >= 5) {
            snprintf(title, sizeof title, "TELNET (port %d)", options.comPort);
        } else {
            snprintf(title, sizeof title, "COM%d", options.comPort);
        }
        break;
    case ZT_OPEN_CONNECT:
        snprintf(title, sizeof title, "%s:%u", options.host, options.tcpPort);
        break;
    case ZT_OPEN_LISTEN:
        snprintf(title, sizeof title, "Listening on %u", options.tcpPort);
        break;
    default:
        snprintf(title, sizeof title, "Terminal");
        break;
    }
    terminal = newTerminal(options.topLevel, title);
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
        if (rc == -1) {
            snprintf(text, sizeof text, "Could not open %s: the port is missing or in use.",
                title);
            errorBox(text);
        } else if (rc == -2) {
            snprintf(text, sizeof text, "%s does not accept %lu baud.", title,
                options.baudRate);
            errorBox(text);
        }
        break;
    case ZT_OPEN_CONNECT:
        terminal->kind = TERM_NETWORK;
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
        if (ttySocketListen(window) != 1) {
            snprintf(text, sizeof text,
                "Could not listen on port %u (the terminal shows why).", options.tcpPort);
            errorBox(text);
        }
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
    HMENU term = CreatePopupMenu();

    windowMenu = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, IDM_NEW_CHILD, "&New Terminal");
    AppendMenuA(file, MF_STRING, IDM_NEW_WINDOW, "New Terminal &Window");
    AppendMenuA(file, MF_SEPARATOR, 0, NULL);
    AppendMenuA(file, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenuA(term, MF_STRING, CMD_SETTINGS, "&Settings...");
    AppendMenuA(term, MF_STRING, CMD_CONNECT, "&Connect");
    AppendMenuA(term, MF_STRING, CMD_DISCONNECT, "&Disconnect");
    AppendMenuA(term, MF_STRING, CMD_LISTEN, "&Listen");
    AppendMenuA(term, MF_SEPARATOR, 0, NULL);
    AppendMenuA(term, MF_STRING, CMD_GATEWAY_SERIAL, "Gateway: S&erial Port");
    AppendMenuA(term, MF_STRING, CMD_GATEWAY_INTERNET, "Gateway: &Internet");
    AppendMenuA(windowMenu, MF_STRING, IDM_CASCADE, "&Cascade");
    AppendMenuA(windowMenu, MF_STRING, IDM_TILE, "&Tile");
    AppendMenuA(windowMenu, MF_STRING, IDM_ARRANGE, "Arrange &Icons");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)term, "&Terminal");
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

    int parts[2];

    SendMessageA(statusBar, WM_SIZE, 0, 0);
    GetClientRect(window, &client);
    parts[0] = client.right * 9 / 20;
    parts[1] = -1;
    SendMessageA(statusBar, SB_SETPARTS, 2, (LPARAM)parts);
    GetWindowRect(statusBar, &status);
    MoveWindow(mdiClient, 0, 0, client.right,
        client.bottom - (status.bottom - status.top), TRUE);
}

/* Terminal commands go to the active MDI child, which handles them like
   the commands of a top-level TTY window's own menu. */
static void forwardToActive(WORD command)
{
    HWND active = (HWND)SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, 0);
    Terminal *terminal = active != NULL ? findTerminal(active) : NULL;

    if (terminal == NULL) {
        MessageBeep(0);
        return;
    }
    SendMessageA(active, WM_COMMAND, command, 0);
    if (!ttyIsConnected(active)) {
        if (command == CMD_GATEWAY_INTERNET) {
            terminal->kind = TERM_NETWORK;
        } else if (command == CMD_GATEWAY_SERIAL) {
            terminal->kind = TERM_SERIAL;
        }
    }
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
    case WM_TIMER:
        if (wParam == POLL_TIMER) {
            pollTerminals();
        }
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_NEW_CHILD:
            newTerminal(0, "Terminal");
            updateStatus();
            return 0;
        case IDM_NEW_WINDOW:
            newTerminal(1, "Terminal");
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
            forwardToActive(LOWORD(wParam));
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
    char error[200];
    char text[400];
    MSG message;
    int width, height, x, y;
    int parsed;

    (void)previous;
    (void)commandLine;
    appInstance = instance;

    parsed = ztParseOptions(__argc, __argv, &options, error, sizeof error);
    if (parsed == ZT_PARSE_HELP) {
        report(ztUsageText(), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (parsed != ZT_PARSE_OK) {
        snprintf(text, sizeof text, "zottaterm: %s\n\n%s", error, ztUsageText());
        report(text, MB_OK | MB_ICONERROR);
        return 2;
    }

    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    if (!registerFrameClass()) {
        report("zottaterm: the main window class could not be registered\n", MB_OK);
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
        report("zottaterm: the main window could not be created\n", MB_OK);
        return 1;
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
