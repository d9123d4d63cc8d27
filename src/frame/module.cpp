// Module start-up and shut-down, and the exports that let processes share
// one TTY window. (stub: to be written)
#include "internal.h"

int useSharedState = 0;
TtyState *sharedState = nullptr;
HWND *sharedWindow = nullptr;
char *readLoopBuffer = nullptr;
char *lowLevelReadBuffer = nullptr;

BOOL moduleAttach(HINSTANCE instance) { return RegisterTTYWindow(instance) != 0; }
BOOL moduleDetach() { return TRUE; }
int WINAPI ttySetUseSharedMemFlag(int flag) { return flag; }
int WINAPI ttySetSharedTTYhWnd(HWND) { return 1; }
HWND WINAPI ttyGetSharedTTYhWnd(void) { return nullptr; }
DWORD WINAPI ttyGetSourceProcessId(void) { return 0; }
HANDLE WINAPI ttyInsertDupedHandle(HANDLE handle, int) { return handle; }
int WINAPI ttyEnterMutex(int) { return 0; }
BOOL WINAPI ttyExitMutex(void) { return 0; }
int WINAPI ttyGetDllVersion(void) { return 101; }
