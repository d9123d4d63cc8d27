// Network figures over loopback TCP, the peer played by a second thread:
//   3  64 MiB pulled by the host with ttySocketRecv, and with
//      ttyNewReadCommLoop in network mode, into a 4096-byte buffer, against
//      a raw non-blocking recv loop in this process;
//   4  64 MiB written with ttyWriteCommBlock in 4096-byte blocks to a
//      reading peer, against a raw non-blocking send loop; every byte must
//      arrive, in order.
#include "bench_support.h"

#include "zotta.h"

using namespace bench;

namespace {

const size_t kTotal = 64u << 20;
const int kBlock = 4096;
const int kRounds = 5;
const UINT kRawNotify = WM_APP + 9;

// The stream's content: a pattern whose length (a prime) is no divisor of
// any block size, so a lost, doubled or reordered block shows.
const size_t kPatternLength = 65521;
char pattern[kPatternLength * 2];

void makePattern()
{
    for (size_t i = 0; i < kPatternLength; ++i)
        pattern[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    std::memcpy(pattern + kPatternLength, pattern, kPatternLength);
}

// True when the bytes equal the stream's content at offset.
bool matches(const char *bytes, size_t length, size_t offset)
{
    while (length > 0) {
        size_t at = offset % kPatternLength;
        size_t piece = length < kPatternLength ? length : kPatternLength;
        if (std::memcmp(bytes, pattern + at, piece) != 0)
            return false;
        bytes += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

bool readable(SOCKET sock, DWORD ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    timeval wait = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

bool writable(SOCKET sock, DWORD ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    timeval wait = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    return select(0, nullptr, &set, nullptr, &wait) > 0;
}

// ---- The peer's two roles ----

struct Peer {
    SOCKET sock;
    size_t bytes;       // sent, or received and checked
    bool same;          // what was received matched the stream
    double finished;
    HANDLE thread;
};

DWORD WINAPI peerSend(void *context)
{
    auto *peer = static_cast<Peer *>(context);
    const size_t kChunk = 32768;
    size_t sent = 0;
    while (sent < kTotal) {
        size_t want = kTotal - sent < kChunk ? kTotal - sent : kChunk;
        int count = send(peer->sock, pattern + sent % kPatternLength, static_cast<int>(want), 0);
        if (count <= 0)
            break;
        sent += count;
    }
    peer->bytes = sent;
    peer->finished = seconds();
    return 0;
}

DWORD WINAPI peerReceive(void *context)
{
    auto *peer = static_cast<Peer *>(context);
    static char buffer[65536];
    size_t got = 0;
    bool same = true;
    // The sender may pause, never for seconds.
    while (got < kTotal && readable(peer->sock, 5000)) {
        int count = recv(peer->sock, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        same = same && matches(buffer, count, got);
        got += count;
    }
    peer->bytes = got;
    peer->same = same;
    peer->finished = seconds();
    return 0;
}

void startPeer(Peer &peer, SOCKET sock, LPTHREAD_START_ROUTINE role)
{
    peer.sock = sock;
    peer.bytes = 0;
    peer.same = true;
    peer.finished = 0;
    peer.thread = CreateThread(nullptr, 0, role, &peer, 0, nullptr);
}

void joinPeer(Peer &peer)
{
    WaitForSingleObject(peer.thread, INFINITE);
    CloseHandle(peer.thread);
}

// ---- Connections ----

struct Listener {
    SOCKET sock = INVALID_SOCKET;
    unsigned short port = 0;
};

Listener listenLoopback()
{
    Listener listener;
    listener.sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    bind(listener.sock, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener.sock, 4);
    int length = sizeof address;
    getsockname(listener.sock, reinterpret_cast<sockaddr *>(&address), &length);
    listener.port = ntohs(address.sin_port);
    return listener;
}

SOCKET acceptOne(const Listener &listener)
{
    if (!readable(listener.sock, 5000))
        return INVALID_SOCKET;
    return accept(listener.sock, nullptr, nullptr);
}

// A raw connection of the kind the library makes: connected while
// blocking, then made non-blocking by registering the close notification.
struct RawPair {
    SOCKET host = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
};

RawPair rawPair(const Listener &listener, HWND notifyWindow)
{
    RawPair pair;
    pair.host = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(listener.port);
    if (connect(pair.host, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return pair;
    WSAAsyncSelect(pair.host, notifyWindow, kRawNotify, FD_CLOSE);
    pair.peer = acceptOne(listener);
    return pair;
}

void closePair(RawPair &pair)
{
    if (pair.host != INVALID_SOCKET) {
        WSAAsyncSelect(pair.host, nullptr, 0, 0);
        closesocket(pair.host);
    }
    if (pair.peer != INVALID_SOCKET)
        closesocket(pair.peer);
    pair = RawPair();
}

struct WindowPair {
    HWND window = nullptr;
    SOCKET peer = INVALID_SOCKET;
};

WindowPair windowPair(const Listener &listener)
{
    WindowPair pair;
    pair.window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10, 10, 400, 400);
    if (!pair.window || ttyCommToSocket(pair.window) != 1)
        return pair;
    ttySetHostName(pair.window, "127.0.0.1");
    ttySetTCPIPPort(pair.window, listener.port);
    if (ttyOpenConnection(pair.window, 0) != 1)
        return pair;
    pair.peer = acceptOne(listener);
    return pair;
}

void closeWindowPair(WindowPair &pair)
{
    if (pair.window)
        DestroyWindow(pair.window);
    if (pair.peer != INVALID_SOCKET)
        closesocket(pair.peer);
    pumpPending();
    pair = WindowPair();
}

// ---- Figure 3: receive ----

// Bytes per second that pull() brings in while the peer sends the stream;
// 0 unless all of it came, in order, within a minute.
template <typename Pull>
double receiveRate(SOCKET peerSock, Pull pull)
{
    static char buffer[kBlock];
    Peer peer;
    double t0 = seconds();
    startPeer(peer, peerSock, peerSend);
    size_t got = 0;
    bool same = true;
    double limit = t0 + 60;
    while (got < kTotal && seconds() < limit) {
        int count = pull(buffer);
        if (count > 0) {
            same = same && matches(buffer, count, got);
            got += count;
        }
    }
    double t1 = seconds();
    joinPeer(peer);
    if (got != kTotal || !same)
        return 0;
    return kTotal / (t1 - t0);
}

// ---- Figure 4: send ----

// Bytes per second from the first block handed over to the peer's last
// byte checked; 0 unless every byte arrived in order. failures counts the
// blocks that push() reported as not sent.
template <typename Push>
double sendRate(SOCKET peerSock, Push push, long *failures)
{
    Peer peer;
    *failures = 0;
    double t0 = seconds();
    startPeer(peer, peerSock, peerReceive);
    for (size_t at = 0; at < kTotal; at += kBlock)
        if (!push(pattern + at % kPatternLength, kBlock))
            ++*failures;
    joinPeer(peer);
    if (peer.bytes != kTotal || !peer.same)
        return 0;
    return kTotal / (peer.finished - t0);
}

// The raw send a host would write on a non-blocking socket: what does not
// fit now goes out once the socket is writable again.
bool rawSendAll(SOCKET sock, const char *data, int length)
{
    int sent = 0;
    while (sent < length) {
        int count = send(sock, data + sent, length - sent, 0);
        if (count == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK || !writable(sock, 5000))
                return false;
            continue;
        }
        sent += count;
    }
    return true;
}

// Rates of the rounds, each round's library run right after its raw one;
// the ratio is the median of the rounds' own ratios, which the machine's
// drift between rounds does not move.
void rateFigure(const char *id, const char *what, const double *rates, const double *baselines,
                const char *extra, bool extraOk)
{
    double ratios[kRounds], rate[kRounds], baseline[kRounds];
    bool all = true;
    for (int round = 0; round < kRounds; ++round) {
        ratios[round] = baselines[round] > 0 ? rates[round] / baselines[round] : 0;
        rate[round] = rates[round];
        baseline[round] = baselines[round];
        all = all && rates[round] > 0;
    }
    double ratio = median(ratios, kRounds);
    char text[360];
    std::snprintf(text, sizeof text,
                  "%s: %.1f MB/s; baseline raw %.1f MB/s; ratio %.2f (median of %d rounds)%s "
                  "(target >= 0.90)",
                  what, median(rate, kRounds) / 1e6, median(baseline, kRounds) / 1e6, ratio,
                  kRounds, extra);
    figure(id, text, all && ratio >= 0.9 && extraOk ? "met" : "MISSED");
}

// What one look-up of a window's record costs (every export makes one;
// ttyNewReadCommLoop in network mode makes two per call).
void noteLookupCost()
{
    HWND window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10, 10, 200, 200);
    const int kCalls = 20000;
    double t0 = seconds();
    for (int i = 0; i < kCalls; ++i)
        ttyIsConnected(window);
    double t1 = seconds();
    DestroyWindow(window);
    note("one record look-up (ttyIsConnected): %.2f us; a 4096-byte recv at 65 MB/s takes %.0f us",
         (t1 - t0) * 1e6 / kCalls, 4096 / 65e6 * 1e6);
}

} // namespace

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        std::printf("bench_net: no socket library\n");
        return 1;
    }
    makePattern();
    HWND notifyWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
    Listener listener = listenLoopback();

    double raw[kRounds], recvRate[kRounds], loopRate[kRounds];
    for (int round = 0; round < kRounds; ++round) {
        RawPair pair = rawPair(listener, notifyWindow);
        raw[round] = receiveRate(pair.peer, [&](char *buffer) {
            int count = recv(pair.host, buffer, kBlock, 0);
            return count == SOCKET_ERROR ? 0 : count;
        });
        closePair(pair);

        WindowPair win = windowPair(listener);
        if (win.peer == INVALID_SOCKET) {
            std::printf("bench_net: the window did not connect\n");
            return 1;
        }
        recvRate[round] = receiveRate(win.peer, [&](char *buffer) {
            return ttySocketRecv(win.window, buffer, kBlock);
        });
        closeWindowPair(win);

        win = windowPair(listener);
        loopRate[round] = receiveRate(win.peer, [&](char *buffer) {
            return ttyNewReadCommLoop(win.window, buffer, kBlock);
        });
        closeWindowPair(win);
        note("round %d: raw recv %.1f MB/s, ttySocketRecv %.1f MB/s, ttyNewReadCommLoop %.1f MB/s",
             round + 1, raw[round] / 1e6, recvRate[round] / 1e6, loopRate[round] / 1e6);
    }
    rateFigure("3a", "network receive, 64 MiB with ttySocketRecv into 4096 bytes", recvRate, raw,
               "", true);
    rateFigure("3b", "network receive, 64 MiB with ttyNewReadCommLoop (network mode)", loopRate,
               raw, "", true);
    noteLookupCost();

    double rawSend[kRounds], blockSend[kRounds];
    long failures = 0, rawFailures = 0;
    for (int round = 0; round < kRounds; ++round) {
        RawPair pair = rawPair(listener, notifyWindow);
        long f = 0;
        rawSend[round] = sendRate(pair.peer, [&](const char *bytes, int length) {
            return rawSendAll(pair.host, bytes, length);
        }, &f);
        rawFailures += f;
        closePair(pair);

        WindowPair win = windowPair(listener);
        blockSend[round] = sendRate(win.peer, [&](const char *bytes, int length) {
            return ttyWriteCommBlock(win.window, bytes, length) == 1;
        }, &f);
        failures += f;
        closeWindowPair(win);
        note("round %d: raw send %.1f MB/s, ttyWriteCommBlock %.1f MB/s (0 = bytes lost)",
             round + 1, rawSend[round] / 1e6, blockSend[round] / 1e6);
    }
    bool whole = failures == 0;
    for (int round = 0; round < kRounds; ++round)
        whole = whole && blockSend[round] > 0;
    char extra[96];
    std::snprintf(extra, sizeof extra, "; every byte arrived in every round: %s; blocks refused %ld",
                  whole ? "yes" : "NO", failures);
    rateFigure("4", "network send, 64 MiB with ttyWriteCommBlock in 4096-byte blocks", blockSend,
               rawSend, extra, whole);
    if (rawFailures)
        note("the raw send loop failed %ld blocks", rawFailures);

    closesocket(listener.sock);
    DestroyWindow(notifyWindow);
    WSACleanup();
    return 0;
}
