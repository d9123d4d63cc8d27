// The TCP client connection and the socket data path. (stub)
#include "frame/internal.h"

int socketConnect(HWND) { return 0; }
int socketDisconnect(HWND) { return 0; }
int socketSend(HWND, const char *, int) { return 0; }
int socketSendByte(HWND, unsigned char) { return 0; }
void onSocketEvent(HWND, LPARAM) {}
int WINAPI ttySocketRecv(HWND, LPSTR, int) { return 0; }
