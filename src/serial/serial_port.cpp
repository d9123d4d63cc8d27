// Opening, configuring and closing a window's serial device. (stub)
#include "frame/internal.h"

int openConnection(HWND) { return 0; }
int setupConnection(HWND) { return 0; }
int closeConnection(HWND) { return 0; }
int WINAPI ttyOpenConnection(HWND w, int) { return openConnection(w); }
int WINAPI ttySetupConnection(HWND w) { return setupConnection(w); }
int WINAPI ttyCloseConnection(HWND w) { return closeConnection(w); }
