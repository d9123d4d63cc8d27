// Switching a window between serial and network mode; network diagnostics
// and socket addresses.
#include "frame/internal.h"
#include "net/net_diagnostics.h"
#include "net/net_text.h"

#include <cstring>

namespace {

// The socket this process stored in the shared record and has not taken
// out again (see takeDeviceOpenedHere for the device).
SOCKET sharedSocketOpened = 0;

} // namespace

void holdSocket(TtyState *state, SOCKET socket)
{
    state->socket = socket;
    if (state == sharedState)
        sharedSocketOpened = socket;
}

SOCKET takeSocketOpenedHere(TtyState *state)
{
    if (state != sharedState)
        return state->socket;
    SOCKET socket = sharedSocketOpened;
    sharedSocketOpened = 0;
    return socket;
}

void netDiagnostic(HWND window, const char *text, const char *tag)
{
    StateLock lock(window);
    if (!lock || !lock->displayErrors)
        return;
    char line[kDiagnosticBufferSize];
    int length = formatDiagnosticLine(line, sizeof line, text, tag);
    screenWrite(window, line, length);
}

int buildSocketAddress(HWND window, sockaddr_in *address, int client)
{
    StateLock lock(window);
    if (!lock || !address)
        return 0;
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;

    bool named = false;
    if (client) {
        char name[kHostNameTextSize];
        copyHostName(name, lock.state);
        hostent *host = gethostbyname(name);
        if (host && host->h_addr_list && host->h_addr_list[0]) {
            std::memcpy(&address->sin_addr, host->h_addr_list[0], 4);
            named = true;
        }
    } else {
        // A server is reached under the machine's own name, which the
        // settings dialog then shows in place of the configured host.
        named = gethostname(lock->hostName, sizeof lock->hostName) == 0;
        lock->hostName[sizeof lock->hostName - 1] = '\0';
        if (named)
            address->sin_addr.s_addr = htonl(INADDR_ANY);
    }
    if (!named) {
        int code = WSAGetLastError();
        char name[kHostNameTextSize];
        copyHostName(name, lock.state);
        char text[kDiagnosticBufferSize];
        formatAddressFailureText(text, sizeof text, name, code);
        netDiagnostic(window, text, "gethostname() failed.");
        return 0;
    }
    address->sin_port = htons(lock->tcpPort);
    return 1;
}

int WINAPI ttyCommToSocket(HWND window)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
        if (lock->networkMode)
            return 1;
        if (!lock->connected) {
            // One start-up per window in network mode; ttySocketToComm gives
            // exactly this one back. A failed start-up leaves serial mode
            // silently and still answers 1.
            if (WSAStartup(MAKEWORD(1, 1), &lock->winsockData) == 0) {
                netDiagnostic(window, lock->winsockData.szDescription,
                              lock->winsockData.szSystemStatus);
                lock->networkMode = 1;
            }
            return 1;
        }
    }
    // The box runs a message loop: show it with the record released.
    MessageBoxA(GetParent(window), "Close connection before switching.", "Error", MB_OK);
    return 0;
}

void WINAPI ttySocketToComm(HWND window)
{
    const char *refusal = nullptr;
    {
        StateLock lock(window);
        if (!lock || !lock->networkMode)
            return;
        if (lock->connected) {
            refusal = "Close connection before switching.";
        } else if (lock->listening) {
            refusal = "Stop listening before switching.";
        } else {
            WSACleanup();
            lock->networkMode = 0;
            return;
        }
    }
    MessageBoxA(GetParent(window), refusal, "Error", MB_OK);
}

void dropSocketNotices(HWND window, UINT message)
{
    // Cancelling the notification leaves what is already queued in place;
    // the bound keeps a host that posts these itself from holding us here.
    const int kNoticeLimit = 256;
    MSG notice;
    for (int i = 0; i < kNoticeLimit && PeekMessageA(&notice, window, message, message, PM_REMOVE);
         ++i) {
        // PeekMessage hands over WM_QUIT whatever the filter; a host that
        // destroys its windows after PostQuitMessage needs it back.
        if (notice.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(notice.wParam));
            break;
        }
    }
}

void socketErrorDiagnostic(HWND window, const char *tag, int code)
{
    char text[kDiagnosticBufferSize];
    formatSocketErrorText(text, sizeof text, code);
    netDiagnostic(window, text, tag);
}

void selectFailureDiagnostic(HWND window, int result)
{
    char tag[kDiagnosticBufferSize];
    formatSelectResultTag(tag, sizeof tag, result);
    netDiagnostic(window, "Error on WSAAsyncSelect()", tag);
}
