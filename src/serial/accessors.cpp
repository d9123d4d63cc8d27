// Getters and setters of a window's connection parameters. (stub)
#include "frame/internal.h"

DWORD WINAPI ttyGetBaudRate(HWND) { return 0; }
int WINAPI ttySetBaudRate(HWND, DWORD) { return 0; }
int WINAPI ttyGetPort(HWND) { return 0; }
int WINAPI ttySetPort(HWND, int) { return 0; }
BYTE WINAPI ttyGetParity(HWND) { return 0; }
int WINAPI ttySetParity(HWND, int) { return 0; }
int WINAPI ttyIsConnected(HWND) { return 0; }
int WINAPI ttyGetHostName(HWND, LPSTR) { return 0; }
int WINAPI ttySetHostName(HWND, LPCSTR) { return 0; }
int WINAPI ttyGetTCPIPPort(HWND, int *) { return 0; }
int WINAPI ttySetTCPIPPort(HWND, int) { return 0; }
