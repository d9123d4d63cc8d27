// Font, painting, scroll bars and caret of a TTY window. (stub: to be written)
#include "frame/internal.h"

int setupFont(HWND, TtyState *) { return 0; }
int onPaint(HWND) { return 0; }
int onSize(HWND, int, int) { return 0; }
int onVScroll(HWND, int, int) { return 0; }
int onHScroll(HWND, int, int) { return 0; }
int onSetFocus(HWND) { return 0; }
int onKillFocus(HWND) { return 0; }
