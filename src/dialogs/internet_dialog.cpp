// The Internet Settings dialog, which edits the host name and TCP port of a
// window, and the Host Information dialog that its "Check Host..." button
// shows for a name the look-up knows.
#include "frame/internal.h"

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

// What the dialog shows and edits; the caller copies it out of the record
// and back.
struct InternetFields {
    char hostName[kHostNameTextSize];
    WORD tcpPort;
    bool stored; // OK or "Check Host..." read the controls
};

// The entry of the last look-up. It belongs to the socket library, which
// keeps it only until this thread's next call into it, so the Host
// Information dialog reads it before any other socket call.
const hostent *lookedUpHost = nullptr;

int fillFields(HWND dialog)
{
    const auto *state = dialogState<InternetFields>(dialog);
    if (!state)
        return 0;
    SetDlgItemTextA(dialog, kIdHostName, state->hostName);
    char port[100];
    formatText(port, sizeof port, "%d", state->tcpPort);
    SetDlgItemTextA(dialog, kIdPortNumber, port);
    return 1;
}

// Takes both fields at once; "Check Host..." does this too, and Cancel
// does not take it back.
void readFields(HWND dialog)
{
    auto *state = dialogState<InternetFields>(dialog);
    if (!state)
        return;
    // The field has no length limit: a longer name is cut to 39 characters.
    GetDlgItemTextA(dialog, kIdHostName, state->hostName, kHostNameSize);
    char port[kPortTextSize] = "";
    GetDlgItemTextA(dialog, kIdPortNumber, port, sizeof port);
    state->tcpPort = portFromText(port);
    state->stored = true;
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

    InternetFields fields = {};
    {
        StateLock lock(window);
        if (!lock)
            return -1;
        copyHostName(fields.hostName, lock.state);
        fields.tcpPort = lock->tcpPort;
    }
    INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(kInternetDialog), owner,
                                     internetDlgProc, reinterpret_cast<LPARAM>(&fields));

    StateLock lock(window);
    if (!lock) {
        // The timer flag is one per process: it is put back without the
        // record.
        timerSuspended = timerWasEnabled ? 0 : 1;
        return static_cast<int>(result);
    }
    if (fields.stored) {
        lstrcpynA(lock->hostName, fields.hostName, sizeof lock->hostName);
        lock->tcpPort = fields.tcpPort;
    }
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
    const auto *state = dialogState<InternetFields>(dialog);
    if (!state)
        return;
    char name[kHostNameSize] = "";
    GetDlgItemTextA(dialog, kIdHostName, name, sizeof name);

    // Blocks this thread, and with it the dialogs, until the look-up ends.
    lookedUpHost = gethostbyname(name);
    if (!lookedUpHost) {
        char text[256];
        formatText(text, sizeof text,
                   "Make sure '%s' is listed in your hosts file. %d is the error. ",
                   state->hostName, WSAGetLastError());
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
