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

/* ---- The serial-device map failing as a whole ---- */

/* Calls of the stand-in below; after this many it answers "no more
   items", so that a list that keeps asking ends and shows the count. */
#define ENUM_CALL_LIMIT 100000
static LONG enumCalls;

/* RegEnumValueA as for a key deleted while it is read: every index fails. */
static LONG WINAPI keyDeletedEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
    LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    (void)key, (void)index, (void)name, (void)nameLength, (void)reserved, (void)type, (void)data,
        (void)dataLength;
    return ++enumCalls > ENUM_CALL_LIMIT ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
}

/* The import table slot through which module calls function of dll; NULL
   when it does not import it. */
static ULONG_PTR *importSlot(HMODULE module, const char *dll, const char *function)
{
    BYTE *base = (BYTE *)module;
    const IMAGE_NT_HEADERS *nt;
    const IMAGE_IMPORT_DESCRIPTOR *desc;

    if (base == NULL) {
        return NULL;
    }
    nt = (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
    desc = (const IMAGE_IMPORT_DESCRIPTOR *)(base
        + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    for (; desc->Name != 0; desc++) {
        const IMAGE_THUNK_DATA *names;
        IMAGE_THUNK_DATA *slots;
        if (lstrcmpiA((const char *)(base + desc->Name), dll) != 0) {
            continue;
        }
        names = (const IMAGE_THUNK_DATA *)(base + desc->OriginalFirstThunk);
        slots = (IMAGE_THUNK_DATA *)(base + desc->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)
                && lstrcmpA((const char *)((const IMAGE_IMPORT_BY_NAME *)(base
                       + names->u1.AddressOfData))->Name, function) == 0) {
                return &slots->u1.Function;
            }
        }
    }
    return NULL;
}

/* The thread's exit code: how many times the library called RegEnumValueA
   while the frame's Terminal menu opened, every call failing as for a
   deleted key; 0xFFFFFFFF when there is no frame, menu or such import. */
/* The frame's popup named text, found by its name: the menu bar's order
   is zottaterm's to change. */
static HMENU popupNamed(HMENU bar, const char *text)
{
    char name[64];
    int i;
    int count = bar != NULL ? GetMenuItemCount(bar) : 0;

    for (i = 0; i < count; ++i) {
        if (GetMenuStringA(bar, (UINT)i, name, sizeof name, MF_BYPOSITION) > 0 &&
            lstrcmpA(name, text) == 0) {
            return GetSubMenu(bar, i);
        }
    }
    return NULL;
}

__declspec(dllexport) DWORD WINAPI openMenuOnFailingMap(LPVOID unused)
{
    HWND frame = NULL;
    HMENU terminal;
    ULONG_PTR *slot = importSlot(GetModuleHandleA("ZOTTA.dll"), "advapi32.dll", "RegEnumValueA");
    ULONG_PTR real;
    DWORD protection;

    (void)unused;
    EnumWindows(findFrame, (LPARAM)&frame);
    terminal = frame != NULL ? popupNamed(GetMenu(frame), "&Terminal") : NULL;
    if (terminal == NULL || slot == NULL) {
        return 0xFFFFFFFFu;
    }
    enumCalls = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    real = *slot;
    *slot = (ULONG_PTR)keyDeletedEnumValue;
    /* The frame's own thread fills the Port menu as for a user's click. */
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)terminal, MAKELPARAM(1, FALSE));
    *slot = real;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return (DWORD)enumCalls;
}
