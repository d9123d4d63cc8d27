// The TCP client connection and the socket data path.
#include "frame/internal.h"
#include "net/net_text.h"
#include "net/net_diagnostics.h"

namespace {

// A block goes out as fast as the peer takes it, however long that is; a
// peer that takes nothing for this long ends it, the same limit as a serial
// write that flow control holds back.
constexpr DWORD kSendLimitMs = 5000;

// Waits up to limit ms for socket to take more data: select's result, above
// 0 when writable, 0 on time-out, SOCKET_ERROR when the socket is unusable.
int waitWritable(SOCKET socket, DWORD limit)
{
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    timeval wait;
    wait.tv_sec = static_cast<long>(limit / 1000);
    wait.tv_usec = static_cast<long>((limit % 1000) * 1000);
    return select(0, nullptr, &writable, nullptr, &wait);
}

} // namespace

int socketConnect(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    // A second socket would take the place of the one held without it being
    // closed: a window that is connected or listens keeps what it has.
    if (lock->connected || lock->listening)
        return 0;

    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) {
        holdSocket(lock.state, 0);
        netDiagnostic(window, "socket() failed", "Error");
        return 0;
    }
    holdSocket(lock.state, sock);

    u_long waiting = 0;
    if (ioctlsocket(sock, FIONREAD, &waiting) == SOCKET_ERROR)
        socketErrorDiagnostic(window, "ioctlsocket(sock) failed", WSAGetLastError());

    sockaddr_in address;
    if (!buildSocketAddress(window, &address, 1)) {
        closesocket(sock);
        holdSocket(lock.state, 0);
        return 0;
    }

    // Still blocking: the thread waits for the system's connection time-out.
    if (connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        int code = WSAGetLastError();
        closesocket(sock);
        holdSocket(lock.state, 0);
        socketErrorDiagnostic(window, "connect() failed", code);
        return 0;
    }
    netDiagnostic(window, "connect() worked!", "Success!");

    // Only the peer's close is reported; received data waits in the socket
    // for the host to pull. Registering also makes the socket non-blocking,
    // which the receive path relies on.
    int result = WSAAsyncSelect(sock, window, WM_SOCKET_EVENT, FD_CLOSE);
    if (result != 0) {
        closesocket(sock);
        holdSocket(lock.state, 0);
        selectFailureDiagnostic(window, result);
        return 0;
    }

    // The caret belongs to connected windows, so the flag comes first.
    lock->connected = 1;
    onSetFocus(window);
    return 1;
}

int socketDisconnect(HWND window)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (!lock->connected)
        return 1;
    // onKillFocus removes the caret only while the window counts as connected.
    onKillFocus(window);
    WSAAsyncSelect(lock->socket, window, 0, 0);
    endExclusiveConnection(window, lock->socket);
    if (closesocket(lock->socket) == SOCKET_ERROR) {
        socketErrorDiagnostic(window, "closesocket(sock) failed", WSAGetLastError());
        return 0;
    }
    lock->connected = 0;
    holdSocket(lock.state, 0);
    // The next socket may take the closed one's value, so a close notice
    // still queued would pass for the new connection's.
    dropSocketNotices(window, WM_SOCKET_EVENT);
    lock.windowDestroyed();
    return 1;
}

int socketSend(HWND window, const char *data, int length)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (length < 0 || (!data && length > 0)) {
        socketErrorDiagnostic(window, "send(sock) failed", WSAEINVAL);
        return 0;
    }

    logSent(window, data, length);
    // The socket is non-blocking: send takes what fits in its buffer. The
    // rest goes out as the peer reads; the limit runs from the last progress.
    const SOCKET sock = lock->socket;
    DWORD start = GetTickCount();
    int sent = 0;
    for (;;) {
        int count = send(sock, data + sent, length - sent, 0);
        if (count == SOCKET_ERROR) {
            int code = WSAGetLastError();
            if (code != WSAEWOULDBLOCK) {
                socketErrorDiagnostic(window, "send(sock) failed", code);
                return 0;
            }
        } else {
            sent += count;
            if (sent >= length)
                return 1;
            if (count > 0)
                start = GetTickCount();
        }
        DWORD elapsed = GetTickCount() - start;
        int ready = elapsed < kSendLimitMs ? waitWritable(sock, kSendLimitMs - elapsed) : 0;
        if (ready == SOCKET_ERROR) {
            socketErrorDiagnostic(window, "send(sock) failed", WSAGetLastError());
            return 0;
        }
        if (ready == 0) {
            // The peer took nothing more within the limit: what is left of
            // the block is not sent, and the caller learns it.
            socketErrorDiagnostic(window, "send(sock) failed", WSAETIMEDOUT);
            return 0;
        }
    }
}

int socketSendByte(HWND window, unsigned char byte)
{
    char block = static_cast<char>(byte);
    return socketSend(window, &block, 1);
}

void onSocketEvent(HWND window, WPARAM wParam, LPARAM lParam)
{
    {
        StateLock lock(window);
        // A window that is only listening, or idle, has no connection for
        // a close to end.
        if (!lock || !lock->connected || !lock->socket)
            return;
        // A close posted for a socket the window no longer holds (closed
        // and replaced before the notification was handled) says nothing
        // about the current connection.
        if (static_cast<SOCKET>(wParam) != lock->socket)
            return;
    }
    // Only FD_CLOSE is registered. A close after an error and an orderly
    // close end the connection alike, so the error word is not looked at.
    if (WSAGETSELECTEVENT(lParam) != FD_CLOSE)
        return;
    ttyCloseConnection(window);
    MessageBoxA(GetParent(window), "Connection lost", "WSA_READ", MB_OK);
}

int WINAPI ttySocketRecv(HWND window, LPSTR buffer, int size)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    if (!buffer && size > 0)
        return 0;
    int count = recv(lock->socket, buffer, size, 0);
    if (count == SOCKET_ERROR) {
        // WSAEWOULDBLOCK only says that nothing waits on the socket.
        int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK)
            socketErrorDiagnostic(window, "recv(sock) failed", code);
        return 0;
    }
    return count;
}
