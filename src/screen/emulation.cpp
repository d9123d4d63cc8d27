// The window's emulation mode.
#include "frame/internal.h"

int WINAPI ttySetEmulation(HWND window, int mode)
{
    (void)window;
    (void)mode;
    return 0;
}

int WINAPI ttyGetEmulation(HWND window)
{
    (void)window;
    return 0;
}
