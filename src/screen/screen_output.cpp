// Character output onto a window's screen, and the caret position.
// (stub: to be written)
#include "frame/internal.h"

int screenWrite(HWND, const char *, int) { return 0; }
int moveCaret(HWND) { return 0; }
