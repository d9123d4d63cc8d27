// The timed read loops. (stub)
#include "frame/internal.h"

void spinDelay(DWORD) {}
int WINAPI ttyReadCommLoop(HWND, LPSTR, int) { return 0; }
int WINAPI ttyNewReadCommLoop(HWND, LPSTR, int) { return 0; }
int WINAPI ttyOldReadCommLoop(HWND, LPSTR, int) { return 0; }
int WINAPI ttyLLReadCommLoop(HWND, LPSTR, int) { return 0; }
int WINAPI ttyReadCommLoop2(HWND, LPSTR, int, DWORD, DWORD) { return 0; }
int WINAPI ttyReadCommXBytes(HWND, LPSTR, int, DWORD) { return 0; }
DWORD WINAPI ttySerialSynch(HWND) { return 0; }
