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

static void describeSerial(const ZtView *view, char *text, size_t size)
{
    char line[32];

    if (view->comPort >= 5) {
        snprintf(line, sizeof line, "TELNET (port %d)", view->comPort);
    } else {
        snprintf(line, sizeof line, "COM%d", view->comPort);
    }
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

void ztDescribeDetail(const ZtView *view, size_t tailChars, char *text, size_t size)
{
    if (size == 0) {
        return;
    }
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
    commands->listenChecked = listening;
    commands->serialChecked = !view->network;
    commands->internetChecked = view->network != 0;
}
