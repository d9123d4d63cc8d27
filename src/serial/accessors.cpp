// Getters and setters of a window's connection parameters. They change the
// record only; the device sees the settings at the next setupConnection.
#include "frame/internal.h"

#include <cstring>

namespace {

const std::size_t kHostNameLimit = sizeof(static_cast<TtyState *>(nullptr)->hostName) - 1;

} // namespace

DWORD WINAPI ttyGetBaudRate(HWND window)
{
    StateLock lock(window);
    return lock ? lock->baudRate : 0;
}

int WINAPI ttySetBaudRate(HWND window, DWORD rate)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    lock->baudRate = rate;
    return 1;
}

int WINAPI ttyGetPort(HWND window)
{
    StateLock lock(window);
    return lock ? lock->port : 0;
}

int WINAPI ttySetPort(HWND window, int port)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    lock->port = static_cast<BYTE>(port & 0xFF);
    return 1;
}

BYTE WINAPI ttyGetParity(HWND window)
{
    StateLock lock(window);
    return lock ? lock->parity : 0;
}

int WINAPI ttySetParity(HWND window, int parity)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    lock->parity = static_cast<BYTE>(parity & 0xFF);
    return 1;
}

int WINAPI ttyIsConnected(HWND window)
{
    StateLock lock(window);
    return lock ? lock->connected : 0;
}

int WINAPI ttyGetHostName(HWND window, LPSTR buffer)
{
    StateLock lock(window);
    if (!lock || !buffer)
        return 0;
    // The shared record may have been written by another process: never
    // trust it to hold its terminating zero.
    std::size_t length = strnlen(lock->hostName, kHostNameLimit);
    std::memcpy(buffer, lock->hostName, length);
    buffer[length] = '\0';
    return 1;
}

int WINAPI ttySetHostName(HWND window, LPCSTR name)
{
    StateLock lock(window);
    if (!lock || !name)
        return 0;
    // Copied as plain text: a "%" in a host name is only a character.
    std::size_t length = strnlen(name, kHostNameLimit);
    std::memcpy(lock->hostName, name, length);
    lock->hostName[length] = '\0';
    return 1;
}

int WINAPI ttyGetTCPIPPort(HWND window, int *port)
{
    StateLock lock(window);
    if (!lock || !port)
        return 0;
    *port = static_cast<int>(lock->tcpPort);
    return 1;
}

int WINAPI ttySetTCPIPPort(HWND window, int port)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    lock->tcpPort = static_cast<WORD>(port & 0xFFFF);
    return 1;
}
