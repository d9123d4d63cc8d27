/*
 * zottaterm_status.c - what the sample host shows of its terminals: each
 * terminal's title, and for the current one the status bar and the
 * Terminal menu. All of it is made afresh from the terminals' views (asked
 * of the library) after anything that may change them and at every tick
 * of the polling timer.
 */
#include "zottaterm.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

/* Room around a status bar part's text: its borders and the text's inset. */
#define STATUS_PAD 16
/* Longest quoted tail of the received text. */
#define TAIL_MAX 47

static HWND statusBar;

HWND createStatusBar(HWND frame)
{
    statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
        0, 0, 0, 0, frame, NULL, appInstance, NULL);
    return statusBar;
}

static int textWidth(HDC dc, const char *text)
{
    SIZE size;
    if (!GetTextExtentPoint32A(dc, text, (int)strlen(text), &size)) {
        return 0;
    }
    return size.cx;
}

/* A device context with the status bar's font, for measuring. */
static HDC statusDC(HGDIOBJ *old)
{
    HDC dc = GetDC(statusBar);
    HFONT font = (HFONT)SendMessageA(statusBar, WM_GETFONT, 0, 0);
    *old = SelectObject(dc, font != NULL ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    return dc;
}

static void releaseStatusDC(HDC dc, HGDIOBJ old)
{
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);
}

/* Sizes the first part to its text, so that the state is never cut, and
   shortens the received tail in the second part until it fits. */
static void showStatus(const char *state, const ZtView *view)
{
    static char shownState[96];
    static char shownDetail[128];
    static int shownWidth = -1;
    char detail[128];
    HGDIOBJ old;
    HDC dc = statusDC(&old);
    RECT client;
    int parts[2];
    int room;
    int reset = 0;
    size_t tail = TAIL_MAX;

    GetClientRect(statusBar, &client);
    parts[0] = textWidth(dc, state) + STATUS_PAD;
    parts[1] = -1;
    room = client.right - parts[0] - STATUS_PAD - GetSystemMetrics(SM_CXVSCROLL);
    detail[0] = '\0';
    while (view != NULL) {
        ztDescribeDetail(view, tail, detail, sizeof detail);
        if (tail == 0 || textWidth(dc, detail) <= room) {
            break;
        }
        tail--;
    }
    releaseStatusDC(dc, old);

    /* Texts are set only when they change, so the bar does not flicker
       at every tick; new parts take both again. */
    if (parts[0] != shownWidth) {
        SendMessageA(statusBar, SB_SETPARTS, 2, (LPARAM)parts);
        shownWidth = parts[0];
        reset = 1;
    }
    if (reset || strcmp(state, shownState) != 0) {
        (void)snprintf(shownState, sizeof shownState, "%s", state);
        SendMessageA(statusBar, SB_SETTEXTA, 0, (LPARAM)state);
    }
    if (reset || strcmp(detail, shownDetail) != 0) {
        (void)snprintf(shownDetail, sizeof shownDetail, "%s", detail);
        SendMessageA(statusBar, SB_SETTEXTA, 1, (LPARAM)detail);
    }
}

static void showTitle(HWND window, const char *state)
{
    char shown[96];

    shown[0] = '\0';
    GetWindowTextA(window, shown, sizeof shown);
    if (strcmp(shown, state) != 0) {
        SetWindowTextA(window, state);
    }
}

void updateStatus(void)
{
    HWND windows[MAX_TERMINALS];
    int count = listTerminals(windows, MAX_TERMINALS);
    HWND current = currentTerminal();
    int hasMdiChild = 0;
    TerminalView view;
    ZtCommands commands;
    char state[96];
    int i;

    for (i = 0; i < count; i++) {
        viewTerminal(windows[i], &view);
        ztDescribeState(&view.view, state, sizeof state);
        showTitle(windows[i], state);
        hasMdiChild |= isMdiChild(windows[i]);
    }

    if (current == NULL) {
        showStatus("No terminal open", NULL);
        ztAvailableCommands(NULL, &commands);
        view.nextDevice[0] = '\0';
    } else {
        viewTerminal(current, &view);
        ztDescribeState(&view.view, state, sizeof state);
        showStatus(state, &view.view);
        ztAvailableCommands(&view.view, &commands);
    }
    frameShowCommands(&commands, view.nextDevice, hasMdiChild);
}

void widenForStatus(void)
{
    static const char *const samples[][2] = {
        {"Peer 255.255.255.255:65535 on port 65535", "65535 bytes in, last \"a line of text\""},
        {"Connected to 127.0.0.1:65535", "Nothing received yet; next: 127.0.0.1:65535"},
        {"Connection to 127.0.0.1:65535 lost", "The peer closed the connection"},
        {"Not listening (port 65535)", "The port is in use or not allowed"},
        {"\\\\.\\COM256 at 4000000 baud: connected", "Data shows in the window; next: COM255"},
        {"COM1 at 9600 baud: connected", "Logging to session.log; Data shows in the window"},
    };
    HGDIOBJ old;
    HDC dc = statusDC(&old);
    RECT client, outer;
    int need = 0;
    size_t i;

    for (i = 0; i < sizeof samples / sizeof samples[0]; i++) {
        int width = textWidth(dc, samples[i][0]) + textWidth(dc, samples[i][1])
            + 2 * STATUS_PAD + GetSystemMetrics(SM_CXVSCROLL);
        if (width > need) {
            need = width;
        }
    }
    releaseStatusDC(dc, old);

    GetClientRect(frameWindow, &client);
    if (need > client.right) {
        GetWindowRect(frameWindow, &outer);
        SetWindowPos(frameWindow, NULL, 0, 0, outer.right - outer.left + need - client.right,
            outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int placeStatusBar(void)
{
    RECT status;

    SendMessageA(statusBar, WM_SIZE, 0, 0);
    GetWindowRect(statusBar, &status);
    return status.bottom - status.top;
}
