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

/* The text of the last item menuItemText read, for the test to read out of
   this process's memory. */
__declspec(dllexport) char probeText[256];

/* The thread's exit code: the length of the text of the command id's item
   in the frame's menu (in probeText), 0xFFFFFFFF when there is no such
   item or no frame. */
__declspec(dllexport) DWORD WINAPI menuItemText(LPVOID command)
{
    HWND frame = NULL;
    HMENU menu;
    int length;

    probeText[0] = '\0';
    EnumWindows(findFrame, (LPARAM)&frame);
    menu = frame != NULL ? GetMenu(frame) : NULL;
    if (menu == NULL || GetMenuState(menu, (UINT)(UINT_PTR)command, MF_BYCOMMAND) == 0xFFFFFFFFu) {
        return 0xFFFFFFFFu;
    }
    length = GetMenuStringA(menu, (UINT)(UINT_PTR)command, probeText, sizeof probeText,
        MF_BYCOMMAND);
    return length > 0 ? (DWORD)length : 0;
}
