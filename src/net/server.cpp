// The one-connection listening server.
#include "frame/internal.h"
#include "net/net_text.h"
#include "net/net_diagnostics.h"

namespace {

// Cancels the accept notification and closes the listening socket. Closing
// a listening socket cannot fail in a way worth reporting.
void endListening(HWND window, TtyState *state)
{
    if (state->socket) {
        WSAAsyncSelect(state->socket, window, 0, 0);
        closesocket(state->socket);
    }
    state->listening = 0;
    state->socket = 0;
    // A notice still queued would make the next listening socket, which
    // may take this one's value, accept with nobody waiting.
    dropSocketNotices(window, WM_SOCKET_ACCEPT);
}

// Opens the listening socket on tcpPort for every local address; 1 when it
// listens with its accept notification registered.
int startListening(HWND window, TtyState *state)
{
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) {
        state->socket = 0;
        netDiagnostic(window, "socket() failed", "Error");
        return 0;
    }
    state->socket = sock;

    sockaddr_in address;
    int reuse = 1;
    int result;
    if (!buildSocketAddress(window, &address, 0)) {
        // its diagnostic is written
    } else if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&reuse),
                          sizeof reuse) != 0) {
        socketErrorDiagnostic(window, "setsockopt() failed", WSAGetLastError());
    } else if (bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == SOCKET_ERROR) {
        socketErrorDiagnostic(window, "bind(sock) failed", WSAGetLastError());
    } else if (listen(sock, 4) < 0) {
        socketErrorDiagnostic(window, "listen(sock) failed", WSAGetLastError());
    } else if ((result = WSAAsyncSelect(sock, window, WM_SOCKET_ACCEPT, FD_ACCEPT)) != 0) {
        selectFailureDiagnostic(window, result);
    } else {
        state->listening = 1;
        return 1;
    }
    closesocket(sock);
    state->socket = 0;
    return 0;
}

} // namespace

void stopListening(HWND window)
{
    StateLock lock(window);
    if (lock && lock->listening)
        endListening(window, lock.state);
}

int WINAPI ttySocketListen(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (lock->listening) {
        endListening(window, lock.state);
        return 1;
    }
    // The connection's socket would be replaced without being closed.
    if (lock->connected)
        return 0;
    return startListening(window, lock.state);
}

int WINAPI ttySocketAccept(HWND window, LPARAM lParam)
{
    StateLock lock(window);
    if (!lock || !lock->socket)
        return 0;
    // Only a listening socket is accepted on: a notification that was
    // already queued when the window stopped listening finds the window
    // idle or holding its connection, and leaves it alone.
    if (!lock->listening || lock->connected)
        return 0;

    const SOCKET listener = lock->socket;
    if (WSAGETSELECTERROR(lParam) != 0) {
        netDiagnostic(window, "accept()", "Error occured!");
        // Registering again re-arms the notification the failed one used up,
        // and posts it at once when a peer is already waiting: the window
        // goes on listening for real.
        WSAAsyncSelect(listener, window, WM_SOCKET_ACCEPT, FD_ACCEPT);
        return 0;
    }

    sockaddr_in peer;
    int peerLength = sizeof peer;
    SOCKET accepted = accept(listener, reinterpret_cast<sockaddr *>(&peer), &peerLength);
    if (accepted == INVALID_SOCKET) {
        // The peer may have gone again before it was taken; the window goes
        // on listening for the next one.
        netDiagnostic(window, "accept()", "Error occured!");
        return 0;
    }
    lock->socket = accepted;
    netDiagnostic(window, "accept()", "Accepted a connection!");

    int result = WSAAsyncSelect(accepted, window, WM_SOCKET_EVENT, FD_CLOSE);
    if (result != 0) {
        selectFailureDiagnostic(window, result);
        closesocket(accepted);
        // Still listening: the window keeps its listening socket, so the
        // Listen command can close it and nothing stays bound.
        lock->socket = listener;
        return 0;
    }

    // One connection per Listen: further peers are refused from here on.
    WSAAsyncSelect(listener, window, 0, 0);
    closesocket(listener);
    lock->listening = 0;
    lock->connected = 1;
    onSetFocus(window);
    dropSocketNotices(window, WM_SOCKET_ACCEPT);
    return 1;
}
