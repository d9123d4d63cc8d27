// The Terminal Settings dialog: the menu's Settings command, the dialog
// that edits the port, the line settings and the terminal options, and the
// re-application of the line settings to an open port.
#include "frame/internal.h"

#include "dialogs/dialog_state.h"

namespace {

// Line settings the dialog offers, in list order. The labels are the
// string-table entries from the list's first id on.
const DWORD baudRateTable[] = {
    110,    300,    600, 1200, 2400, 4800, 9600, 14400, 19200, 38400,
    57600, // labelled "57.6"
    115200, 256000,
};
// Device parity codes in label order: "None", "Even", "Odd", "Mark", "Space".
const DWORD parityTable[] = {0, 2, 1, 3, 4};
const DWORD stopBitsTable[] = {0, 1, 2};

const WORD kBaudRateCount = sizeof baudRateTable / sizeof baudRateTable[0];
const WORD kParityCount = sizeof parityTable / sizeof parityTable[0];
// Only "1" is offered; the other two codes keep their labels in the table.
const WORD kStopBitsOffered = 1;

const UINT kStrCommunications = 777;
const UINT kStrCom = 784;
const UINT kStrBaudRefused = 842;
const UINT kStrFirstBaudRate = 800;
const UINT kStrFirstParity = 816;
const UINT kStrFirstStopBits = 832;

const int kSettingsDialog = 101;

const int kIdPort = 544;
const int kIdBaudRate = 545;
const int kIdDataBits = 546;
const int kIdParity = 547;
const int kIdStopBits = 548;
const int kIdDtrDsr = 549;
const int kIdRtsCts = 550;
const int kIdXonXoff = 551;
const int kIdAutoWrap = 552;
const int kIdNewLine = 553;
const int kIdLocalEcho = 554;
const int kIdFont = 555;
const int kIdCnReceive = 556;
const int kIdDisplayErrors = 557;

const int kPortCount = 4;
const int kFirstDataBits = 5;
const int kLastDataBits = 8;

const int kLabelSize = 81;

// What the dialog shows and edits.
struct TerminalFields {
    BYTE port;
    DWORD baudRate;
    BYTE byteSize;
    BYTE parity;
    BYTE stopBits;
    BYTE flowControl;
    BOOL autoWrap;
    BOOL newLine;
    BOOL localEcho;
    BOOL displayErrors;
    BOOL connected; // shown only: the port list is locked while it is set
    bool named;     // shown only: a device name stands in for the port number
};

// The window stays usable while the dialog is up (the frame's commands and
// the host's calls reach it), so the record may move on meanwhile. What the
// controls showed when the dialog opened and what they held at OK: only a
// control the user changed reaches the record.
struct SettingsEdit {
    TerminalFields shown;
    TerminalFields chosen;
    bool stored;     // OK was pressed
    bool portPicked; // a port was picked for a window with a device name
};

TerminalFields takeFields(const TtyState &state)
{
    return {state.port,      state.baudRate,      state.byteSize,  state.parity,
            state.stopBits,  state.flowControl,   state.autoWrap,  state.newLine,
            state.localEcho, state.displayErrors, state.connected, false};
}

template <class Field> void storeIfChanged(Field *field, Field shown, Field chosen)
{
    if (chosen != shown)
        *field = chosen;
}

void storeChanges(TtyState *state, const TerminalFields &shown, const TerminalFields &chosen)
{
    // The open device stays the one it is: the list is for closed ports.
    if (!state->connected)
        storeIfChanged(&state->port, shown.port, chosen.port);
    storeIfChanged(&state->baudRate, shown.baudRate, chosen.baudRate);
    storeIfChanged(&state->byteSize, shown.byteSize, chosen.byteSize);
    storeIfChanged(&state->parity, shown.parity, chosen.parity);
    storeIfChanged(&state->stopBits, shown.stopBits, chosen.stopBits);
    // One box per bit: the bits of the boxes left alone keep what they hold now.
    BYTE flowChanged = static_cast<BYTE>(shown.flowControl ^ chosen.flowControl);
    state->flowControl =
        static_cast<BYTE>((state->flowControl & ~flowChanged) | (chosen.flowControl & flowChanged));
    storeIfChanged(&state->autoWrap, shown.autoWrap, chosen.autoWrap);
    storeIfChanged(&state->newLine, shown.newLine, chosen.newLine);
    storeIfChanged(&state->localEcho, shown.localEcho, chosen.localEcho);
    storeIfChanged(&state->displayErrors, shown.displayErrors, chosen.displayErrors);
}

void checkBox(HWND dialog, int id, bool checked)
{
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool boxChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// A box as it was shown names no change: the field keeps its value, also a
// non-zero one other than 1 that a host stored.
void readBox(HWND dialog, int id, BOOL *field)
{
    bool checked = boxChecked(dialog, id);
    if (checked != (*field != 0))
        *field = checked;
}

void readFlowBox(HWND dialog, int id, BYTE bit, BYTE *flow)
{
    if (boxChecked(dialog, id) != ((*flow & bit) != 0))
        *flow = static_cast<BYTE>(*flow ^ bit);
}

int selectedPosition(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// A list without a selection names no value: its field keeps what it was,
// so an OK that changes nothing changes nothing.
template <class Field> void readPosition(HWND dialog, int id, int first, Field *field)
{
    int position = selectedPosition(dialog, id);
    if (position != CB_ERR)
        *field = static_cast<Field>(position + first);
}

template <class Field> void readData(HWND dialog, int id, Field *field)
{
    int position = selectedPosition(dialog, id);
    if (position != CB_ERR)
        *field = static_cast<Field>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, position, 0));
}

void fillPortList(HWND dialog, const TerminalFields *state)
{
    char prefix[kLabelSize] = "";
    LoadStringA(moduleInstance, kStrCom, prefix, sizeof prefix);
    HWND list = GetDlgItem(dialog, kIdPort);
    for (int n = 1; n <= kPortCount; ++n) {
        char label[100];
        formatText(label, sizeof label, "%s%d", prefix, n);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
    // Port 0, the TELNET ports (5 and above) and a device name have no item
    // to show.
    int position =
        (!state->named && state->port >= 1 && state->port <= kPortCount) ? state->port - 1 : -1;
    SendMessageA(list, CB_SETCURSEL, position, 0);
    // The open device stays the one it is until the connection is closed.
    EnableWindow(list, !state->connected);
}

void fillDataBitsList(HWND dialog, const TerminalFields *state)
{
    HWND list = GetDlgItem(dialog, kIdDataBits);
    for (int n = kFirstDataBits; n <= kLastDataBits; ++n) {
        char label[16];
        formatText(label, sizeof label, "%d", n);
        LRESULT position = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        if (n == state->byteSize)
            SendMessageA(list, CB_SETCURSEL, LOWORD(position), 0);
    }
}

int fillControls(HWND dialog)
{
    const auto *edit = dialogState<SettingsEdit>(dialog);
    if (!edit)
        return 0;
    const TerminalFields *state = &edit->shown;

    fillPortList(dialog, state);
    fillCombo(moduleInstance, GetDlgItem(dialog, kIdBaudRate), kStrFirstBaudRate, baudRateTable,
              kBaudRateCount, state->baudRate);
    fillDataBitsList(dialog, state);
    fillCombo(moduleInstance, GetDlgItem(dialog, kIdParity), kStrFirstParity, parityTable,
              kParityCount, state->parity);
    fillCombo(moduleInstance, GetDlgItem(dialog, kIdStopBits), kStrFirstStopBits, stopBitsTable,
              kStopBitsOffered, state->stopBits);

    checkBox(dialog, kIdDtrDsr, state->flowControl & ZOTTA_FLOW_DTRDSR);
    checkBox(dialog, kIdRtsCts, state->flowControl & ZOTTA_FLOW_RTSCTS);
    checkBox(dialog, kIdXonXoff, state->flowControl & ZOTTA_FLOW_XONXOFF);
    checkBox(dialog, kIdAutoWrap, state->autoWrap);
    checkBox(dialog, kIdNewLine, state->newLine);
    checkBox(dialog, kIdLocalEcho, state->localEcho);
    // No field of the record stands behind the CN_RECEIVE box, so it is
    // shown off and cannot be changed.
    checkBox(dialog, kIdCnReceive, false);
    EnableWindow(GetDlgItem(dialog, kIdCnReceive), FALSE);
    checkBox(dialog, kIdDisplayErrors, state->displayErrors);
    return 1;
}

void readControls(HWND dialog)
{
    auto *edit = dialogState<SettingsEdit>(dialog);
    if (!edit)
        return;

    TerminalFields *state = &edit->chosen;
    *state = edit->shown;
    readPosition(dialog, kIdPort, 1, &state->port);
    // The list showed nothing for a named device: a selection is the user's.
    edit->portPicked = state->named && selectedPosition(dialog, kIdPort) != CB_ERR;
    readData(dialog, kIdBaudRate, &state->baudRate);
    readPosition(dialog, kIdDataBits, kFirstDataBits, &state->byteSize);
    readData(dialog, kIdParity, &state->parity);
    readData(dialog, kIdStopBits, &state->stopBits);
    readFlowBox(dialog, kIdDtrDsr, ZOTTA_FLOW_DTRDSR, &state->flowControl);
    readFlowBox(dialog, kIdRtsCts, ZOTTA_FLOW_RTSCTS, &state->flowControl);
    readFlowBox(dialog, kIdXonXoff, ZOTTA_FLOW_XONXOFF, &state->flowControl);
    readBox(dialog, kIdAutoWrap, &state->autoWrap);
    readBox(dialog, kIdNewLine, &state->newLine);
    readBox(dialog, kIdLocalEcho, &state->localEcho);
    readBox(dialog, kIdDisplayErrors, &state->displayErrors);
    edit->stored = true;
}

// The device refused the settings: the connection is gone and the user is
// told, whichever setting it was.
void reportRefusedSettings(HWND window, const char *device)
{
    const char *reason = loadResourceText(kStrBaudRefused, 1);
    char text[kLabelSize + 100];
    formatText(text, sizeof text, "%s %s", device, reason);
    // The caption reuses slot 1: the text above is already formatted.
    MessageBoxA(window, text, loadResourceText(kStrCommunications, 1), MB_ICONEXCLAMATION);
}

void runTerminalSettings(HWND window)
{
    SettingsEdit edit = {};
    {
        StateLock lock(window);
        if (!lock)
            return;
        edit.shown = takeFields(*lock.state);
    }
    char device[kLabelSize];
    edit.shown.named = lookUpDeviceName(window, device, sizeof device);
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(kSettingsDialog), window, settingsDlgProc,
                    reinterpret_cast<LPARAM>(&edit));

    StateLock lock(window);
    if (!lock)
        return;
    if (edit.stored)
        storeChanges(lock.state, edit.shown, edit.chosen);
    // Picking COM1 to COM4 returns a named window to the port-number rule,
    // with the port picked even where the number was already that one.
    if (edit.stored && edit.portPicked && !lock->connected) {
        forgetDeviceName(window);
        lock->port = edit.chosen.port;
    }
    // OK and Cancel lead on alike: an open port is set up again either way.
    if (!lock->connected)
        return;
    if (setupConnection(window) != 1) {
        // The close may run messages (an accepted connection's notices are
        // removed), so the device's name is taken first.
        deviceLabelOf(window, lock.state, device, sizeof device);
        closeConnection(window);
        if (lock.windowDestroyed())
            return;
        reportRefusedSettings(window, device);
        // The box, too, runs the window's messages.
        lock.windowDestroyed();
    }
}

} // namespace

void onSettingsCommand(HWND window)
{
    BOOL networkMode;
    {
        StateLock lock(window);
        if (!lock)
            return;
        networkMode = lock->networkMode;
    }
    // The host's timer waits while the dialog and its message box are up.
    int savedTimer = timerSuspended;
    timerSuspended = 1;
    // Network mode edits the host and port instead.
    if (networkMode)
        ttySocketChangeSettings(window, window);
    else
        runTerminalSettings(window);
    timerSuspended = savedTimer;
}

INT_PTR CALLBACK settingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        attachDialogState(dialog, lParam);
        return fillControls(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            readControls(dialog);
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 1);
            return 1;
        case kIdFont:
            // The screen font is fixed; the button is kept but does nothing.
            return 1;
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

void fillCombo(HINSTANCE instance, HWND list, UINT first, const DWORD *values, WORD count,
               DWORD current)
{
    for (WORD i = 0; i < count; ++i) {
        char label[kLabelSize] = "";
        LoadStringA(instance, first + i, label, sizeof label);
        WORD position =
            LOWORD(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label)));
        SendMessageA(list, CB_SETITEMDATA, position, static_cast<LPARAM>(values[i]));
        if (values[i] == current)
            SendMessageA(list, CB_SETCURSEL, position, 0);
    }
}
