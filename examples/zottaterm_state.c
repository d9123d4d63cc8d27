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
        snprintf(text, size, "TELNET (port %d)", comPort);
    } else {
        snprintf(text, size, "COM%d", comPort);
    }
}

static void describeSerial(const ZtView *view, char *text, size_t size)
{
    char line[32];

    describePort(view->comPort, line, sizeof line);
    snprintf(text, size, "%s at %lu baud: %s", line, view->baudRate,
        view->phase == ZT_PHASE_CONNECTED ? "connected" : "not connected");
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
        if (view->phase == ZT_PHASE_CONNECTED && peer[0] != '\0') {
            snprintf(text, size, "Peer %s on port %u", peer, view->tcpPort);
        } else if (view->phase == ZT_PHASE_CONNECTED) {
            snprintf(text, size, "Peer connected on port %u", view->tcpPort);
        } else if (view->phase == ZT_PHASE_LISTENING) {
            snprintf(text, size, "Listening on port %u", view->tcpPort);
        } else {
            snprintf(text, size, "Not listening (port %u)", view->tcpPort);
        }
        return;
    }
    if (view->phase == ZT_PHASE_CONNECTED) {
        snprintf(text, size, "Connected to %s:%u", host, view->tcpPort);
    } else if (view->phase == ZT_PHASE_LOST) {
        snprintf(text, size, "Connection to %s:%u lost", host, view->tcpPort);
    } else {
        snprintf(text, size, "Not connected (%s:%u)", host, view->tcpPort);
    }
}

/* The settings the next connection uses, when they differ from the open
   connection or listening socket: "otherhost:4242", "port 4242", "COM3". */
static void describeNext(const ZtView *view, char *text, size_t size)
{
    const char *nextHost = orEmpty(view->nextHost);

    text[0] = '\0';
    if (view->phase != ZT_PHASE_CONNECTED && view->phase != ZT_PHASE_LISTENING) {
        return;
    }
    if (!view->network) {
        if (view->nextComPort != view->comPort) {
            describePort(view->nextComPort, text, size);
        }
    } else if (view->role == ZT_ROLE_SERVER) {
        /* Listening puts the machine's own name in the host setting, so a
           server's next listen differs only by its port. */
        if (view->nextPort != view->tcpPort) {
            snprintf(text, size, "port %u", view->nextPort);
        }
    } else if (view->nextPort != view->tcpPort || strcmp(nextHost, orEmpty(view->host)) != 0) {
        snprintf(text, size, "%s:%u", nextHost, view->nextPort);
    }
}

static void describeNow(const ZtView *view, size_t tailChars, char *text, size_t size)
{
    text[0] = '\0';
    if (!view->network) {
        /* The window itself draws what a serial line brings. */
        if (view->phase == ZT_PHASE_CONNECTED) {
            snprintf(text, size, "Data shows in the window");
        }
        return;
    }
    switch (view->phase) {
    case ZT_PHASE_CONNECTED: {
        /* The library never draws network data; the host reports it here. */
        const char *tail = orEmpty(view->lastText);
        size_t length = strlen(tail);
        if (view->received == 0) {
            snprintf(text, size, "Nothing received yet");
        } else if (tailChars == 0 || length == 0) {
            snprintf(text, size, "%lu bytes in", view->received);
        } else {
            if (length > tailChars) {
                tail += length - tailChars;
            }
            snprintf(text, size, "%lu bytes in, last \"%s\"", view->received, tail);
        }
        break;
    }
    case ZT_PHASE_LISTENING:
        if (orEmpty(view->lastPeer)[0] != '\0') {
            snprintf(text, size, "%s left", view->lastPeer);
        } else {
            snprintf(text, size, "Waiting for a peer");
        }
        break;
    case ZT_PHASE_LISTEN_FAILED:
        snprintf(text, size, "The port is in use or not allowed");
        break;
    case ZT_PHASE_LOST:
        snprintf(text, size, "The peer closed the connection");
        break;
    default:
        break;
    }
}

void ztDescribeDetail(const ZtView *view, size_t tailChars, char *text, size_t size)
{
    char next[64];

    if (size == 0) {
        return;
    }
    describeNow(view, tailChars, text, size);
    describeNext(view, next, sizeof next);
    if (next[0] != '\0') {
        size_t used = strlen(text);
        snprintf(text + used, size - used, "%snext: %s", used > 0 ? "; " : "", next);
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
    commands->listenChecked = listening;
    commands->serialChecked = !view->network;
    commands->internetChecked = view->network != 0;
}
