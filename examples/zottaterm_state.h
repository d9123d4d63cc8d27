/*
 * zottaterm_state.h - what the sample host says about a terminal (its
 * title and status bar) and which of its commands can be chosen, worked
 * out from a plain record so that no window is needed to check the words,
 * and how much of a long text it writes at once.
 * The host fills the record afresh from the library each time it shows
 * anything; nothing here remembers a terminal.
 */
#ifndef ZOTTATERM_STATE_H
#define ZOTTATERM_STATE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum ZtPhase {
    ZT_PHASE_IDLE = 0,      /* nothing open, nothing failed */
    ZT_PHASE_CONNECTED,
    ZT_PHASE_LISTENING,
    ZT_PHASE_LOST,          /* the client's peer closed the connection */
    ZT_PHASE_LISTEN_FAILED  /* the port could not be listened on */
};

enum ZtRole {
    ZT_ROLE_CLIENT = 0,     /* connects to host:port */
    ZT_ROLE_SERVER          /* listens on its port, or serves the peer it accepted */
};

#define ZT_PEER_MAX 22      /* "255.255.255.255:65535" */

typedef struct ZtView {
    int network;                /* 0 serial line, 1 TCP */
    int role;                   /* ZtRole, for a network terminal */
    int phase;                  /* ZtPhase */
    /* The connection or listening socket that is open (or, idle, what the
       settings say): for a connection, as it was made. */
    int comPort;                /* serial: 1..4 COMn, 5.. the TELNET device */
    unsigned long baudRate;
    const char *host;           /* client: the host it connected to (lost: the lost one) */
    unsigned tcpPort;           /* client: the server's port; server: its own */
    const char *peer;           /* server, connected: the peer's address, "" unknown */
    const char *lastPeer;       /* server, listening: the peer that left, "" none */
    unsigned long received;     /* network bytes pulled on this connection */
    const char *lastText;       /* printable tail of the last block pulled */
    /* What the next connection uses (the settings now); a connection or
       listening socket that differs from them says so. */
    int nextComPort;
    const char *nextHost;
    unsigned nextPort;
    /* Serial: the device opened ("COM17", "\\.\COM17"), and the one the
       next open uses; NULL or "" names the device by comPort. */
    const char *device;
    const char *nextDevice;
    /* Server: the local address it listens on; NULL, "" or "0.0.0.0" for
       every interface. */
    const char *listenAddress;
    /* The file the terminal logs to, as the host started the log (the
       library has no call that tells); NULL or "" while it does not. */
    const char *logFile;
} ZtView;

/* The state in a few words: the terminal's title and the status bar's
   first part ("Listening on port 5023", "COM17 at 9600 baud: connected"). */
void ztDescribeState(const ZtView *view, char *text, size_t size);

/* What goes with it in the status bar's second part: what arrived, why
   listening failed, who left, what the next connection will use.
   tailChars limits the quoted tail of the received text (the caller
   shortens it until the part fits). */
void ztDescribeDetail(const ZtView *view, size_t tailChars, char *text, size_t size);

/* Which Terminal menu commands can be chosen now; view is NULL when no
   terminal is open, and then none can. A command that cannot be chosen
   changes nothing, whichever way it arrives. */
typedef struct ZtCommands {
    int settings, connect, disconnect, listen, gatewaySerial, gatewayInternet, close;
    int choosePort;             /* pick the serial port of the Port menu */
    int listenChecked, serialChecked, internetChecked;
    int copy, paste, selectAll; /* the Edit menu */
    int log, logChecked;        /* File > Log to File..., checked while it logs */
} ZtCommands;
void ztAvailableCommands(const ZtView *view, ZtCommands *commands);

/* The bytes a serial line carries in one second at baudRate with the
   record's framing: a start bit, byteSize data bits, a parity bit unless
   parity is 0 (none), and stopBits (0 one, 1 one and a half, 2 two; other
   codes count as two). A write of that many bytes holds the thread for
   about a second on a line that sends at its rate, so long text goes out in
   pieces of this size with a turn of the message loop between them.
   At least 1, whatever the settings. */
unsigned long ztLineBytesPerSecond(unsigned long baudRate, unsigned byteSize, unsigned parity,
    unsigned stopBits);

#ifdef __cplusplus
}
#endif

#endif /* ZOTTATERM_STATE_H */
