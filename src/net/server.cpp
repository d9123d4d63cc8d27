// The one-connection listening server.
#include "frame/internal.h"
#include "net/net_text.h"
#include "net/net_diagnostics.h"

namespace {

// Marks a window whose listening socket, and then the connection it
// accepted, came from ttySocketListenOn. A flag on the window, outside the
// shared record; the process that closes the connection reads it.
const char kExclusiveListenProperty[] = "ZottaExclusiveListen";

// How long the window waits for the peer's end of a connection it ends.
constexpr DWORD kOrderlyEndLimitMs = 2000;

// Cancels the accept notification and closes the listening socket. Closing
// a listening socket cannot fail in a way worth reporting. It runs messages
// (dropSocketNotices): the caller checks that the window lives before its
// lock touches the record again.
void endListening(HWND window, TtyState *state)
{
    if (state->socket) {
        WSAAsyncSelect(state->socket, window, 0, 0);
        closesocket(state->socket);
    }
    state->listening = 0;
    holdSocket(state, 0);
    RemovePropA(window, kExclusiveListenProperty);
    // A notice still queued would make the next listening socket, which
    // may take this one's value, accept with nobody waiting.
    dropSocketNotices(window, WM_SOCKET_ACCEPT);
}

// How a listening socket binds: the option that decides who else may bind
// the port, and the local address (network byte order).
struct ListenBinding {
    int option;
    u_long address;
    bool addressValid;
};

// Opens the listening socket on tcpPort for the binding's address; 1 when
// it listens with its accept notification registered.
int startListening(HWND window, TtyState *state, const ListenBinding &binding)
{
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) {
        holdSocket(state, 0);
        netDiagnostic(window, "socket() failed", "Error");
        return 0;
    }
    holdSocket(state, sock);

    sockaddr_in address;
    int on = 1;
    int result;
    const bool built = buildSocketAddress(window, &address, 0) != 0;
    if (built)
        address.sin_addr.s_addr = binding.address;
    if (!built) {
        // its diagnostic is written
    } else if (setsockopt(sock, SOL_SOCKET, binding.option, reinterpret_cast<const char *>(&on),
                          sizeof on) != 0) {
        socketErrorDiagnostic(window, "setsockopt() failed", WSAGetLastError());
    } else if (!binding.addressValid) {
        // A text that is no address names no local address either.
        socketErrorDiagnostic(window, "bind(sock) failed", WSAEADDRNOTAVAIL);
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
    holdSocket(state, 0);
    return 0;
}

} // namespace

void stopListening(HWND window)
{
    StateLock lock(window);
    if (lock && lock->listening) {
        endListening(window, lock.state);
        lock.windowDestroyed();
    }
}

void forgetExclusiveListening(HWND window)
{
    RemovePropA(window, kExclusiveListenProperty);
}

int WINAPI ttySocketListen(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (lock->listening) {
        endListening(window, lock.state);
        // Its removal of queued notices runs messages.
        lock.windowDestroyed();
        return 1;
    }
    // The connection's socket would be replaced without being closed.
    if (lock->connected)
        return 0;
    // Every interface, and the port may be bound while an earlier socket on
    // it still exists.
    RemovePropA(window, kExclusiveListenProperty);
    return startListening(window, lock.state, {SO_REUSEADDR, htonl(INADDR_ANY), true});
}

int WINAPI ttySocketListenOn(HWND window, LPCSTR address)
{
    StateLock lock(window);
    if (!lock || lock->listening || lock->connected)
        return 0;
    ListenBinding binding = {SO_EXCLUSIVEADDRUSE, htonl(INADDR_ANY), true};
    if (address) {
        binding.address = inet_addr(address);
        // An empty text is no address (older systems would read it as
        // every interface).
        binding.addressValid = address[0] != '\0' && binding.address != INADDR_NONE;
    }
    if (!startListening(window, lock.state, binding))
        return 0;
    SetPropA(window, kExclusiveListenProperty, reinterpret_cast<HANDLE>(1));
    return 1;
}

void endExclusiveConnection(HWND window, SOCKET socket)
{
    if (!RemovePropA(window, kExclusiveListenProperty))
        return;
    // With exclusive use the port cannot be bound again while the accepted
    // connection is still active. The orderly end: no more to send, then
    // read until the peer's end arrives (at once when the peer closed
    // first); what still comes in is dropped with the connection. The bound
    // holds for the whole end: a peer that never stops sending never lets a
    // read block, and the close that follows then resets the connection.
    shutdown(socket, SD_SEND);
    const DWORD start = GetTickCount();
    char scrap[512];
    for (;;) {
        int count = recv(socket, scrap, sizeof scrap, 0);
        if (count == 0 || (count == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK))
            return;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kOrderlyEndLimitMs)
            return;
        if (count > 0)
            continue;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        DWORD left = kOrderlyEndLimitMs - elapsed;
        timeval wait = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            return;
    }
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
    holdSocket(lock.state, accepted);
    netDiagnostic(window, "accept()", "Accepted a connection!");

    int result = WSAAsyncSelect(accepted, window, WM_SOCKET_EVENT, FD_CLOSE);
    if (result != 0) {
        selectFailureDiagnostic(window, result);
        closesocket(accepted);
        // Still listening: the window keeps its listening socket, so the
        // Listen command can close it and nothing stays bound.
        holdSocket(lock.state, listener);
        return 0;
    }

    // One connection per Listen: further peers are refused from here on.
    WSAAsyncSelect(listener, window, 0, 0);
    closesocket(listener);
    lock->listening = 0;
    lock->connected = 1;
    onSetFocus(window);
    dropSocketNotices(window, WM_SOCKET_ACCEPT);
    lock.windowDestroyed();
    return 1;
}
