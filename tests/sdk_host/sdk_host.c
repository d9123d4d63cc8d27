/*
 * A host as an SDK user writes it: it includes zotta.h, links the SDK's
 * import library and calls ZOTTA.dll. It needs no C runtime, so that a
 * Microsoft-style link takes nothing but the system's import libraries
 * (entry hostEntry); under MinGW it starts at main as usual.
 *
 *   sdk_host        the version, and every export bound by the loader
 *   sdk_host line   also a window and a serial round trip on COM2, with
 *                   the harness's far end COM12 as the peer
 *
 * One line per check; "all checks passed" at the end, and the exit code is
 * the number of failed checks.
 */
#include <zotta.h>

#include <stdarg.h>

static int failures;

static void say(const char *format, ...)
{
    /* wvsprintfA writes at most 1024 characters and the NUL, whatever the
       arguments: the buffer is bounded by that, not by today's texts. */
    char line[1025];
    DWORD written = 0;
    va_list args;
    int length;

    va_start(args, format);
    length = wvsprintfA(line, format, args);
    va_end(args);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)length, &written, NULL);
}

static void check(int ok, const char *what)
{
    if (!ok) {
        failures++;
    }
    say("%s %s\r\n", ok ? "ok" : "FAILED", what);
}

static int sameBytes(const char *a, const char *b, int length)
{
    int i;

    for (i = 0; i < length; i++) {
        if (a[i] != b[i]) {
            return 0;
        }
    }
    return 1;
}

/* 1 when the one argument after the program name is word. */
static int hasArgument(const char *word)
{
    const char *at = GetCommandLineA();
    int quoted = 0;

    while (*at != '\0' && (quoted || *at != ' ')) {
        quoted ^= *at == '"';
        at++;
    }
    while (*at == ' ') {
        at++;
    }
    return lstrcmpA(at, word) == 0;
}

/* Takes the address of every export, so that the loader must bind each one
   from the import library's entry; a name the DLL lacks stops the start.
   The volatile store keeps each address from being optimised away. */
#define BIND(name) (sink = (FARPROC)(name), bound += sink != NULL)

static int bindEveryExport(void)
{
    volatile FARPROC sink;
    int bound = 0;

    BIND(RegisterTTYWindow); BIND(ttyCreateTTYWindow); BIND(ttyProcessTTYCharacter);
    BIND(ttyEnableTimer); BIND(ttyGetTimer); BIND(ttySetUseSharedMemFlag);
    BIND(ttySetSharedTTYhWnd); BIND(ttyGetSharedTTYhWnd); BIND(ttyGetSourceProcessId);
    BIND(ttyInsertDupedHandle); BIND(ttyEnterMutex); BIND(ttyExitMutex); BIND(ttyGetDllVersion);
    BIND(ttyIsTTYWnd); BIND(ttyOpenConnection); BIND(ttySetupConnection);
    BIND(ttyCloseConnection); BIND(ttyReadCommBlock); BIND(ttyReadCommByte);
    BIND(ttyWriteCommByte); BIND(ttyWriteCommBlock); BIND(ttyComStatInQue);
    BIND(ttyComStatOutQue); BIND(ttyFlushComm); BIND(ttyGetCommEventMask);
    BIND(ttyReadCommLoop); BIND(ttyNewReadCommLoop); BIND(ttyOldReadCommLoop);
    BIND(ttyLLReadCommLoop); BIND(ttyReadCommLoop2); BIND(ttyReadCommXBytes);
    BIND(ttySerialSynch); BIND(ttyGetBaudRate); BIND(ttySetBaudRate); BIND(ttyGetPort);
    BIND(ttySetPort); BIND(ttyGetParity); BIND(ttySetParity); BIND(ttyIsConnected);
    BIND(ttyGetHostName); BIND(ttySetHostName); BIND(ttyGetTCPIPPort); BIND(ttySetTCPIPPort);
    BIND(ttyCommToSocket); BIND(ttySocketToComm); BIND(ttySocketRecv); BIND(ttySocketListen);
    BIND(ttySocketAccept); BIND(ttySocketChangeSettings);
    BIND(ttySetDeviceName); BIND(ttyGetDeviceName); BIND(ttyListSerialPorts);
    BIND(ttySocketListenOn); BIND(ttySetEmulation); BIND(ttyGetEmulation);
    BIND(ttySetHistorySize); BIND(ttyGetScreenText); BIND(ttyStartLog); BIND(ttyStopLog);
    return bound;
}

static void serialRoundTrip(void)
{
    HANDLE peer = CreateFileA("\\\\.\\COM12", GENERIC_READ | GENERIC_WRITE, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    COMMTIMEOUTS timeouts;
    char buffer[8];
    DWORD written = 0;
    DWORD got = 0;
    HWND window;

    check(peer != INVALID_HANDLE_VALUE, "the far end COM12 opens");
    if (peer == INVALID_HANDLE_VALUE) {
        return;
    }
    /* A read waits up to 3 s for all it asks. Field by field: an
       initialised record would be copied with memcpy, which a host without
       a C runtime lacks. */
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 3000;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 2000;
    SetCommTimeouts(peer, &timeouts);
    PurgeComm(peer, PURGE_RXCLEAR | PURGE_TXCLEAR);

    window = ttyCreateTTYWindow(GetModuleHandleA(NULL), NULL, 0, 0, 400, 320);
    check(window != NULL && ttyIsTTYWnd(window) == 1, "ttyCreateTTYWindow makes a TTY window");
    check(ttySetPort(window, 2) == 1, "port 2");
    /* The drain after the open returns once a message waits here. */
    PostMessageA(window, WM_NULL, 0, 0);
    check(ttyOpenConnection(window, 0) == 1 && ttyIsConnected(window) == 1, "COM2 opens");

    check(ttyWriteCommBlock(window, "ping\r", 5) == 1, "block written");
    check(ReadFile(peer, buffer, 5, &got, NULL) && got == 5 && sameBytes(buffer, "ping\r", 5),
          "the peer receives the block");
    check(WriteFile(peer, "pong!", 5, &written, NULL) && written == 5, "the peer writes");
    check(ttyReadCommXBytes(window, buffer, 5, 2000) == 5 && sameBytes(buffer, "pong!", 5),
          "the host reads the peer's bytes");

    check(ttyCloseConnection(window) == 1 && ttyIsConnected(window) == 0, "close");
    DestroyWindow(window);
    CloseHandle(peer);
}

int main(void)
{
    int bound = bindEveryExport();

    say("ttyGetDllVersion %d, %d exports bound\r\n", ttyGetDllVersion(), bound);
    check(ttyGetDllVersion() == 101, "version 1.01");
    check(bound == 59, "all 59 exports bound");
    check(ttyIsTTYWnd(NULL) == 0, "no window is no TTY window");
    if (hasArgument("line")) {
        serialRoundTrip();
    }
    if (failures == 0) {
        say("all checks passed\r\n");
    }
    return failures;
}

/* The entry of a link without a C runtime. */
void WINAPI hostEntry(void)
{
    ExitProcess((UINT)main());
}
