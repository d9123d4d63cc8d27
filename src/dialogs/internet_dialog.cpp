// The Internet Settings dialog, which edits the host name and TCP port of a
// window, and the Host Information dialog that its "Check Host..." button
// shows for a name the look-up knows.
#include "frame/internal.h"

#include <cstring>

#include "dialogs/dialog_state.h"
#include "dialogs/port_text.h"

namespace {

const int kInternetDialog = 102;
const int kHostInfoDialog = 103;

const int kIdHostName = 201;
const int kIdPortNumber = 203;
const int kIdOfficialName = 206;
const int kIdAliases = 207;
const int kIdAddresses = 208;
const int kIdCheckHost = 1000;

const int kHostNameSize = sizeof(TtyState::hostName);
const int kPortTextSize = 20;

// The texts of the two fields. The name is read one character longer than
// any name the record can show, so a longer typed name is never taken for
// the one shown.
struct InternetFields {
    char hostName[kHostNameTextSize + 1];
    char portText[kPortTextSize];
};

// The window stays usable while the dialog is up (the host's calls reach
// it), so the record may move on meanwhile. What the fields showed when the
// dialog opened and what they held when last read: only a field whose text
// the user changed reaches the record.
struct InternetEdit {
    InternetFields shown;
    InternetFields chosen;
    bool stored; // OK or "Check Host..." read the fields
};

// The entry of the last look-up. It belongs to the socket library, which
// keeps it only until this thread's next call into it, so the Host
// Information dialog reads it before any other socket call.
const hostent *lookedUpHost = nullptr;

InternetFields takeFields(const TtyState &state)
{
    InternetFields fields = {};
    char name[kHostNameTextSize];
    copyHostName(name, &state);
    lstrcpynA(fields.hostName, name, sizeof fields.hostName);
    formatText(fields.portText, sizeof fields.portText, "%d", state.tcpPort);
    return fields;
}

void storeChanges(TtyState *state, const InternetFields &shown, const InternetFields &chosen)
{
    // The field has no length limit: a longer name is cut to 39 characters.
    if (std::strcmp(chosen.hostName, shown.hostName) != 0)
        lstrcpynA(state->hostName, chosen.hostName, sizeof state->hostName);
    if (std::strcmp(chosen.portText, shown.portText) != 0)
        state->tcpPort = portFromText(chosen.portText);
}

int fillFields(HWND dialog)
{
    const auto *edit = dialogState<InternetEdit>(dialog);
    if (!edit)
        return 0;
    SetDlgItemTextA(dialog, kIdHostName, edit->shown.hostName);
    SetDlgItemTextA(dialog, kIdPortNumber, edit->shown.portText);
    return 1;
}

// Takes both fields at once; "Check Host..." does this too, and Cancel
// does not take it back.
void readFields(HWND dialog)
{
    auto *edit = dialogState<InternetEdit>(dialog);
    if (!edit)
        return;
    GetDlgItemTextA(dialog, kIdHostName, edit->chosen.hostName, sizeof edit->chosen.hostName);
    GetDlgItemTextA(dialog, kIdPortNumber, edit->chosen.portText, sizeof edit->chosen.portText);
    edit->stored = true;
}

void fillHostInfo(HWND dialog, const hostent *host)
{
    if (!host)
        return;
    SetWindowTextA(GetDlgItem(dialog, kIdOfficialName), host->h_name);
    for (char **alias = host->h_aliases; alias && *alias; ++alias)
        SendDlgItemMessageA(dialog, kIdAliases, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*alias));
    // Every address is shown as IPv4, whatever type the entry names.
    for (char **entry = host->h_addr_list; entry && *entry; ++entry) {
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(*entry);
        char address[100];
        formatText(address, sizeof address, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        LRESULT added = SendDlgItemMessageA(dialog, kIdAddresses, LB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(address));
        if (added == LB_ERR)
            MessageBoxA(dialog, address, "Couldn't add address..", MB_OK);
    }
}

} // namespace

int WINAPI ttySocketChangeSettings(HWND window, HWND owner)
{
    // Without a record neither call below changes the flag.
    int timerWasEnabled = ttyGetTimer(window);
    ttyEnableTimer(window, FALSE);

    InternetEdit edit = {};
    {
        StateLock lock(window);
        if (!lock)
            return -1;
        edit.shown = takeFields(*lock.state);
    }
    INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(kInternetDialog), owner,
                                     internetDlgProc, reinterpret_cast<LPARAM>(&edit));

    StateLock lock(window);
    if (!lock) {
        // The timer flag is one per process: it is put back without the
        // record.
        timerSuspended = timerWasEnabled ? 0 : 1;
        return static_cast<int>(result);
    }
    if (edit.stored)
        storeChanges(lock.state, edit.shown, edit.chosen);
    ttyEnableTimer(window, timerWasEnabled);
    return static_cast<int>(result);
}

INT_PTR CALLBACK internetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        attachDialogState(dialog, lParam);
        return fillFields(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            readFields(dialog);
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return 1;
        case kIdCheckHost:
            readFields(dialog);
            checkHost(dialog);
            return 0;
        default:
            return 0;
        }
    case WM_DESTROY:
        detachDialogState(dialog);
        return 0;
    default:
        return 0;
    }
}

void checkHost(HWND dialog)
{
    if (!dialogState<InternetEdit>(dialog))
        return;
    char name[kHostNameSize] = "";
    GetDlgItemTextA(dialog, kIdHostName, name, sizeof name);

    // Blocks this thread, and with it the dialogs, until the look-up ends.
    lookedUpHost = gethostbyname(name);
    if (!lookedUpHost) {
        char text[256];
        formatText(text, sizeof text,
                   "Make sure '%s' is listed in your hosts file. %d is the error. ", name,
                   WSAGetLastError());
        MessageBoxA(dialog, text, "Error", MB_OK);
        return;
    }
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(kHostInfoDialog), dialog, hostInfoDlgProc, 0);
}

INT_PTR CALLBACK hostInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        fillHostInfo(dialog, lookedUpHost);
        return 1;
    case WM_COMMAND:
        // Only OK closes the dialog: Escape and the close box send IDCANCEL,
        // which is left alone.
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 1);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
