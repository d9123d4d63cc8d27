// DialogUser: plays the user of a modal dialog from a second thread. The
// test thread opens the dialog (menu command or export) and stays inside
// its modal loop; the user thread finds the dialog window of this process
// by its caption, reads the controls and presses buttons as a user would.
//
// Buttons are pressed with PostMessage, never SendMessage: a button that
// opens a nested modal dialog or a message box would otherwise hold the
// user thread inside that SendMessage until the nested dialog closes.
#pragma once

#include "support_core.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace dlg {

// The visible dialog (or message box) of this process with this caption.
inline HWND findDialog(const char *caption)
{
    return zt::findTopLevel("#32770", caption);
}

inline HWND waitForDialog(const char *caption, DWORD limit = 10000)
{
    DWORD start = GetTickCount();
    do {
        if (HWND dialog = findDialog(caption))
            return dialog;
        Sleep(10);
    } while (GetTickCount() - start < limit);
    return nullptr;
}

inline bool waitGone(HWND dialog, DWORD limit = 5000)
{
    DWORD start = GetTickCount();
    while (IsWindow(dialog)) {
        if (GetTickCount() - start >= limit)
            return false;
        Sleep(10);
    }
    return true;
}

inline void press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline std::string comboText(HWND dialog, int id, int position)
{
    char text[128] = "";
    if (SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, position, reinterpret_cast<LPARAM>(text)) == CB_ERR)
        return "<none>";
    return text;
}

inline int comboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

inline std::string comboSelectedText(HWND dialog, int id)
{
    return comboText(dialog, id, comboSelection(dialog, id));
}

inline std::vector<std::string> comboItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    int count = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        items.push_back(comboText(dialog, id, i));
    return items;
}

// Picks the item with this label, as the user does with the drop-down.
inline bool chooseComboItem(HWND dialog, int id, const std::string &label)
{
    int position = static_cast<int>(
        SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(label.c_str())));
    if (position == CB_ERR)
        return false;
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, position, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return true;
}

inline std::vector<std::string> listItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    int count = static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        SendDlgItemMessageA(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

inline std::string itemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline void typeText(HWND dialog, int id, const std::string &text)
{
    SetDlgItemTextA(dialog, id, text.c_str());
}

inline bool checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

inline void setChecked(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

inline bool enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

using zt::BoxContent;
using zt::readBox;

class DialogUser {
public:
    // Starts the user thread: it waits for the dialog captioned caption and
    // hands it to act. If act leaves the dialog open, Cancel and then OK
    // are pressed so that the test thread is not held for ever.
    DialogUser(const char *caption, std::function<void(HWND)> act)
        : thread_([this, caption, act] {
              HWND dialog = waitForDialog(caption);
              if (dialog) {
                  seen_ = true;
                  act(dialog);
                  if (!waitGone(dialog, 3000)) {
                      press(dialog, IDCANCEL);
                      if (!waitGone(dialog, 1000))
                          press(dialog, IDOK);
                  }
              }
              done_ = true;
          })
    {
    }
    ~DialogUser() { finish(); }
    DialogUser(const DialogUser &) = delete;
    DialogUser &operator=(const DialogUser &) = delete;

    // Waits for the user thread; true when the dialog showed up. The
    // calling thread's messages are dispatched meanwhile: the user thread
    // reads window captions, which are messages to their owning thread.
    bool finish()
    {
        zt::pumpUntil([this] { return done_.load(); }, INFINITE);
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }

private:
    std::atomic<bool> seen_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace dlg
