// The fields a settings dialog edits, kept as a property of the dialog
// named by the integer atom 256 from WM_INITDIALOG to WM_DESTROY.
//
// A dialog never holds the window's record: an MDI child's dialog belongs
// to the frame, and a host may name any owner, so the dialog can outlive
// the window. It edits a copy of its fields in its caller, which looks the
// record up again afterwards and, only while the window still exists,
// writes back the fields whose controls the user changed.
#pragma once

#include "frame/internal.h"

constexpr ATOM kDialogStateProperty = 0x100;

inline void attachDialogState(HWND dialog, LPARAM fields)
{
    SetPropA(dialog, MAKEINTATOM(kDialogStateProperty), reinterpret_cast<HANDLE>(fields));
}

// The fields, or null when the dialog was started without them.
template <class Fields> Fields *dialogState(HWND dialog)
{
    return static_cast<Fields *>(GetPropA(dialog, MAKEINTATOM(kDialogStateProperty)));
}

inline void detachDialogState(HWND dialog)
{
    RemovePropA(dialog, MAKEINTATOM(kDialogStateProperty));
}
