// The rows that scrolled off the top, and the screen's text for a host.
#include "frame/internal.h"

int WINAPI ttySetHistorySize(HWND window, int rows)
{
    (void)window;
    (void)rows;
    return 0;
}

int WINAPI ttyGetScreenText(HWND window, int firstRow, LPSTR buffer, int size)
{
    (void)window;
    (void)firstRow;
    (void)buffer;
    (void)size;
    return 0;
}
