// The Terminal Settings dialog. (stub)
#include "frame/internal.h"

void onSettingsCommand(HWND) {}
INT_PTR CALLBACK settingsDlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void fillCombo(HINSTANCE, HWND, UINT, const DWORD *, WORD, DWORD) {}
