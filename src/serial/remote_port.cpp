// Serial ports behind a device server ("socket://", "telnet://" and
// "rfc2217://" names): the transport under a window's serial I/O when its
// device name is such a port.
//
// The connection's state lives in a table of this process keyed by window,
// beside the record: the record's layout is pinned, and its commHandle
// holds an event of the connection's own (never signalled), so that every
// test of "a device is open" holds for a remote port as for a local one.
// The socket is non-blocking and notifies the window of data and of the
// server's close with WM_REMOTE_EVENT, which runs the drain as
// WM_COMMNOTIFY does for a local device.
#include "frame/internal.h"

#include "comm_errors.h"
#include "dcb_setup.h"
#include "net/net_diagnostics.h"
#include "net/net_text.h"
#include "port_names.h"
#include "table_lock.h"
#include "telnet_codec.h"

#include <cstring>

// The input held for the host, as a local device's input queue.
constexpr DWORD kRemoteInputSize = 65536;

// One connection to a device server's port.
struct RemotePort {
    RemotePort *next;
    HWND window;
    HANDLE marker; // the record's commHandle while this port is open
    SOCKET socket;
    TelnetCodec codec;
    // The server closed (or the socket failed, closeError saying how):
    // what is held is still read, then the connection ends.
    bool peerClosed;
    int closeError;
    // The second byte of a doubled IAC that a write gave up before.
    bool owedIac;
    DWORD inStart;
    DWORD inCount;
    std::uint8_t input[kRemoteInputSize];
};

namespace {

// What a serial open may take in all, name look-up, connection and the
// server's answers included; a write's give-up time as well.
const DWORD kOpenLimit = 5000;
// How long a setup waits for the server's answers to the line's commands.
const DWORD kAnswerLimit = 2000;
// One receive or send at a time.
const std::size_t kChunk = 4096;

// The error by which a close that the server made in order is reported.
const int kServerClosed = WSAEDISCON;

// openConnection's results.
const int kOpenDone = 1;
const int kOpenNoDevice = -1;
const int kOpenSettingsRefused = -2;

TableSection tableSection;
RemotePort *remotePorts = nullptr;

void addPort(RemotePort *port)
{
    TableLock guard(tableSection);
    port->next = remotePorts;
    remotePorts = port;
}

void removePort(RemotePort *port)
{
    TableLock guard(tableSection);
    for (RemotePort **link = &remotePorts; *link; link = &(*link)->next) {
        if (*link == port) {
            *link = port->next;
            return;
        }
    }
}

// The port's socket, its event and its start-up of the socket library
// go; the entry must be out of the table.
void freePort(RemotePort *port)
{
    if (port->socket != INVALID_SOCKET)
        closesocket(port->socket);
    if (port->marker)
        CloseHandle(port->marker);
    HeapFree(GetProcessHeap(), 0, port);
    WSACleanup();
}

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

DWORD remainingOf(DWORD start, DWORD limit)
{
    DWORD elapsed = elapsedSince(start);
    return elapsed < limit ? limit - elapsed : 0;
}

// select's result for one socket, readable or writable, within limit ms.
int waitSocket(SOCKET socket, bool write, DWORD limit)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval wait;
    wait.tv_sec = static_cast<long>(limit / 1000);
    wait.tv_usec = static_cast<long>((limit % 1000) * 1000);
    return select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait);
}

// Sends all of length bytes within limit ms; the count that went out.
// *error gets the socket's error, 0 for a time-out or success.
std::size_t sendWithin(SOCKET socket, const std::uint8_t *bytes, std::size_t length, DWORD limit,
                       int *error)
{
    *error = 0;
    const DWORD start = GetTickCount();
    std::size_t sent = 0;
    while (sent < length) {
        int count = send(socket, reinterpret_cast<const char *>(bytes) + sent,
                         static_cast<int>(length - sent), 0);
        if (count == SOCKET_ERROR) {
            int code = WSAGetLastError();
            if (code != WSAEWOULDBLOCK) {
                *error = code;
                return sent;
            }
        } else {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        DWORD left = remainingOf(start, limit);
        if (left == 0 || waitSocket(socket, true, left) <= 0)
            return sent;
    }
    return sent;
}

// Answers to the server's negotiation go out at once; they are short, and
// one that fails leaves the failure to the next receive.
void sendControl(RemotePort *port, const std::uint8_t *bytes, std::size_t length)
{
    int error;
    if (length > 0)
        sendWithin(port->socket, bytes, length, kOpenLimit, &error);
}

// Takes what the socket holds into the input, as far as the input has
// room: commands answered, data kept.
void pump(RemotePort *port)
{
    while (!port->peerClosed) {
        // The held bytes move to the front once the room behind them is
        // less than a receive.
        if (port->inStart > 0 && kRemoteInputSize - port->inStart - port->inCount < kChunk) {
            std::memmove(port->input, port->input + port->inStart, port->inCount);
            port->inStart = 0;
        }
        DWORD room = kRemoteInputSize - port->inStart - port->inCount;
        if (room == 0)
            return;
        std::uint8_t raw[kChunk];
        int want = static_cast<int>(room < kChunk ? room : kChunk);
        int count = recv(port->socket, reinterpret_cast<char *>(raw), want, 0);
        if (count == 0 || count == SOCKET_ERROR) {
            int code = count == 0 ? kServerClosed : WSAGetLastError();
            if (code == WSAEWOULDBLOCK)
                return;
            port->peerClosed = true;
            port->closeError = code;
            return;
        }
        std::uint8_t reply[kReplyGrowth * kChunk];
        std::size_t replyLength = 0;
        std::size_t shown =
            codecDecode(&port->codec, raw, static_cast<std::size_t>(count),
                        port->input + port->inStart + port->inCount, reply, &replyLength);
        port->inCount += static_cast<DWORD>(shown);
        sendControl(port, reply, replyLength);
    }
}

// Pumps until done says so, the server closes or limit ms have passed;
// true when done.
template <typename Done> bool pumpUntil(RemotePort *port, DWORD limit, Done done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        pump(port);
        if (done())
            return true;
        DWORD left = remainingOf(start, limit);
        if (port->peerClosed || left == 0)
            return false;
        waitSocket(port->socket, false, left);
    }
}

// ---- Name look-up within a time limit ----
//
// gethostbyname has no time-out of its own, so it runs on a thread of its
// own, which the opener waits for as long as the open may take. A look-up
// that outlasts the wait finishes alone: the job is freed by whichever of
// the two lets go of it last, and the thread holds a reference on the
// module so that an unload cannot take its code away.
struct LookUp {
    volatile LONG references;
    HANDLE done;
    HMODULE module;
    bool found;
    in_addr address;
    char host[kRemoteHostTextSize];
};

void releaseLookUp(LookUp *job)
{
    if (InterlockedDecrement(&job->references) != 0)
        return;
    CloseHandle(job->done);
    HeapFree(GetProcessHeap(), 0, job);
}

DWORD WINAPI lookUpThread(void *parameter)
{
    auto *job = static_cast<LookUp *>(parameter);
    HMODULE module = job->module;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) == 0) {
        hostent *host = gethostbyname(job->host);
        if (host && host->h_addrtype == AF_INET && host->h_addr_list && host->h_addr_list[0]) {
            std::memcpy(&job->address, host->h_addr_list[0], sizeof job->address);
            job->found = true;
        }
        WSACleanup();
    }
    SetEvent(job->done);
    releaseLookUp(job);
    FreeLibraryAndExitThread(module, 0);
}

// The address of host within limit ms: a dotted address at once, a name
// by look-up. Returns 0, or the error to report (WSAHOST_NOT_FOUND,
// WSAETIMEDOUT).
int lookUpHost(const char *host, DWORD limit, in_addr *address)
{
    unsigned long numeric = inet_addr(host);
    if (numeric != INADDR_NONE) {
        address->s_addr = numeric;
        return 0;
    }
    auto *job =
        static_cast<LookUp *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LookUp)));
    if (!job)
        return WSAENOBUFS;
    job->references = 2;
    formatText(job->host, sizeof job->host, "%s", host);
    job->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!job->done || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                          reinterpret_cast<LPCSTR>(&lookUpThread), &job->module)) {
        if (job->done)
            CloseHandle(job->done);
        HeapFree(GetProcessHeap(), 0, job);
        return WSAENOBUFS;
    }
    HANDLE thread = CreateThread(nullptr, 0, lookUpThread, job, 0, nullptr);
    if (!thread) {
        FreeLibrary(job->module);
        job->references = 1;
        releaseLookUp(job);
        return WSAENOBUFS;
    }
    CloseHandle(thread);
    int result = WSAETIMEDOUT;
    if (WaitForSingleObject(job->done, limit) == WAIT_OBJECT_0) {
        result = job->found ? 0 : WSAHOST_NOT_FOUND;
        *address = job->address;
    }
    releaseLookUp(job);
    return result;
}

// ---- Opening ----

void diagnostic(HWND window, const TtyState *state, const char *what, int code)
{
    char device[kDeviceNameTextSize + 16];
    deviceLabelOf(window, state, device, sizeof device);
    char tag[sizeof device + 24];
    formatText(tag, sizeof tag, "%s %s", device, what);
    socketErrorDiagnostic(window, tag, code);
}

// Connects port's socket to address:portNumber within limit ms; 0 or the
// error.
int connectWithin(RemotePort *port, const in_addr &address, unsigned portNumber, DWORD limit)
{
    port->socket = socket(AF_INET, SOCK_STREAM, 0);
    if (port->socket == INVALID_SOCKET)
        return WSAGetLastError();
    u_long nonBlocking = 1;
    if (ioctlsocket(port->socket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        return WSAGetLastError();
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(static_cast<u_short>(portNumber));
    if (connect(port->socket, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0)
        return 0;
    int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK)
        return code;
    if (waitSocket(port->socket, true, limit) <= 0)
        return WSAETIMEDOUT;
    // Writable after a refusal too: the socket's own error tells.
    int error = 0;
    int size = sizeof error;
    if (getsockopt(port->socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) ==
        SOCKET_ERROR)
        return WSAGetLastError();
    return error;
}

// Shows what the server said before it closed on an open (ser2net names
// the device's failure so).
void showHeld(HWND window, RemotePort *port)
{
    if (port->inCount > 0)
        screenWrite(window, reinterpret_cast<const char *>(port->input + port->inStart),
                    static_cast<int>(port->inCount));
    port->inCount = 0;
}

RemotePort *findPort(HWND window, const TtyState *state)
{
    if (!state->commHandle)
        return nullptr;
    TableLock guard(tableSection);
    for (RemotePort *port = remotePorts; port; port = port->next)
        if (port->window == window && port->marker == state->commHandle)
            return port;
    return nullptr;
}

void closePort(HWND window, TtyState *state, RemotePort *port)
{
    removePort(port);
    if (state->commHandle == port->marker)
        state->commHandle = nullptr;
    WSAAsyncSelect(port->socket, window, 0, 0);
    // DTR drops as a local device's does at its close.
    if (codecComPortOn(&port->codec) && !port->peerClosed) {
        std::uint8_t dtrOff[8];
        std::size_t length = codecControlCommand(telnet::kControlDtrOff, dtrOff);
        int error;
        sendWithin(port->socket, dtrOff, length, kAnswerLimit, &error);
    }
    freePort(port);
}

const char kComPortRefused[] = "the server refused COM-PORT-OPTION; the port works as telnet";

} // namespace

bool isRemotePortName(const char *name)
{
    RemoteKind kind;
    char host[kRemoteHostTextSize];
    unsigned port;
    return parseRemoteName(name, &kind, host, sizeof host, &port);
}

RemotePort *remotePortOf(HWND window, const TtyState *state)
{
    return findPort(window, state);
}

RemotePort *remotePortOpenedFor(HWND window)
{
    TableLock guard(tableSection);
    for (RemotePort *port = remotePorts; port; port = port->next)
        if (port->window == window)
            return port;
    return nullptr;
}

bool isRemoteMarker(HANDLE handle)
{
    // Asked at unload only: no lock, as in forgetAllRemotePorts.
    if (!handle)
        return false;
    for (RemotePort *port = remotePorts; port; port = port->next)
        if (port->marker == handle)
            return true;
    return false;
}

int openRemotePort(HWND window, StateLock &lock, const char *name)
{
    TtyState *state = lock.state;
    const DWORD start = GetTickCount();
    RemoteKind kind;
    char host[kRemoteHostTextSize];
    unsigned portNumber;
    if (!parseRemoteName(name, &kind, host, sizeof host, &portNumber))
        return kOpenNoDevice;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return kOpenNoDevice;
    auto *port = static_cast<RemotePort *>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RemotePort)));
    if (!port) {
        WSACleanup();
        return kOpenNoDevice;
    }
    port->window = window;
    port->socket = INVALID_SOCKET;
    port->marker = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    codecStart(&port->codec, kind);

    in_addr address;
    int code = port->marker ? lookUpHost(host, kOpenLimit, &address) : WSAENOBUFS;
    if (code != 0) {
        char text[kDiagnosticBufferSize];
        formatAddressFailureText(text, sizeof text, host, code);
        char device[kDeviceNameTextSize + 16];
        deviceLabelOf(window, state, device, sizeof device);
        netDiagnostic(window, text, device);
        freePort(port);
        return kOpenNoDevice;
    }
    code = connectWithin(port, address, portNumber, remainingOf(start, kOpenLimit));
    if (code != 0) {
        diagnostic(window, state, "connect() failed", code);
        freePort(port);
        return kOpenNoDevice;
    }
    std::uint8_t offers[kOffersMax];
    sendControl(port, offers, codecOffers(&port->codec, offers));

    addPort(port);
    state->commHandle = port->marker;
    // Data and the server's close run the drain, as received characters
    // do for a local device.
    if (WSAAsyncSelect(port->socket, window, WM_REMOTE_EVENT, FD_READ | FD_CLOSE) != 0) {
        diagnostic(window, state, "WSAAsyncSelect() failed", WSAGetLastError());
        closePort(window, state, port);
        return kOpenNoDevice;
    }

    // The line is set only once the server has agreed to be told it.
    if (kind == RemoteKind::comPort) {
        pumpUntil(port, remainingOf(start, kOpenLimit), [port] {
            return codecComPortOn(&port->codec) || codecComPortRefused(&port->codec);
        });
        if (!port->peerClosed && !codecComPortOn(&port->codec))
            netDiagnostic(window, kComPortRefused, name);
    }
    int rc = setupConnection(window);
    pump(port);
    if (port->peerClosed) {
        // A server that closes at once has a reason, and says it.
        showHeld(window, port);
        closePort(window, state, port);
        return kOpenNoDevice;
    }
    if (rc != kOpenDone) {
        closePort(window, state, port);
        return rc;
    }
    state->connected = 1;
    timerSuspended = 0;
    // As after a local open: the caret, then what has come already.
    onSetFocus(window);
    if (onCommNotify(window, reinterpret_cast<WPARAM>(state->commHandle), 0) < 0) {
        lock.windowDestroyed();
        return 0;
    }
    return kOpenDone;
}

int setupRemotePort(RemotePort *port, const TtyState *state)
{
    if (!codecComPortOn(&port->codec))
        return kOpenDone;
    RemoteLine line{state->baudRate,
                    state->byteSize,
                    state->parity,
                    state->stopBits,
                    (state->flowControl & ZOTTA_FLOW_DTRDSR) != 0,
                    (state->flowControl & ZOTTA_FLOW_RTSCTS) != 0,
                    (state->flowControl & ZOTTA_FLOW_XONXOFF) != 0,
                    true};
    std::uint8_t commands[kLineCommandsMax];
    unsigned controls = 0;
    std::size_t length = codecLineCommands(line, commands, &controls);
    codecClearAnswers(&port->codec);
    int error;
    if (sendWithin(port->socket, commands, length, kAnswerLimit, &error) < length)
        return kOpenSettingsRefused;
    // The framing's four answers; SET-CONTROL's answers are not waited for:
    // a server whose device has no modem lines (a pseudo-terminal) leaves
    // the DTR command unanswered.
    const unsigned framing =
        kAnsweredBaudRate | kAnsweredDataSize | kAnsweredParity | kAnsweredStopSize;
    TelnetCodec *codec = &port->codec;
    if (!pumpUntil(port, kAnswerLimit, [codec, framing] { return codec->answered == framing; }))
        return port->peerClosed ? kOpenDone : kOpenSettingsRefused;
    // A server answers with what the port now runs at.
    bool taken = codec->answeredBaudRate == line.baudRate &&
                 codec->answeredDataSize == line.dataSize &&
                 codec->answeredParity == comPortParity(line.parity) &&
                 codec->answeredStopSize == comPortStopSize(line.stopBits);
    return taken ? kOpenDone : kOpenSettingsRefused;
}

void closeRemotePort(HWND window, TtyState *state, RemotePort *port)
{
    closePort(window, state, port);
}

int readRemotePort(RemotePort *port, char *buffer, DWORD count)
{
    pump(port);
    if (count > port->inCount)
        count = port->inCount;
    std::memcpy(buffer, port->input + port->inStart, count);
    port->inStart += count;
    port->inCount -= count;
    return static_cast<int>(count);
}

bool queryRemotePort(HWND window, TtyState *state, RemotePort *port, COMSTAT *status, DWORD *errors)
{
    pump(port);
    *errors = codecTakeLineErrors(&port->codec);
    // What the server sent before it closed is read first.
    if (port->peerClosed && port->inCount == 0) {
        endLost(window, state, static_cast<DWORD>(port->closeError));
        return false;
    }
    status->cbInQue = port->inCount;
    return true;
}

namespace {

// The count of data bytes that went out; *error is the socket's failure,
// 0 when it took everything or only gave up in time.
DWORD sendRemoteData(const TtyState *state, RemotePort *port, const char *data, DWORD length,
                     int *error)
{
    *error = 0;
    COMMTIMEOUTS timeouts;
    lineTimeouts(&timeouts, state->baudRate);
    const DWORD limit = writeTimeLimit(timeouts, length);
    const DWORD start = GetTickCount();
    const auto *in = reinterpret_cast<const std::uint8_t *>(data);
    if (port->owedIac) {
        const std::uint8_t iac = telnet::kIac;
        if (sendWithin(port->socket, &iac, 1, limit, error) < 1)
            return 0;
        port->owedIac = false;
    }
    DWORD done = 0;
    while (done < length) {
        std::uint8_t out[2 * kChunk];
        std::size_t taken = 0;
        std::size_t chunk = length - done < kChunk ? length - done : kChunk;
        std::size_t stored = codecEncode(&port->codec, in + done, chunk, out, sizeof out, &taken);
        std::size_t sent = sendWithin(port->socket, out, stored, remainingOf(start, limit), error);
        if (sent == stored) {
            done += static_cast<DWORD>(taken);
            continue;
        }
        // Given up: count the bytes whose whole form went out; a doubled
        // IAC cut after its first byte owes the second.
        std::size_t at = 0;
        for (std::size_t i = 0; i < taken; ++i) {
            std::size_t size =
                out[at] == telnet::kIac && port->codec.kind != RemoteKind::raw ? 2 : 1;
            if (at + size > sent) {
                if (at < sent) {
                    port->owedIac = true;
                    ++done;
                }
                break;
            }
            at += size;
            ++done;
        }
        return done;
    }
    return done;
}

} // namespace

void writeRemotePort(HWND window, TtyState *state, RemotePort *port, const char *data, DWORD length,
                     bool countOffset)
{
    int error = 0;
    DWORD done = sendRemoteData(state, port, data, length, &error);
    if (countOffset)
        state->writeOverlapped.Offset += done;
    if (error != 0)
        endLost(window, state, static_cast<DWORD>(error));
}

int purgeRemotePort(RemotePort *port, int selector)
{
    const std::uint8_t what = selector == 0 ? telnet::kPurgeTransmit : telnet::kPurgeReceive;
    if (what == telnet::kPurgeReceive) {
        pump(port);
        port->inCount = 0;
    }
    if (codecComPortOn(&port->codec)) {
        std::uint8_t command[8];
        int error;
        std::size_t length = codecPurgeCommand(what, command);
        if (sendWithin(port->socket, command, length, kAnswerLimit, &error) < length)
            return 0;
    }
    return 1;
}

void onRemoteEvent(HWND window, WPARAM wParam, LPARAM)
{
    {
        StateLock lock(window);
        if (!lock || !lock->connected)
            return;
        RemotePort *port = findPort(window, lock.state);
        // A notice for a socket closed since is about nothing.
        if (!port || port->socket != static_cast<SOCKET>(wParam))
            return;
    }
    // Both a read and a close are drained: the close ends the connection
    // once what came before it has been read. The drain gives the thread
    // back only once a message waits; a notice, unlike the host's timer,
    // brings no next message, so one is posted for the drain to find once
    // the port has nothing more.
    PostMessageA(window, WM_NULL, 0, 0);
    onCommNotify(window, 0, 0);
}

void forgetAllRemotePorts()
{
    // At unload, as forgetAllDeviceNames: no lock, and no start-up given
    // back while the system holds its loader lock.
    // The events go here, whichever record holds them: retireRecord leaves
    // them, and a shared record's is no window's own.
    while (RemotePort *port = remotePorts) {
        remotePorts = port->next;
        closesocket(port->socket);
        if (port->marker)
            CloseHandle(port->marker);
        HeapFree(GetProcessHeap(), 0, port);
    }
}
