// The record a settings dialog edits, kept as a property of the dialog
// named by the integer atom 256 from WM_INITDIALOG to WM_DESTROY.
#pragma once

#include "frame/internal.h"

constexpr ATOM kDialogStateProperty = 0x100;

inline void attachDialogState(HWND dialog, LPARAM state)
{
    SetPropA(dialog, MAKEINTATOM(kDialogStateProperty), reinterpret_cast<HANDLE>(state));
}

// The record, or null when the dialog was started without one.
inline TtyState *dialogState(HWND dialog)
{
    return static_cast<TtyState *>(GetPropA(dialog, MAKEINTATOM(kDialogStateProperty)));
}

inline void detachDialogState(HWND dialog)
{
    RemovePropA(dialog, MAKEINTATOM(kDialogStateProperty));
}
