/*
 * A host written in C that sees the library through zotta.h alone and links
 * the MinGW import library: one round trip over a serial line and one over
 * TCP in each direction (the host connecting, and the host listening).
 *
 * COM2 is the terminal's end of a harness line; the test plays the peer on
 * COM12, the far end. The TCP peers are sockets of the test on 127.0.0.1.
 */
#include <zotta.h>

#include <stdio.h>
#include <string.h>

static int failures;

#define CHECK(cond, what)                                                    \
    do {                                                                     \
        if (!(cond)) {                                                       \
            failures++;                                                      \
            printf("FAILED %s:%d: %s (%s)\n", __FILE__, __LINE__, #cond, what); \
        }                                                                    \
    } while (0)

static void pumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    MSG message;

    do {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

/* Reads exactly length bytes from the peer's end of the line, or fewer when
   nothing more comes within the port's read time-out. */
static DWORD readPeer(HANDLE peer, char *buffer, DWORD length)
{
    DWORD got = 0;
    DWORD start = GetTickCount();

    while (got < length && GetTickCount() - start < 3000) {
        DWORD n = 0;
        if (!ReadFile(peer, buffer + got, length - got, &n, NULL)) {
            break;
        }
        got += n;
    }
    return got;
}

static HANDLE openPeer(const char *name)
{
    HANDLE peer = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    COMMTIMEOUTS timeouts;
    DCB dcb;

    if (peer == INVALID_HANDLE_VALUE) {
        return peer;
    }
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    GetCommState(peer, &dcb);
    dcb.BaudRate = 19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    SetCommState(peer, &dcb);
    memset(&timeouts, 0, sizeof timeouts);
    timeouts.ReadIntervalTimeout = 50;
    timeouts.ReadTotalTimeoutConstant = 200;
    timeouts.WriteTotalTimeoutConstant = 2000;
    SetCommTimeouts(peer, &timeouts);
    PurgeComm(peer, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return peer;
}

static void serialRoundTrip(void)
{
    HANDLE peer = openPeer("\\\\.\\COM12");
    HWND window;
    char buffer[16];
    DWORD written = 0;
    int n;

    CHECK(peer != INVALID_HANDLE_VALUE, "the far end COM12 opens");
    if (peer == INVALID_HANDLE_VALUE) {
        return;
    }
    window = ttyCreateTTYWindow(GetModuleHandleA(NULL), NULL, 0, 0, 400, 320);
    CHECK(window != NULL, "ttyCreateTTYWindow");
    CHECK(ttyIsTTYWnd(window) == 1, "a TTY window");
    CHECK(ttySetPort(window, 2) == 1 && ttyGetPort(window) == 2, "port 2");
    CHECK(ttySetBaudRate(window, 19200) == 1 && ttyGetBaudRate(window) == 19200, "19200 baud");

    /* The drain after the open returns once a message waits here. */
    PostMessageA(window, WM_NULL, 0, 0);
    CHECK(ttyOpenConnection(window, 0) == 1, "COM2 opens");
    CHECK(ttyIsConnected(window) == 1, "connected after the open");
    CHECK(ttyGetCommEventMask(window, 0) == EV_RXCHAR, "the open asks for EV_RXCHAR");

    CHECK(ttyWriteCommBlock(window, "ping\r", 5) == 1, "block written");
    memset(buffer, 0, sizeof buffer);
    CHECK(readPeer(peer, buffer, 5) == 5 && memcmp(buffer, "ping\r", 5) == 0,
        "the peer receives the block");

    CHECK(WriteFile(peer, "pong!", 5, &written, NULL) && written == 5, "peer writes");
    memset(buffer, 0, sizeof buffer);
    n = ttyReadCommXBytes(window, buffer, 5, 2000);
    CHECK(n == 5 && memcmp(buffer, "pong!", 5) == 0, "the host reads the peer's bytes");

    CHECK(ttyWriteCommByte(window, 'Z') == 1, "byte written");
    memset(buffer, 0, sizeof buffer);
    CHECK(readPeer(peer, buffer, 1) == 1 && buffer[0] == 'Z', "the peer receives the byte");

    CHECK(ttyCloseConnection(window) == 1, "close");
    CHECK(ttyIsConnected(window) == 0, "not connected after the close");
    DestroyWindow(window);
    CloseHandle(peer);
}

/* A listening socket on 127.0.0.1 at a port the system picks. */
static SOCKET listenLoopback(unsigned short *port)
{
    struct sockaddr_in address;
    int length = sizeof address;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);

    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = 0;
    if (s == INVALID_SOCKET || bind(s, (struct sockaddr *)&address, sizeof address) != 0
        || listen(s, 1) != 0
        || getsockname(s, (struct sockaddr *)&address, &length) != 0) {
        if (s != INVALID_SOCKET) {
            closesocket(s);
        }
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

/* Waits up to 3 s for the peer socket to become readable, then reads. */
static int recvPeer(SOCKET s, char *buffer, int length)
{
    struct timeval wait = { 3, 0 };
    fd_set readable;

    FD_ZERO(&readable);
    FD_SET(s, &readable);
    if (select(0, &readable, NULL, NULL, &wait) != 1) {
        return 0;
    }
    return recv(s, buffer, length, 0);
}

/* The host pulls network data: nothing reaches the screen by itself. */
static int pullFromTerminal(HWND window, char *buffer, int length, int useReadLoop)
{
    DWORD start = GetTickCount();
    int got = 0;

    while (got < length && GetTickCount() - start < 3000) {
        int n = useReadLoop ? ttyNewReadCommLoop(window, buffer + got, length - got)
                            : ttySocketRecv(window, buffer + got, length - got);
        if (n > 0) {
            got += n;
        } else {
            pumpFor(10);
        }
    }
    return got;
}

static void tcpClientRoundTrip(void)
{
    unsigned short port = 0;
    SOCKET server = listenLoopback(&port);
    SOCKET peer;
    HWND window;
    char buffer[16];
    char host[40];
    int tcpPort = 0;

    CHECK(server != INVALID_SOCKET, "the test's server listens");
    if (server == INVALID_SOCKET) {
        return;
    }
    window = ttyCreateTTYWindow(GetModuleHandleA(NULL), NULL, 0, 0, 400, 320);
    CHECK(ttyCommToSocket(window) == 1, "network mode");
    CHECK(ttySetHostName(window, "127.0.0.1") == 1, "host name set");
    CHECK(ttySetTCPIPPort(window, port) == 1, "port set");
    CHECK(ttyGetHostName(window, host) == 1 && strcmp(host, "127.0.0.1") == 0, "host name read");
    CHECK(ttyGetTCPIPPort(window, &tcpPort) == 1 && tcpPort == port, "port read");

    CHECK(ttyOpenConnection(window, 0) == 1, "connects to the test's server");
    CHECK(ttyIsConnected(window) == 1, "connected");
    peer = accept(server, NULL, NULL);
    CHECK(peer != INVALID_SOCKET, "the server accepts");
    if (peer != INVALID_SOCKET) {
        CHECK(send(peer, "hello", 5, 0) == 5, "peer sends");
        memset(buffer, 0, sizeof buffer);
        CHECK(pullFromTerminal(window, buffer, 5, 0) == 5 && memcmp(buffer, "hello", 5) == 0,
            "ttySocketRecv brings the peer's bytes");

        CHECK(ttyWriteCommBlock(window, "world", 5) == 1, "block sent");
        memset(buffer, 0, sizeof buffer);
        CHECK(recvPeer(peer, buffer, 5) == 5 && memcmp(buffer, "world", 5) == 0,
            "the peer receives the block");
    }
    /* Closing here first: a close from the peer's side would bring up the
       library's "Connection lost" box. */
    CHECK(ttyCloseConnection(window) == 1, "close");
    CHECK(ttyIsConnected(window) == 0, "not connected after the close");
    if (peer != INVALID_SOCKET) {
        closesocket(peer);
    }
    closesocket(server);
    ttySocketToComm(window);
    DestroyWindow(window);
}

static void tcpListenRoundTrip(void)
{
    unsigned short port = 0;
    SOCKET probe = listenLoopback(&port);
    struct sockaddr_in address;
    SOCKET client;
    HWND window;
    char buffer[16];
    DWORD start;

    /* A port that was free a moment ago; the library binds it with
       SO_REUSEADDR. */
    CHECK(probe != INVALID_SOCKET, "a free port");
    if (probe == INVALID_SOCKET) {
        return;
    }
    closesocket(probe);

    window = ttyCreateTTYWindow(GetModuleHandleA(NULL), NULL, 0, 0, 400, 320);
    CHECK(ttyCommToSocket(window) == 1, "network mode");
    CHECK(ttySetTCPIPPort(window, port) == 1, "port set");
    CHECK(ttySocketListen(window) == 1, "listens");

    client = socket(AF_INET, SOCK_STREAM, 0);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(port);
    CHECK(connect(client, (struct sockaddr *)&address, sizeof address) == 0,
        "the test's client connects");

    /* WM_SOCKET_ACCEPT reaches the window through this thread's queue. */
    start = GetTickCount();
    while (!ttyIsConnected(window) && GetTickCount() - start < 3000) {
        pumpFor(10);
    }
    CHECK(ttyIsConnected(window) == 1, "the window accepted the connection");

    CHECK(send(client, "abc", 3, 0) == 3, "client sends");
    memset(buffer, 0, sizeof buffer);
    CHECK(pullFromTerminal(window, buffer, 3, 1) == 3 && memcmp(buffer, "abc", 3) == 0,
        "ttyNewReadCommLoop brings the client's bytes");
    CHECK(ttyWriteCommByte(window, 'q') == 1, "byte sent");
    memset(buffer, 0, sizeof buffer);
    CHECK(recvPeer(client, buffer, 1) == 1 && buffer[0] == 'q', "the client receives the byte");

    CHECK(ttyCloseConnection(window) == 1, "close");
    closesocket(client);
    ttySocketToComm(window);
    DestroyWindow(window);
}

int main(void)
{
    WSADATA data;

    CHECK(ttyGetDllVersion() == 101, "version 1.01");
    CHECK(WSAStartup(0x0101, &data) == 0, "the test's own socket start-up");

    serialRoundTrip();
    tcpClientRoundTrip();
    tcpListenRoundTrip();

    WSACleanup();
    if (failures != 0) {
        printf("%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
