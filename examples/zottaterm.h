/*
 * zottaterm.h - how the three parts of the sample host reach each other:
 *   zottaterm.c            the frame: the main window, its menus, the start
 *   zottaterm_terminals.c  the terminals: opening, commands, serving, polling
 *   zottaterm_status.c     what is shown: the titles and the status bar
 * The words themselves come from zottaterm_state.c, which needs no window.
 */
#ifndef ZOTTATERM_H
#define ZOTTATERM_H

#include <zotta.h>

#include "zottaterm_options.h"
#include "zottaterm_state.h"

#define FRAME_TITLE "zottaterm"

/* ---- The frame ---- */

extern HINSTANCE appInstance;
extern HWND frameWindow;
extern HWND mdiClient;

/* A box owned by the frame. */
void errorBox(const char *text);
/* Greys and checks the Terminal menu's commands (device: the current
   terminal's next serial device, checked in the Port menu), and the Window
   menu's arrangements (which only MDI children have). */
void frameShowCommands(const ZtCommands *commands, const char *device, int hasMdiChild);

/* ---- The terminals ---- */

#define MAX_TERMINALS 32

/* A terminal's view and the texts it points to. */
typedef struct TerminalView {
    ZtView view;
    char host[ZT_HOST_MAX + 1];
    char nextHost[ZT_HOST_MAX + 1];
    char peer[ZT_PEER_MAX + 1];
    char device[ZT_DEVICE_MAX + 1];
    char nextDevice[ZT_DEVICE_MAX + 1];
    char listenAddress[ZT_ADDRESS_MAX + 1];
} TerminalView;

/* A new terminal: an MDI child, or a top-level TTY window owned by the
   frame; NULL (after a box) when none can be made. */
HWND openTerminal(int topLevel);
/* The emulation new terminals start in (ZOTTA_EMULATION_ANSI unless the
   command line says --teletype); each terminal's own is the library's. */
extern int newTerminalEmulation;
/* The first terminal, as the command line asks. */
void openFromOptions(const ZtOptions *options);
/* The timer's work: drains serial terminals, pulls network data. */
void pollTerminals(void);
/* The terminals that are open, newest last; returns their count. */
int listTerminals(HWND *windows, int room);
/* The terminal the frame's commands and the status bar are about: the
   active MDI child, else the newest terminal; NULL when none is open. */
HWND currentTerminal(void);
int isMdiChild(HWND window);
/* Outer size of an MDI child that shows the whole 40 x 20 screen. */
void mdiChildSize(int *width, int *height);
/* How the terminal stands now, asked of the library. */
void viewTerminal(HWND window, TerminalView *out);
/* The serial device the terminal's next open uses (the Port menu); 0,
   with a beep, while its serial line is open or for a name the library
   does not take. */
int chooseDevice(HWND window, const char *name);
/* File > Log to File...: asks for a file (the common dialog) and logs the
   terminal's session to it; while it logs, stops the log instead. */
void toggleLog(HWND window);

/* ---- What is shown ---- */

/* Creates the status bar along the frame's bottom edge. */
HWND createStatusBar(HWND frame);
/* Sets every terminal's title, the status bar and the menus from the
   terminals' views; called after anything that may change them. */
void updateStatus(void);
/* Lays the bar along the frame's bottom edge again; returns its height. */
int placeStatusBar(void);
/* Widens the frame so that the status bar holds its longest texts. */
void widenForStatus(void);

#endif /* ZOTTATERM_H */
