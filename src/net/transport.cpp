// Switching a window between serial and network mode; network diagnostics
// and socket addresses. (stub)
#include "frame/internal.h"

void netDiagnostic(HWND, const char *, const char *) {}
int buildSocketAddress(HWND, sockaddr_in *, int) { return 0; }
int WINAPI ttyCommToSocket(HWND) { return 0; }
void WINAPI ttySocketToComm(HWND) {}
