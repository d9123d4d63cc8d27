/*
 * zottaterm_state.c - the sample host's words for a terminal's state and
 * the commands that make sense in it.
 */
#include "zottaterm_state.h"

#include <stdio.h>
#include <string.h>

static const char *orEmpty(const char *text)
{
    return text != NULL ? text : "";
}

/* Ports 5 and above all open the TELNET device. */
static void describePort(int comPort, char *text, size_t size)
{
    if (comPort >= 5) {
        (void)snprintf(text, size, "TELNET (port %d)", comPort);
    } else {
        (void)snprintf(text, size, "COM%d", comPort);
    }
}

static void describeDevice(const char *device, int comPort, char *text, size_t size)
{
    if (device != NULL && device[0] != '\0') {
        (void)snprintf(text, size, "%s", device);
    } else {
        describePort(comPort, text, size);
    }
}

static void describeSerial(const ZtView *view, char *text, size_t size)
{
    char line[80];

    describeDevice(view->device, view->comPort, line, sizeof line);
    (void)snprintf(text, size, "%s at %lu baud: %s", line, view->baudRate,
        view->phase == ZT_PHASE_CONNECTED ? "connected" : "not connected");
}

static int listensEverywhere(const ZtView *view)
{
    const char *address = orEmpty(view->listenAddress);
    return address[0] == '\0' || strcmp(address, "0.0.0.0") == 0;
}

/* Where a server listens: "port 5023" on every interface,
   "127.0.0.1:5023" on one address. */
static void describeListenPlace(const ZtView *view, char *text, size_t size)
{
    const char *address = orEmpty(view->listenAddress);

    if (listensEverywhere(view)) {
        (void)snprintf(text, size, "port %u", view->tcpPort);
    } else {
        (void)snprintf(text, size, "%s:%u", address, view->tcpPort);
    }
}

void ztDescribeState(const ZtView *view, char *text, size_t size)
{
    const char *host = orEmpty(view->host);
    const char *peer = orEmpty(view->peer);

    if (size == 0) {
        return;
    }
    if (!view->network) {
        describeSerial(view, text, size);
        return;
    }
    if (view->role == ZT_ROLE_SERVER) {
        char place[40];
        describeListenPlace(view, place, sizeof place);
        if (view->phase == ZT_PHASE_CONNECTED && peer[0] != '\0') {
            (void)snprintf(text, size, "Peer %s on %s", peer, place);
        } else if (view->phase == ZT_PHASE_CONNECTED) {
            (void)snprintf(text, size, "Peer connected on %s", place);
        } else if (view->phase == ZT_PHASE_LISTENING) {
            (void)snprintf(text, size, "Listening on %s", place);
        } else {
            (void)snprintf(text, size, "Not listening (%s)", place);
        }
        return;
    }
    if (view->phase == ZT_PHASE_CONNECTED) {
        (void)snprintf(text, size, "Connected to %s:%u", host, view->tcpPort);
    } else if (view->phase == ZT_PHASE_LOST) {
        (void)snprintf(text, size, "Connection to %s:%u lost", host, view->tcpPort);
    } else {
        (void)snprintf(text, size, "Not connected (%s:%u)", host, view->tcpPort);
    }
}

/* The settings the next connection uses, when they differ from the open
   connection or listening socket: "otherhost:4242", "port 4242", "COM17". */
static void describeNext(const ZtView *view, char *text, size_t size)
{
    const char *nextHost = orEmpty(view->nextHost);

    text[0] = '\0';
    if (view->phase != ZT_PHASE_CONNECTED && view->phase != ZT_PHASE_LISTENING) {
        return;
    }
    if (!view->network) {
        char now[80], next[80];
        describeDevice(view->device, view->comPort, now, sizeof now);
        describeDevice(view->nextDevice, view->nextComPort, next, sizeof next);
        if (strcmp(now, next) != 0) {
            (void)snprintf(text, size, "%s", next);
        }
    } else if (view->role == ZT_ROLE_SERVER) {
        /* Listening puts the machine's own name in the host setting, so a
           server's next listen differs only by its port. */
        if (view->nextPort != view->tcpPort) {
            (void)snprintf(text, size, "port %u", view->nextPort);
        }
    } else if (view->nextPort != view->tcpPort || strcmp(nextHost, orEmpty(view->host)) != 0) {
        (void)snprintf(text, size, "%s:%u", nextHost, view->nextPort);
    }
}

static void describeNow(const ZtView *view, size_t tailChars, char *text, size_t size)
{
    text[0] = '\0';
    if (!view->network) {
        /* The window itself draws what a serial line brings. */
        if (view->phase == ZT_PHASE_CONNECTED) {
            (void)snprintf(text, size, "Data shows in the window");
        }
        return;
    }
    switch (view->phase) {
    case ZT_PHASE_CONNECTED: {
        /* The library never draws network data; the host reports it here. */
        const char *tail = orEmpty(view->lastText);
        size_t length = strlen(tail);
        if (view->received == 0) {
            (void)snprintf(text, size, "Nothing received yet");
        } else if (tailChars == 0 || length == 0) {
            (void)snprintf(text, size, "%lu bytes in", view->received);
        } else {
            if (length > tailChars) {
                tail += length - tailChars;
            }
            (void)snprintf(text, size, "%lu bytes in, last \"%s\"", view->received, tail);
        }
        break;
    }
    case ZT_PHASE_LISTENING:
        if (orEmpty(view->lastPeer)[0] != '\0') {
            (void)snprintf(text, size, "%s left", view->lastPeer);
        } else {
            (void)snprintf(text, size, "Waiting for a peer");
        }
        break;
    case ZT_PHASE_LISTEN_FAILED:
        (void)snprintf(text, size, listensEverywhere(view) ? "The port is in use or not allowed"
                                                     : "The port is in use or the address not local");
        break;
    case ZT_PHASE_LOST:
        (void)snprintf(text, size, "The peer closed the connection");
        break;
    default:
        break;
    }
}

void ztDescribeDetail(const ZtView *view, size_t tailChars, char *text, size_t size)
{
    char next[80];

    if (size == 0) {
        return;
    }
    text[0] = '\0';
    if (orEmpty(view->logFile)[0] != '\0') {
        (void)snprintf(text, size, "Logging to %s; ", view->logFile);
    }
    {
        size_t used = strlen(text);
        describeNow(view, tailChars, text + used, size - used);
        /* No "; " left dangling when nothing else is said. */
        if (used > 0 && text[used] == '\0') {
            text[used - 2] = '\0';
        }
    }
    describeNext(view, next, sizeof next);
    if (next[0] != '\0') {
        size_t used = strlen(text);
        (void)snprintf(text + used, size - used, "%snext: %s", used > 0 ? "; " : "", next);
    }
}

void ztAvailableCommands(const ZtView *view, ZtCommands *commands)
{
    int connected, listening;

    memset(commands, 0, sizeof *commands);
    if (view == NULL) {
        return;
    }
    connected = view->phase == ZT_PHASE_CONNECTED;
    listening = view->phase == ZT_PHASE_LISTENING;
    /* The library keeps the settings of a listening socket fixed and
       refuses a switch of transport while anything is open. */
    commands->settings = !listening;
    commands->connect = !connected && !listening;
    commands->disconnect = connected;
    commands->listen = view->network && !connected;
    commands->gatewaySerial = !connected && !listening;
    commands->gatewayInternet = !connected && !listening;
    commands->close = 1;
    /* An open serial line keeps its device. */
    commands->choosePort = view->network || !connected;
    commands->listenChecked = listening;
    commands->serialChecked = !view->network;
    commands->internetChecked = view->network != 0;
    commands->copy = 1;
    commands->paste = connected;
    commands->selectAll = 1;
    commands->log = 1;
    commands->logChecked = orEmpty(view->logFile)[0] != '\0';
}

unsigned long ztLineBytesPerSecond(unsigned long baudRate, unsigned byteSize, unsigned parity,
    unsigned stopBits)
{
    /* In half bits, for the one and a half stop bits. */
    unsigned long long halfBits = 2ull * (1ull + byteSize + (parity != 0 ? 1u : 0u))
        + (stopBits == 0 ? 2u : stopBits == 1 ? 3u : 4u);
    unsigned long long bytes = 2ull * baudRate / halfBits;

    return bytes > 0 ? (unsigned long)bytes : 1ul;
}
