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

// What the dialog shows and edits; the caller copies it out of the record
// and back.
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
    bool stored;    // OK was pressed
};

TerminalFields takeFields(const TtyState &state)
{
    return {state.port,       state.baudRate,      state.byteSize,  state.parity,
            state.stopBits,   state.flowControl,   state.autoWrap,  state.newLine,
            state.localEcho,  state.displayErrors, state.connected, false};
}

void storeFields(TtyState *state, const TerminalFields &fields)
{
    state->port = fields.port;
    state->baudRate = fields.baudRate;
    state->byteSize = fields.byteSize;
    state->parity = fields.parity;
    state->stopBits = fields.stopBits;
    state->flowControl = fields.flowControl;
    state->autoWrap = fields.autoWrap;
    state->newLine = fields.newLine;
    state->localEcho = fields.localEcho;
    state->displayErrors = fields.displayErrors;
}

void checkBox(HWND dialog, int id, bool checked)
{
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool boxChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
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
    // Port 0 and the TELNET ports (5 and above) have no item to show.
    int position = (state->port >= 1 && state->port <= kPortCount) ? state->port - 1 : -1;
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
    const auto *state = dialogState<TerminalFields>(dialog);
    if (!state)
        return 0;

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
    auto *state = dialogState<TerminalFields>(dialog);
    if (!state)
        return;

    // Read even while the list is disabled for an open connection.
    readPosition(dialog, kIdPort, 1, &state->port);
    readData(dialog, kIdBaudRate, &state->baudRate);
    readPosition(dialog, kIdDataBits, kFirstDataBits, &state->byteSize);
    readData(dialog, kIdParity, &state->parity);
    readData(dialog, kIdStopBits, &state->stopBits);

    BYTE flow = 0;
    if (boxChecked(dialog, kIdDtrDsr))
        flow |= ZOTTA_FLOW_DTRDSR;
    if (boxChecked(dialog, kIdRtsCts))
        flow |= ZOTTA_FLOW_RTSCTS;
    if (boxChecked(dialog, kIdXonXoff))
        flow |= ZOTTA_FLOW_XONXOFF;
    state->flowControl = flow;

    state->autoWrap = boxChecked(dialog, kIdAutoWrap);
    state->newLine = boxChecked(dialog, kIdNewLine);
    state->localEcho = boxChecked(dialog, kIdLocalEcho);
    state->displayErrors = boxChecked(dialog, kIdDisplayErrors);
    state->stored = true;
}

// The device refused the settings: the connection is gone and the user is
// told, whichever setting it was.
void reportRefusedSettings(HWND window, BYTE port)
{
    const char *reason = loadResourceText(kStrBaudRefused, 1);
    const char *com = loadResourceText(kStrCom, 0);
    char text[100];
    formatText(text, sizeof text, "%s%u %s", com, static_cast<unsigned>(port), reason);
    // The caption reuses slot 1: the text above is already formatted.
    MessageBoxA(window, text, loadResourceText(kStrCommunications, 1), MB_ICONEXCLAMATION);
}

void runTerminalSettings(HWND window)
{
    TerminalFields fields;
    {
        StateLock lock(window);
        if (!lock)
            return;
        fields = takeFields(*lock.state);
    }
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(kSettingsDialog), window, settingsDlgProc,
                    reinterpret_cast<LPARAM>(&fields));

    StateLock lock(window);
    if (!lock)
        return;
    if (fields.stored)
        storeFields(lock.state, fields);
    // OK and Cancel lead on alike: an open port is set up again either way.
    if (!lock->connected)
        return;
    if (setupConnection(window) != 1) {
        closeConnection(window);
        reportRefusedSettings(window, lock->port);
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
        SendMessageA(list, CB_SETITEMDATA, position, values[i]);
        if (values[i] == current)
            SendMessageA(list, CB_SETCURSEL, position, 0);
    }
}
