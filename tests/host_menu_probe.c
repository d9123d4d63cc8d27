/*
 * host_menu_probe.c - a small DLL that host_zottaterm loads into a running
 * zottaterm.exe (a thread of its own made with CreateRemoteThread) to read
 * the frame's menu: under Wine a menu can be read only by the process that
 * owns it, so GetMenuState from the test process sees nothing.
 */
#include <windows.h>

static BOOL CALLBACK findFrame(HWND window, LPARAM found)
{
    DWORD process = 0;
    char name[32];

    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof name) > 0
        && lstrcmpA(name, "ZottaTermFrame") == 0) {
        *(HWND *)found = window;
        return FALSE;
    }
    return TRUE;
}

/* The thread's exit code: GetMenuState of the command id in the frame's
   menu, 0xFFFFFFFF when there is no such item or no frame. */
__declspec(dllexport) DWORD WINAPI menuItemState(LPVOID command)
{
    HWND frame = NULL;
    HMENU menu;

    EnumWindows(findFrame, (LPARAM)&frame);
    menu = frame != NULL ? GetMenu(frame) : NULL;
    if (menu == NULL) {
        return 0xFFFFFFFFu;
    }
    return GetMenuState(menu, (UINT)(UINT_PTR)command, MF_BYCOMMAND);
}
