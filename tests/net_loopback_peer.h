// The far end of a window's TCP connection, played by the test with its own
// Winsock sockets on 127.0.0.1, and what the network tests read off the
// window's screen.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "zotta.h"

namespace nettest {

// The test's own start-up of the socket library, separate from the ones the
// windows take, so that a test can see the library's count fall to 0.
struct WinsockUser {
    WinsockUser()
    {
        WSADATA data;
        started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~WinsockUser()
    {
        if (started)
            WSACleanup();
    }
    WinsockUser(const WinsockUser &) = delete;
    WinsockUser &operator=(const WinsockUser &) = delete;
    bool started;
};

// True when this process holds no start-up of the socket library.
inline bool socketLibraryReleased()
{
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe != INVALID_SOCKET) {
        closesocket(probe);
        return false;
    }
    return WSAGetLastError() == WSANOTINITIALISED;
}

inline sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port on 127.0.0.1 on which nothing listens (just released).
inline unsigned short unusedPort()
{
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address);
    int length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length);
    closesocket(sock);
    return ntohs(address.sin_port);
}

// Waits up to ms for sock to become readable.
inline bool readable(SOCKET sock, DWORD ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    timeval wait = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

struct LoopbackPeer {
    SOCKET listener = INVALID_SOCKET;
    SOCKET conn = INVALID_SOCKET;
    unsigned short port = 0;

    LoopbackPeer() = default;
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;
    ~LoopbackPeer()
    {
        closeConnection();
        if (listener != INVALID_SOCKET)
            closesocket(listener);
    }

    // Listens on 127.0.0.1 at a port of the system's choice; returns it.
    unsigned short listen()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 4);
        int length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        return port;
    }

    bool accept(DWORD ms = 2000)
    {
        if (!readable(listener, ms))
            return false;
        conn = ::accept(listener, nullptr, nullptr);
        return conn != INVALID_SOCKET;
    }

    // Connects to 127.0.0.1:port; the WSA error code, 0 on success.
    int connectTo(unsigned short to)
    {
        conn = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(to);
        if (connect(conn, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return 0;
        int code = WSAGetLastError();
        closesocket(conn);
        conn = INVALID_SOCKET;
        return code;
    }

    bool sendText(const std::string &text)
    {
        return send(conn, text.data(), static_cast<int>(text.size()), 0) ==
               static_cast<int>(text.size());
    }

    // Reads until want bytes came, the peer closed, or ms passed without data.
    std::string receive(size_t want, DWORD ms = 2000)
    {
        std::string got;
        char buffer[65536];
        while (got.size() < want && readable(conn, ms)) {
            int count = recv(conn, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            got.append(buffer, count);
        }
        return got;
    }

    // True once the peer has closed its end (recv reports the orderly end).
    bool sawClose(DWORD ms = 2000)
    {
        char byte;
        return readable(conn, ms) && recv(conn, &byte, 1, 0) == 0;
    }

    void closeConnection()
    {
        if (conn != INVALID_SOCKET)
            closesocket(conn);
        conn = INVALID_SOCKET;
    }
};

// The window's screen as one row per line, trailing blanks removed.
inline std::string screenRow(const TtyState &state, int row)
{
    std::string text(state.screen + row * ZOTTA_COLUMNS, ZOTTA_COLUMNS);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline std::string screenText(const TtyState &state)
{
    return std::string(state.screen, sizeof state.screen);
}

// What a fresh window's screen shows after bytes were written to it with
// the default options (wrap on, carriage return also advancing a row):
// the screen and the cursor, so a test compares whole lines, line ends and
// all, without depending on where earlier lines left the cursor.
struct ScreenModel {
    std::string cells = std::string(ZOTTA_COLUMNS * ZOTTA_ROWS, ' ');
    int column = 0;
    int row = 0;

    void lineFeed()
    {
        if (++row == ZOTTA_ROWS) {
            cells.erase(0, ZOTTA_COLUMNS);
            cells.append(ZOTTA_COLUMNS, ' ');
            row = ZOTTA_ROWS - 1;
        }
    }
    ScreenModel &write(const std::string &bytes)
    {
        for (char byte : bytes) {
            if (byte == 8) {
                if (column > 0)
                    --column;
            } else if (byte == 13) {
                column = 0;
                lineFeed();
            } else if (byte == 10) {
                lineFeed();
            } else {
                cells[row * ZOTTA_COLUMNS + column] = byte;
                if (column < ZOTTA_COLUMNS - 1) {
                    ++column;
                } else {
                    column = 0;
                    lineFeed();
                    lineFeed();
                }
            }
        }
        return *this;
    }
};

inline ScreenModel screenAfter(const std::string &bytes)
{
    ScreenModel model;
    model.write(bytes);
    return model;
}

} // namespace nettest
