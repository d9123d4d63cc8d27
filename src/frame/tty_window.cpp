// The two TTY window classes, their window procedures, the menu commands,
// the comm-notification drain and the typed-character path.
#include "internal.h"
#include "screen/emulation.h"
#include "screen/screen_view.h"

HINSTANCE moduleInstance = nullptr;
int timerSuspended = 0;

namespace {

const char kWndClassName[] = ZOTTA_WND_CLASS;
const char kMdiWndClassName[] = ZOTTA_MDI_WND_CLASS;

// Atoms of the two classes as this process registered them; lockState asks
// isTtyClassWindow for every lookup, so the test must not compare names.
ATOM wndClassAtom = 0;
ATOM mdiWndClassAtom = 0;
// The instance the classes were registered with, for their unregistration.
HINSTANCE classInstance = nullptr;

// Text slots of loadResourceText: a formatted message takes one string from
// each slot, so two can be alive at once.
const int kSlotCount = 2;
const int kSlotSize = 255;
const int kLoadLimit = 250;
char textSlots[kSlotCount][kSlotSize];

const UINT kStrCommunications = 777;
const UINT kStrCouldNotOpen = 841;
const UINT kStrBaudRefused = 842;

// Results of openConnection that the Connect command reports.
const int kOpenDone = 1;
const int kOpenNoDevice = -1;
const int kOpenSettingsRefused = -2;

// The drain reads what is queued, up to kDrainRead bytes at once, and
// writes and repaints it kDrainBlock bytes at a time.
const int kDrainRead = 16384;
const int kDrainBlock = 1024;

const UINT kGrayed = MF_GRAYED | MF_DISABLED;

void enableItem(HMENU menu, UINT id, bool enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : kGrayed));
}

void checkItem(HMENU menu, UINT id, bool checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void onConnectCommand(HWND window)
{
    int rc = openConnection(window);
    if (rc == 0)
        return;

    // The host's timer stays held back while a message box may be up.
    int savedTimer = timerSuspended;
    timerSuspended = 1;

    StateLock lock(window);
    if (!lock) {
        timerSuspended = savedTimer;
        return;
    }

    // The text names the device: the name set for the window, or else
    // "COM<n>", also for the ports that open the TELNET device.
    char device[kSlotSize + 16];
    deviceLabelOf(window, lock.state, device, sizeof device);
    char text[2 * kSlotSize + 16];
    bool report = true;
    if (rc == kOpenNoDevice) {
        const char *prefix = loadResourceText(kStrCouldNotOpen, 0);
        formatText(text, sizeof text, "%s %s.", prefix, device);
    } else if (rc == kOpenSettingsRefused) {
        const char *reason = loadResourceText(kStrBaudRefused, 1);
        formatText(text, sizeof text, "%s %s", device, reason);
    } else {
        report = false;
    }
    if (report) {
        // The caption reuses slot 1: the text above is already formatted.
        MessageBoxA(window, text, loadResourceText(kStrCommunications, 1), MB_ICONHAND);
        if (lock.windowDestroyed()) {
            timerSuspended = savedTimer;
            return;
        }
    }

    timerSuspended = savedTimer;
    if (rc == kOpenDone)
        onSetFocus(window);
}

} // namespace

const char *loadResourceText(UINT id, int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return "";
    char *text = textSlots[slot];
    // A string longer than the load limit is cut, not run past the slot.
    if (LoadStringA(moduleInstance, id, text, kLoadLimit) <= 0)
        text[0] = '\0';
    return text;
}

bool isTtyClassWindow(HWND window)
{
    DWORD process = 0;
    if (!window || !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return false;
    ATOM atom = static_cast<ATOM>(GetClassLongA(window, GCW_ATOM));
    return atom && (atom == wndClassAtom || atom == mdiWndClassAtom);
}

void onCommand(HWND window, WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case CMD_CONNECT:
        onConnectCommand(window);
        break;
    case CMD_DISCONNECT:
        closeConnection(window);
        break;
    case CMD_CLOSE:
        // Posted, so that the window procedure decides: a top-level window
        // is destroyed, an MDI child only minimised.
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case CMD_SETTINGS:
        onSettingsCommand(window);
        break;
    case CMD_GATEWAY_INTERNET:
        ttyCommToSocket(window);
        break;
    case CMD_GATEWAY_SERIAL:
        ttySocketToComm(window);
        break;
    case CMD_LISTEN:
        ttySocketListen(window);
        break;
    case CMD_COPY:
    case CMD_PASTE:
    case CMD_SELECT_ALL:
        onEditCommand(window, LOWORD(wParam));
        break;
    default:
        break;
    }
}

void onInitMenuPopup(HWND window, HMENU menu, int position)
{
    StateLock lock(window);
    if (!lock)
        return;
    bool connected = lock->connected != 0;
    bool networkMode = lock->networkMode != 0;
    bool listening = lock->listening != 0;

    if (position == 0) {
        // Connect only when neither connected nor listening; Disconnect only
        // when connected; Listen only in network mode and not connected;
        // Settings whenever the window does not listen.
        enableItem(menu, CMD_DISCONNECT, connected);
        enableItem(menu, CMD_CONNECT, !connected);
        enableItem(menu, CMD_LISTEN, networkMode);
        checkItem(menu, CMD_LISTEN, listening);
        if (listening) {
            enableItem(menu, CMD_CONNECT, false);
            enableItem(menu, CMD_SETTINGS, false);
        } else {
            enableItem(menu, CMD_SETTINGS, true);
        }
        if (connected)
            enableItem(menu, CMD_LISTEN, false);
    } else if (position == 1) {
        checkItem(menu, CMD_GATEWAY_INTERNET, networkMode);
        checkItem(menu, CMD_GATEWAY_SERIAL, !networkMode);
    }
}

int onCommNotify(HWND window, WPARAM, LPARAM)
{
    StateLock lock(window);
    if (!lock || !lock->connected)
        return 0;

    // The drain keeps the thread while data comes, repainting once per
    // display frame so the screen follows at the display's pace; it gives
    // the thread back only once a message waits and the device has nothing
    // more, and repaints as it does. One read takes what is queued: each
    // read and status query costs the same whatever it brings.
    char buffer[kDrainRead];
    MSG message;
    // A drain that ends within its first frame paints once, as it returns.
    startRepaintFrame(window);
    for (;;) {
        int count = ttyReadCommBlock(window, buffer, sizeof buffer);
        logReceived(window, buffer, count);
        int written = 0;
        do {
            if (count > 0) {
                int length = count - written < kDrainBlock ? count - written : kDrainBlock;
                // The repaint places the caret.
                screenWriteDamage(window, buffer + written, length);
                repaintInFrame(window);
                written += length;
            }
            // PeekMessage runs messages sent from other threads, and one of
            // them may destroy the window: the drain then ends at once.
            bool waiting = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
            if (lock.windowDestroyed())
                return -1;
            // A device found gone by the read has been closed.
            if ((waiting || !lock->connected) && count <= 0) {
                repaintDamage(window);
                // A block that drew nothing left the caret behind.
                moveCaret(window);
                return 1;
            }
        } while (written < count);
    }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (onScreenInput(window, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE:
        return onCreate(window);
    case WM_DESTROY:
        onDestroy(window);
        return 0;
    case WM_SIZE:
        onSize(window, HIWORD(lParam), LOWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        onSetFocus(window);
        return 0;
    case WM_KILLFOCUS:
        onKillFocus(window);
        return 0;
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_COMMNOTIFY:
        onCommNotify(window, wParam, lParam);
        return 0;
    case WM_CHAR:
        ttyProcessTTYCharacter(window, emulationTypedCharacter(window, static_cast<int>(wParam)));
        return 0;
    case WM_KEYDOWN:
        if (emulationKeyDown(window, wParam))
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_COMMAND:
        onCommand(window, wParam, lParam);
        return 0;
    case WM_HSCROLL:
        onHScroll(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_VSCROLL:
        onVScroll(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        onInitMenuPopup(window, reinterpret_cast<HMENU>(wParam), LOWORD(lParam));
        return 0;
    case WM_SOCKET_ACCEPT:
        ttySocketAccept(window, lParam);
        return 0;
    case WM_SOCKET_EVENT:
        onSocketEvent(window, wParam, lParam);
        return 0;
    case WM_REMOTE_EVENT:
        onRemoteEvent(window, wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK mdiWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (onScreenInput(window, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE:
        // A child whose record could not be built is created all the same
        // and has no record.
        onCreate(window);
        break;
    case WM_DESTROY:
        onDestroy(window);
        break;
    case WM_SIZE:
        onSize(window, HIWORD(lParam), LOWORD(lParam));
        break;
    case WM_SETFOCUS:
        onSetFocus(window);
        break;
    case WM_KILLFOCUS:
        onKillFocus(window);
        break;
    case WM_PAINT:
        onPaint(window);
        break;
    case WM_COMMNOTIFY:
        onCommNotify(window, wParam, lParam);
        break;
    case WM_CHAR:
        ttyProcessTTYCharacter(window, emulationTypedCharacter(window, static_cast<int>(wParam)));
        break;
    case WM_KEYDOWN:
        emulationKeyDown(window, wParam);
        break;
    case WM_COMMAND:
        onCommand(window, wParam, lParam);
        break;
    case WM_HSCROLL:
        onHScroll(window, LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_VSCROLL:
        onVScroll(window, LOWORD(wParam), HIWORD(wParam));
        break;
    // A child in network mode needs the socket notifications as much as a
    // top-level window: without them it never learns of a waiting
    // connection or of the peer's close.
    case WM_SOCKET_ACCEPT:
        ttySocketAccept(window, lParam);
        break;
    case WM_SOCKET_EVENT:
        onSocketEvent(window, wParam, lParam);
        break;
    case WM_REMOTE_EVENT:
        onRemoteEvent(window, wParam, lParam);
        break;
    case WM_CLOSE:
        // The host owns its children: closing one only puts it aside.
        SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        return 0;
    default:
        break;
    }
    return DefMDIChildProcA(window, message, wParam, lParam);
}

namespace {

// The system's procedure for a window of the class with this atom.
WNDPROC defaultProcedure(ATOM atom)
{
    return atom == mdiWndClassAtom ? DefMDIChildProcA : DefWindowProcA;
}

void retireWindow(HWND window)
{
    if (!isTtyClassWindow(window))
        return;
    ATOM atom = static_cast<ATOM>(GetClassLongA(window, GCW_ATOM));
    LONG_PTR procedure = reinterpret_cast<LONG_PTR>(defaultProcedure(atom));
    // First, so that nothing the release below sets off reaches our code.
    SetWindowLongPtrA(window, GWLP_WNDPROC, procedure);
    // Windows made of the class from now on start on it too.
    SetClassLongPtrA(window, GCLP_WNDPROC, procedure);
    retireRecord(window);
    forgetExclusiveListening(window);
}

BOOL CALLBACK retireChild(HWND window, LPARAM)
{
    retireWindow(window);
    return TRUE;
}

BOOL CALLBACK retireTopLevel(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        retireWindow(window);
        // MDI children, and TTY windows a host made children of its own.
        EnumChildWindows(window, retireChild, 0);
    }
    return TRUE;
}

} // namespace

void retireWindows()
{
    // Nothing here sends a message: DllMain must not wait on other threads,
    // and windows of other threads can be neither destroyed nor sent to
    // safely from here.
    EnumWindows(retireTopLevel, 0);
    // Message-only windows are not enumerated as top-level windows; the
    // system finds them only as children of HWND_MESSAGE.
    HWND window = nullptr;
    while ((window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) != nullptr)
        retireTopLevel(window, 0);
}

void unregisterTtyClasses()
{
    if (mdiWndClassAtom && UnregisterClassA(MAKEINTATOM(mdiWndClassAtom), classInstance))
        mdiWndClassAtom = 0;
    if (wndClassAtom && UnregisterClassA(MAKEINTATOM(wndClassAtom), classInstance))
        wndClassAtom = 0;
}

void releaseLeftoverClasses(HINSTANCE instance)
{
    const char *const names[] = {kWndClassName, kMdiWndClassName};
    for (const char *name : names) {
        WNDCLASSA leftover;
        if (!GetClassInfoA(instance, name, &leftover))
            continue;
        // Only a class that an unload retired runs the system's procedure.
        // Any other is live: another copy of the library loaded from
        // another folder, whose windows, made now or later, must go on
        // running its own code, or a class the host registered. It stays,
        // and our registration then fails, and with it the load.
        if (leftover.lpfnWndProc == DefWindowProcA || leftover.lpfnWndProc == DefMDIChildProcA)
            UnregisterClassA(name, leftover.hInstance);
    }
}

int WINAPI RegisterTTYWindow(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = windowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = sizeof(LONG_PTR); // the record's block handle
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ZOTTA_ICON_ID));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCEA(ZOTTA_MENU_ID);
    wc.lpszClassName = kWndClassName;
    ATOM atom = RegisterClassA(&wc);
    if (!atom)
        return 0;
    wndClassAtom = atom;
    classInstance = instance;

    wc.lpfnWndProc = mdiWindowProc;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kMdiWndClassName;
    atom = RegisterClassA(&wc);
    if (atom)
        mdiWndClassAtom = atom;
    // A failed second registration leaves the first class registered.
    moduleInstance = atom ? instance : nullptr;
    return moduleInstance != nullptr;
}

HWND WINAPI ttyCreateTTYWindow(HINSTANCE instance, HWND owner, int x, int y, int width, int height)
{
    // No system menu: the host decides how the window goes away.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // Menu 300 is handed over rather than left to the class: a class menu
    // may be looked up in the instance given here, the host's, which has
    // none.
    HMENU menu = LoadMenuA(moduleInstance, MAKEINTRESOURCEA(ZOTTA_MENU_ID));
    HWND window = CreateWindowExA(0, kWndClassName, "", style, x, y, width, height, owner, menu,
                                  instance, nullptr);
    if (!window) {
        // A window that failed in WM_CREATE took its menu down with it; one
        // that was never made left the menu to us.
        if (menu && IsMenu(menu))
            DestroyMenu(menu);
        return nullptr;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

int WINAPI ttyProcessTTYCharacter(HWND window, int character)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (!lock->connected) {
        MessageBeep(0);
        return 0;
    }
    ttyWriteCommByte(window, character);
    if (lock->localEcho) {
        char byte = static_cast<char>(character & 0xFF);
        screenWrite(window, &byte, 1);
        UpdateWindow(window);
    }
    return 1;
}

int WINAPI ttyEnableTimer(HWND window, BOOL enable)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    timerSuspended = enable ? 0 : 1;
    return 1;
}

int WINAPI ttyGetTimer(HWND)
{
    return timerSuspended != 1;
}

int WINAPI ttyIsTTYWnd(HWND window)
{
    // By name, not by atom: the window may belong to another process.
    char name[30];
    if (GetClassNameA(window, name, sizeof name) <= 0)
        return 0;
    return lstrcmpA(name, kWndClassName) == 0 || lstrcmpA(name, kMdiWndClassName) == 0;
}
