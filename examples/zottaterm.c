/*
 * zottaterm.c - a terminal program built on ZOTTA.dll: its frame.
 *
 * An MDI frame whose children are TTY windows of ZOTTAMDIWndClass, plus
 * top-level TTY windows made with ttyCreateTTYWindow. The library does no
 * polling of its own, so the frame keeps a timer that drives the terminals
 * (zottaterm_terminals.c); what they show is made in zottaterm_status.c.
 * The frame's Terminal menu forwards its commands to the current terminal,
 * which takes them as it takes those of its own menu.
 *
 * See zottaterm --help for the command line.
 */
#include "zottaterm.h"

#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FRAME_CLASS "ZottaTermFrame"
#define POLL_TIMER 1

/* Frame menu ids; the terminal commands reuse the library's CMD_* ids. */
#define IDM_NEW_CHILD 1001
#define IDM_NEW_WINDOW 1002
#define IDM_EXIT 1003
#define IDM_LOG 1004
#define IDM_CASCADE 1101
#define IDM_TILE 1102
#define IDM_ARRANGE 1103
#define IDM_EMULATION 1201
#define IDM_FIRST_CHILD 2000
#define IDM_FIRST_PORT 3000
#define MAX_PORTS 64

HINSTANCE appInstance;
HWND frameWindow;
HWND mdiClient;
int newTerminalEmulation = ZOTTA_EMULATION_ANSI;
static HMENU windowMenu;
static HMENU terminalMenu;
static HMENU portMenu;
static HMENU fileMenu;
static HMENU editMenu;
static ZtOptions options;
/* The names the Port menu shows, in its order, as the library listed them
   when the menu was last filled. */
static char portNames[MAX_PORTS][ZT_DEVICE_MAX + 1];
static int portCount;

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

void errorBox(const char *text)
{
    MessageBoxA(frameWindow, text, FRAME_TITLE, MB_OK | MB_ICONERROR);
}

/* ---- Menus ---- */

static HMENU buildMenu(void)
{
    HMENU bar = CreateMenu();
    HMENU file = fileMenu = CreatePopupMenu();
    HMENU edit = editMenu = CreatePopupMenu();

    terminalMenu = CreatePopupMenu();
    portMenu = CreatePopupMenu();
    windowMenu = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, IDM_NEW_CHILD, "&New Terminal");
    AppendMenuA(file, MF_STRING, IDM_NEW_WINDOW, "New Terminal &Window");
    AppendMenuA(file, MF_SEPARATOR, 0, NULL);
    AppendMenuA(file, MF_STRING, IDM_LOG, "&Log to File...");
    AppendMenuA(file, MF_SEPARATOR, 0, NULL);
    AppendMenuA(file, MF_STRING, IDM_EXIT, "E&xit");
    /* The terminal's own keys and context menu do the same. */
    AppendMenuA(edit, MF_STRING, CMD_COPY, "&Copy\tCtrl+Shift+C");
    AppendMenuA(edit, MF_STRING, CMD_PASTE, "&Paste\tCtrl+Shift+V");
    AppendMenuA(edit, MF_SEPARATOR, 0, NULL);
    AppendMenuA(edit, MF_STRING, CMD_SELECT_ALL, "Select &All");
    AppendMenuA(terminalMenu, MF_STRING, CMD_SETTINGS, "&Settings...");
    AppendMenuA(terminalMenu, MF_POPUP, (UINT_PTR)portMenu, "&Port");
    AppendMenuA(terminalMenu, MF_STRING, CMD_CONNECT, "&Connect");
    AppendMenuA(terminalMenu, MF_STRING, CMD_DISCONNECT, "&Disconnect");
    AppendMenuA(terminalMenu, MF_STRING, CMD_LISTEN, "&Listen");
    AppendMenuA(terminalMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(terminalMenu, MF_STRING, CMD_GATEWAY_SERIAL, "Gateway: S&erial Port");
    AppendMenuA(terminalMenu, MF_STRING, CMD_GATEWAY_INTERNET, "Gateway: &Internet");
    AppendMenuA(terminalMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(terminalMenu, MF_STRING, IDM_EMULATION, "&ANSI Emulation");
    AppendMenuA(terminalMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(terminalMenu, MF_STRING, CMD_CLOSE, "Cl&ose");
    AppendMenuA(windowMenu, MF_STRING, IDM_CASCADE, "&Cascade");
    AppendMenuA(windowMenu, MF_STRING, IDM_TILE, "&Tile");
    AppendMenuA(windowMenu, MF_STRING, IDM_ARRANGE, "Arrange &Icons");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)terminalMenu, "&Terminal");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)windowMenu, "&Window");
    return bar;
}

/* The Port menu offers the serial ports present, asked of the library
   whenever the Terminal menu opens. */
static void fillPortMenu(void)
{
    char list[MAX_PORTS * (ZT_DEVICE_MAX + 1) + 1];
    const char *name;

    while (DeleteMenu(portMenu, 0, MF_BYPOSITION)) {
    }
    list[0] = '\0';
    ttyListSerialPorts(list, sizeof list);
    portCount = 0;
    for (name = list; *name != '\0' && portCount < MAX_PORTS; name += strlen(name) + 1) {
        (void)snprintf(portNames[portCount], sizeof portNames[portCount], "%s", name);
        AppendMenuA(portMenu, MF_STRING, IDM_FIRST_PORT + portCount, name);
        portCount++;
    }
    if (portCount == 0) {
        AppendMenuA(portMenu, MF_STRING | MF_GRAYED, IDM_FIRST_PORT, "No serial ports");
    }
}

static void enableItem(HMENU menu, UINT id, int enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

static void checkItem(HMENU menu, UINT id, int checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

/* The menus are kept current with every change, not only when they open,
   so that what they show is true whenever they are looked at. */
void frameShowCommands(const ZtCommands *commands, const char *device, int hasMdiChild)
{
    HWND current;
    int i;

    enableItem(terminalMenu, CMD_SETTINGS, commands->settings);
    enableItem(terminalMenu, CMD_CONNECT, commands->connect);
    enableItem(terminalMenu, CMD_DISCONNECT, commands->disconnect);
    enableItem(terminalMenu, CMD_LISTEN, commands->listen);
    enableItem(terminalMenu, CMD_GATEWAY_SERIAL, commands->gatewaySerial);
    enableItem(terminalMenu, CMD_GATEWAY_INTERNET, commands->gatewayInternet);
    enableItem(terminalMenu, CMD_CLOSE, commands->close);
    checkItem(terminalMenu, CMD_LISTEN, commands->listenChecked);
    checkItem(terminalMenu, CMD_GATEWAY_SERIAL, commands->serialChecked);
    checkItem(terminalMenu, CMD_GATEWAY_INTERNET, commands->internetChecked);
    enableItem(editMenu, CMD_COPY, commands->copy);
    enableItem(editMenu, CMD_PASTE, commands->paste);
    enableItem(editMenu, CMD_SELECT_ALL, commands->selectAll);
    enableItem(fileMenu, IDM_LOG, commands->log);
    checkItem(fileMenu, IDM_LOG, commands->logChecked);
    for (i = 0; i < portCount; i++) {
        enableItem(portMenu, IDM_FIRST_PORT + i, commands->choosePort);
        checkItem(portMenu, IDM_FIRST_PORT + i, lstrcmpiA(portNames[i], device) == 0);
    }
    /* The mode is the library's: asked each time, never remembered. */
    current = currentTerminal();
    enableItem(terminalMenu, IDM_EMULATION, current != NULL);
    checkItem(terminalMenu, IDM_EMULATION,
        current != NULL && ttyGetEmulation(current) == ZOTTA_EMULATION_ANSI);
    enableItem(windowMenu, IDM_CASCADE, hasMdiChild);
    enableItem(windowMenu, IDM_TILE, hasMdiChild);
    enableItem(windowMenu, IDM_ARRANGE, hasMdiChild);
}

/* ---- The frame window ---- */

static int onFrameCreate(HWND window)
{
    CLIENTCREATESTRUCT client;

    if (createStatusBar(window) == NULL) {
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
    int statusHeight = placeStatusBar();
    RECT client;

    GetClientRect(window, &client);
    MoveWindow(mdiClient, 0, 0, client.right, client.bottom - statusHeight, TRUE);
    /* The parts follow the texts; the received tail follows the room. */
    updateStatus();
}

/* A terminal command goes to the current terminal, which decides, as for
   a command of its own menu; the frame has nothing to check itself. */
static void forwardToCurrent(WORD command)
{
    HWND terminal = currentTerminal();

    if (terminal == NULL) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    SendMessageA(terminal, WM_COMMAND, command, 0);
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
        if ((HMENU)wParam == terminalMenu) {
            fillPortMenu();
        }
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
        case IDM_NEW_WINDOW:
            openTerminal(LOWORD(wParam) == IDM_NEW_WINDOW);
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
        case IDM_EMULATION: {
            HWND terminal = currentTerminal();
            if (terminal == NULL) {
                MessageBeep(MB_ICONEXCLAMATION);
            } else {
                ttySetEmulation(terminal, ttyGetEmulation(terminal) == ZOTTA_EMULATION_ANSI
                    ? ZOTTA_EMULATION_TELETYPE : ZOTTA_EMULATION_ANSI);
            }
            updateStatus();
            return 0;
        }
        case CMD_SETTINGS:
        case CMD_CONNECT:
        case CMD_DISCONNECT:
        case CMD_LISTEN:
        case CMD_GATEWAY_SERIAL:
        case CMD_GATEWAY_INTERNET:
        case CMD_CLOSE:
        case CMD_COPY:
        case CMD_PASTE:
        case CMD_SELECT_ALL:
            forwardToCurrent(LOWORD(wParam));
            return 0;
        case IDM_LOG: {
            HWND terminal = currentTerminal();
            if (terminal == NULL) {
                MessageBeep(MB_ICONEXCLAMATION);
            } else {
                toggleLog(terminal);
            }
            return 0;
        }
        default:
            if (LOWORD(wParam) >= IDM_FIRST_PORT && LOWORD(wParam) < IDM_FIRST_PORT + portCount) {
                HWND terminal = currentTerminal();
                if (terminal == NULL) {
                    MessageBeep(MB_ICONEXCLAMATION);
                } else {
                    chooseDevice(terminal, portNames[LOWORD(wParam) - IDM_FIRST_PORT]);
                }
                return 0;
            }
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

    mdiChildSize(&childWidth, &childHeight);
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
    WSADATA winsock;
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
            (void)snprintf(text, size, "zottaterm: %s\n\n%s", error, ztUsageText());
            report(STD_ERROR_HANDLE, text, MB_OK | MB_ICONERROR);
            free(text);
        } else {
            report(STD_ERROR_HANDLE, error, MB_OK | MB_ICONERROR);
        }
        free(error);
        return 2;
    }
    free(error);

    /* The host reads its terminals' sockets (getpeername) itself. */
    WSAStartup(MAKEWORD(1, 1), &winsock);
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
    fillPortMenu();
    ShowWindow(frameWindow, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(frameWindow);
    newTerminalEmulation = options.teletype ? ZOTTA_EMULATION_TELETYPE : ZOTTA_EMULATION_ANSI;
    SetTimer(frameWindow, POLL_TIMER, options.pollMs, NULL);
    openFromOptions(&options);

    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (!TranslateMDISysAccel(mdiClient, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return (int)message.wParam;
}
