// The two TTY window classes, their window procedures and menu commands.
// (stub: to be written)
#include "internal.h"

HINSTANCE moduleInstance = nullptr;
int timerSuspended = 0;

LRESULT CALLBACK windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { if (m == WM_CREATE) return onCreate(w); if (m == WM_DESTROY) { onDestroy(w); return 0; } return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK mdiWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefMDIChildProcA(w, m, wp, lp); }
void onCommand(HWND, WPARAM, LPARAM) {}
void onInitMenuPopup(HWND, HMENU, int) {}
int onCommNotify(HWND, WPARAM, LPARAM) { return 0; }
const char *loadResourceText(UINT, int) { return ""; }
bool isTtyClassWindow(HWND) { return false; }
int WINAPI RegisterTTYWindow(HINSTANCE) { return 1; }
HWND WINAPI ttyCreateTTYWindow(HINSTANCE, HWND, int, int, int, int) { return nullptr; }
int WINAPI ttyProcessTTYCharacter(HWND, int) { return 0; }
int WINAPI ttyEnableTimer(HWND, BOOL) { return 0; }
int WINAPI ttyGetTimer(HWND) { return 1; }
int WINAPI ttyIsTTYWnd(HWND) { return 0; }
