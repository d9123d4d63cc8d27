// A window's session log.
#include "frame/internal.h"

int WINAPI ttyStartLog(HWND window, LPCSTR path, int flags)
{
    (void)window;
    (void)path;
    (void)flags;
    return 0;
}

int WINAPI ttyStopLog(HWND window)
{
    (void)window;
    return 0;
}
