// The one-connection listening server. (stub)
#include "frame/internal.h"

void stopListening(HWND) {}
int WINAPI ttySocketListen(HWND) { return 0; }
int WINAPI ttySocketAccept(HWND, LPARAM) { return 0; }
