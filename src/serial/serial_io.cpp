// Byte and block I/O, queue status, purge and event mask. (stub)
#include "frame/internal.h"

int WINAPI ttyReadCommBlock(HWND, LPSTR, DWORD) { return 0; }
int WINAPI ttyReadCommByte(HWND, LPSTR) { return 0; }
int WINAPI ttyWriteCommByte(HWND, int) { return 0; }
int WINAPI ttyWriteCommBlock(HWND, LPCSTR, int) { return 0; }
DWORD WINAPI ttyComStatInQue(HWND) { return 0; }
DWORD WINAPI ttyComStatOutQue(HWND) { return 0; }
int WINAPI ttyFlushComm(HWND, int) { return 0; }
DWORD WINAPI ttyGetCommEventMask(HWND, int) { return 0; }
