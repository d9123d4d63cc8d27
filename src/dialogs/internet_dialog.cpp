// The Internet Settings and Host Information dialogs. (stub)
#include "frame/internal.h"

INT_PTR CALLBACK internetDlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR CALLBACK hostInfoDlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void checkHost(HWND) {}
int WINAPI ttySocketChangeSettings(HWND, HWND) { return -1; }
