// Serial figures on the virtual line COM1 (the window's side) and COM11 (the
// peer, written from a second thread):
//   1  received text drained onto a visible window by WM_COMMNOTIFY, against
//      a raw overlapped ReadFile loop on the same line;
//   1b the same drain against its own bound, one raw read of 1024 bytes
//      plus one full repaint of the window per block of 1024, both measured
//      in the same round; with the drain's imported calls per block;
//   1c the drain of a colour-heavy stream in the ANSI emulation, against
//      the teletype's drain of the same stream;
//   1d the same drain with the history (2000 rows) and a session log on
//      (raw, then stamped text), against the drain with neither;
//   5  processor time and wake-up delay of the timed read loops, against a
//      raw ClearCommError / Sleep(1) poll on the same line.
#include "bench_support.h"

#include "zotta.h"

#include <vector>

using namespace bench;

namespace {

const int kWindowPort = 1;
const int kPeerPort = 11;
const size_t kStreamBytes = 4u << 20;
const int kStreamRounds = 7;
const char kEndMarker[] = "#END#";
// The notification code of WM_COMMNOTIFY for "bytes arrived" (CN_EVENT).
const LPARAM kCommEvent = 4;

// Printable lines of 38 characters and a CR LF, the last one a marker that
// no other line holds, so the screen shows when the whole stream is in.
std::vector<char> makeText(size_t length)
{
    std::vector<char> text(length);
    const int kLine = 40;
    for (size_t i = 0; i < length; ++i) {
        size_t inLine = i % kLine;
        if (inLine == kLine - 2)
            text[i] = '\r';
        else if (inLine == kLine - 1)
            text[i] = '\n';
        else
            text[i] = static_cast<char>('a' + (i / kLine + inLine) % 26);
    }
    size_t last = (length / kLine - 1) * kLine;
    std::memcpy(&text[last], kEndMarker, sizeof kEndMarker - 1);
    return text;
}

// Lines of 30 characters in ten colours (an SGR before every three), a
// reset and a CR LF, as colour logs and listings send them; the last line
// is the marker, plain.
std::vector<char> makeColourText(size_t length)
{
    std::vector<char> text;
    text.reserve(length + 64);
    char sgr[16];
    for (int line = 0; text.size() + 128 < length; ++line) {
        for (int run = 0; run < 10; ++run) {
            int written = std::snprintf(sgr, sizeof sgr, "\x1b[%d;3%dm", (line + run) % 2,
                                        (line + run) % 8);
            text.insert(text.end(), sgr, sgr + written);
            for (int i = 0; i < 3; ++i)
                text.push_back(static_cast<char>('a' + (line + run * 3 + i) % 26));
        }
        const char end[] = "\x1b[0m\r\n";
        text.insert(text.end(), end, end + sizeof end - 1);
    }
    text.insert(text.end(), kEndMarker, kEndMarker + sizeof kEndMarker - 1);
    text.push_back('\r');
    text.push_back('\n');
    return text;
}

// Log lines in colour: a grey time, a coloured level, a cyan module and
// the message in the default colour, 38 characters and a CR LF; the last
// line is the marker.
std::vector<char> makeLogText(size_t length)
{
    static const char *const kLevels[] = {"\x1b[32mINFO ", "\x1b[33mWARN ", "\x1b[1;31mERROR"};
    std::vector<char> text;
    text.reserve(length + 128);
    char line[128];
    for (int n = 0; text.size() + 128 < length; ++n) {
        int written = std::snprintf(line, sizeof line,
                                    "\x1b[90m12:%02d:%02d.%03d\x1b[0m %s\x1b[0m \x1b[36mnet\x1b[0m: "
                                    "link %c up %05d\r\n",
                                    n / 3600 % 60, n / 60 % 60, n % 1000, kLevels[n % 3],
                                    'a' + n % 26, n % 100000);
        text.insert(text.end(), line, line + written);
    }
    text.insert(text.end(), kEndMarker, kEndMarker + sizeof kEndMarker - 1);
    text.push_back('\r');
    text.push_back('\n');
    return text;
}

struct Writer {
    HANDLE line;
    const char *data;
    size_t length;
    DWORD delayMs;      // pause before the write
    double started;     // clock when writing began
    double finished;    // clock when the last byte was handed over
    bool ok;
    HANDLE thread;
};

DWORD WINAPI writerMain(void *context)
{
    auto *writer = static_cast<Writer *>(context);
    if (writer->delayMs)
        Sleep(writer->delayMs);
    writer->started = seconds();
    writer->ok = writeAll(writer->line, writer->data, writer->length);
    writer->finished = seconds();
    return 0;
}

void startWriter(Writer &writer, HANDLE line, const char *data, size_t length, DWORD delayMs)
{
    writer.line = line;
    writer.data = data;
    writer.length = length;
    writer.delayMs = delayMs;
    writer.started = writer.finished = 0;
    writer.ok = false;
    writer.thread = CreateThread(nullptr, 0, writerMain, &writer, 0, nullptr);
}

void joinWriter(Writer &writer)
{
    WaitForSingleObject(writer.thread, INFINITE);
    CloseHandle(writer.thread);
}

// ---- Figure 1 ----

// Bytes per second of a plain overlapped ReadFile loop over the stream;
// 0 when the stream did not arrive whole and in order.
double rawStream(HANDLE peer, const std::vector<char> &text, DWORD block = 4096)
{
    HANDLE line = openLine(kWindowPort, true);
    if (line == INVALID_HANDLE_VALUE)
        return 0;
    OVERLAPPED record = {};
    record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Writer writer;
    startWriter(writer, peer, text.data(), text.size(), 0);
    char buffer[4096];
    size_t got = 0;
    bool same = true;
    double limit = seconds() + 60;
    while (got < text.size() && seconds() < limit) {
        DWORD done = 0;
        ResetEvent(record.hEvent);
        if (!ReadFile(line, buffer, block, &done, &record)) {
            if (GetLastError() != ERROR_IO_PENDING ||
                !GetOverlappedResult(line, &record, &done, TRUE))
                break;
        }
        if (got + done > text.size() || std::memcmp(buffer, &text[got], done) != 0)
            same = false;
        got += done;
    }
    double end = seconds();
    joinWriter(writer);
    CloseHandle(record.hEvent);
    CloseHandle(line);
    if (got != text.size() || !same || !writer.ok)
        return 0;
    return static_cast<double>(got) / (end - writer.started);
}

bool markerOnScreen(HWND window)
{
    auto block = zt::recordBlock(window);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    if (!state)
        return false;
    bool found = false;
    const size_t cells = sizeof state->screen;
    const size_t mark = sizeof kEndMarker - 1;
    for (size_t i = 0; i + mark <= cells && !found; ++i)
        found = std::memcmp(state->screen + i, kEndMarker, mark) == 0;
    GlobalUnlock(block);
    return found;
}

void clearScreen(HWND window)
{
    auto block = zt::recordBlock(window);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    if (!state)
        return;
    std::memset(state->screen, ' ', sizeof state->screen);
    GlobalUnlock(block);
}

// Fills the screen with 20 rows of text, as the stream leaves it.
void fillScreen(HWND window)
{
    auto block = zt::recordBlock(window);
    auto *state = static_cast<TtyState *>(GlobalLock(block));
    if (!state)
        return;
    for (size_t i = 0; i < sizeof state->screen; ++i)
        state->screen[i] = static_cast<char>('a' + i % 26);
    GlobalUnlock(block);
}

// Milliseconds per full repaint of the window as it stands: the whole
// client invalidated, then UpdateWindow, as after a block that scrolled.
double repaintMs(HWND window, int count)
{
    pumpPending();
    double t0 = seconds();
    for (int i = 0; i < count; ++i) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    return (seconds() - t0) * 1000 / count;
}

bool ownsCaret(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == window;
}

// Bytes per second that the window's drain puts on its screen. A message
// is posted before each WM_COMMNOTIFY, so the drain gives the thread back
// at its first empty read and the loop can look for the end marker. With
// repaint, the full repaint of the connected window is measured before and
// after the stream (milliseconds, their mean into *repaint).
double windowStream(HWND window, HANDLE peer, const std::vector<char> &text,
                    double *repaint = nullptr)
{
    PostMessageA(nullptr, WM_APP, 0, 0);
    if (ttyOpenConnection(window, 0) != 1)
        return 0;
    pumpPending();
    if (repaint) {
        fillScreen(window);
        repaintMs(window, 20);
        *repaint = repaintMs(window, 300);
        if (!ownsCaret(window))
            note("the window has no caret while connected: the repaint is measured without one");
    }
    clearScreen(window);
    Writer writer;
    startWriter(writer, peer, text.data(), text.size(), 0);
    double limit = seconds() + 60;
    bool seen = false;
    while (!seen && seconds() < limit) {
        PostMessageA(nullptr, WM_APP, 0, 0);
        SendMessageA(window, WM_COMMNOTIFY, 0, kCommEvent);
        pumpPending();
        seen = markerOnScreen(window);
    }
    double end = seconds();
    joinWriter(writer);
    if (repaint && seen) {
        // Measured again right after: the load of a shared machine drifts
        // between the two, and the bound takes the mean.
        *repaint = (*repaint + repaintMs(window, 300)) / 2;
    }
    ttyCloseConnection(window);
    if (!seen || !writer.ok)
        return 0;
    return static_cast<double>(text.size()) / (end - writer.started);
}

// BENCH_ONLY=drain runs figures 1, 1b, 1c and 1d alone.
bool drainOnly()
{
    char value[16] = "";
    GetEnvironmentVariableA("BENCH_ONLY", value, sizeof value);
    return std::strcmp(value, "drain") == 0;
}

// Figure 1c: each round drains the colour stream once in each mode, in
// turn, so that both see the same load; the figure is the median of the
// rounds' ratios.
void figureColourStream(HWND window, HANDLE peer)
{
    const int kColourRounds = 5;
    std::vector<char> text = makeColourText(kStreamBytes);
    double teletype[kColourRounds], ansi[kColourRounds], share[kColourRounds];
    for (int round = 0; round < kColourRounds; ++round) {
        ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE);
        drainLine(peer);
        teletype[round] = windowStream(window, peer, text);
        ttySetEmulation(window, ZOTTA_EMULATION_ANSI);
        drainLine(peer);
        ansi[round] = windowStream(window, peer, text);
        share[round] = teletype[round] > 0 ? ansi[round] / teletype[round] : 0;
        note("round %d: colour stream, teletype drain %.2f MB/s, ANSI drain %.2f MB/s, ratio %.2f",
             round + 1, teletype[round] / 1e6, ansi[round] / 1e6, share[round]);
    }
    // A milder and commoner colour stream, colour log lines, once in each
    // mode.
    std::vector<char> logs = makeLogText(kStreamBytes);
    double logRate[2];
    for (int mode = 0; mode < 2; ++mode) {
        ttySetEmulation(window, mode == 0 ? ZOTTA_EMULATION_TELETYPE : ZOTTA_EMULATION_ANSI);
        drainLine(peer);
        logRate[mode] = windowStream(window, peer, logs);
    }
    note("colour log lines (four colours in each row): teletype drain %.2f MB/s, ANSI drain "
         "%.2f MB/s, ratio %.2f",
         logRate[0] / 1e6, logRate[1] / 1e6, logRate[0] > 0 ? logRate[1] / logRate[0] : 0);

    // The same two drains onto the minimised window, where nothing is
    // painted: what the rules themselves cost.
    ShowWindow(window, SW_MINIMIZE);
    pumpPending();
    double unpainted[2];
    for (int mode = 0; mode < 2; ++mode) {
        ttySetEmulation(window, mode == 0 ? ZOTTA_EMULATION_TELETYPE : ZOTTA_EMULATION_ANSI);
        drainLine(peer);
        unpainted[mode] = windowStream(window, peer, text);
    }
    ShowWindow(window, SW_RESTORE);
    pumpPending();
    note("the colour stream onto the minimised window (no painting): teletype %.2f MB/s, ANSI "
         "%.2f MB/s, ratio %.2f",
         unpainted[0] / 1e6, unpainted[1] / 1e6, unpainted[0] > 0 ? unpainted[1] / unpainted[0] : 0);
    ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE);
    double ratio = median(share, kColourRounds);
    char line[320];
    std::snprintf(line, sizeof line,
                  "colour-heavy stream (4 MiB, an SGR per 3 characters) drained in the ANSI "
                  "emulation: %.2f MB/s; baseline the teletype's drain of it %.2f MB/s; ratio "
                  "%.2f (median of %d rounds' ratios; target >= 0.80)",
                  median(ansi, kColourRounds) / 1e6, median(teletype, kColourRounds) / 1e6, ratio,
                  kColourRounds);
    figure("1c", line, ratio >= 0.8 ? "met" : "MISSED");
}

void figureStream(HWND window, HANDLE peer)
{
    std::vector<char> text = makeText(kStreamBytes);
    double raw[kStreamRounds], rawSmall[kStreamRounds], repaint[kStreamRounds];
    double drained[kStreamRounds], bound[kStreamRounds], share[kStreamRounds];
    for (int round = 0; round < kStreamRounds; ++round) {
        drainLine(peer);
        raw[round] = rawStream(peer, text);
        drainLine(peer);
        rawSmall[round] = rawStream(peer, text, 1024);
        drainLine(peer);
        drained[round] = windowStream(window, peer, text, &repaint[round]);
        drainLine(peer);
        rawSmall[round] = (rawSmall[round] + rawStream(peer, text, 1024)) / 2;
        // One raw read of 1024 bytes and one full repaint per block, each the
        // mean of its measures before and after the drain.
        double blockSeconds =
            (rawSmall[round] > 0 ? 1024 / rawSmall[round] : 0) + repaint[round] / 1000;
        bound[round] = blockSeconds > 0 ? 1024 / blockSeconds : 0;
        share[round] = bound[round] > 0 ? drained[round] / bound[round] : 0;
        note("round %d: raw ReadFile %.2f MB/s (in reads of 1024: %.2f MB/s), full repaint "
             "%.3f ms, bound %.2f MB/s; window drain %.2f MB/s, %.2f of the bound",
             round + 1, raw[round] / 1e6, rawSmall[round] / 1e6, repaint[round], bound[round] / 1e6,
             drained[round] / 1e6, share[round]);
    }
    double rawRate = median(raw, kStreamRounds);
    double windowRate = median(drained, kStreamRounds);
    double boundRate = median(bound, kStreamRounds);
    double repaintMedian = median(repaint, kStreamRounds);
    double rawSmallRate = median(rawSmall, kStreamRounds);
    double boundShare = median(share, kStreamRounds);

    // One more drain, every imported call timed.
    std::vector<ImportTimer> timers = timeDrainCalls();
    stampSeconds();
    PostMessageA(nullptr, WM_APP, 0, 0);
    if (ttyOpenConnection(window, 0) == 1) {
        pumpPending();
        fillScreen(window);
        const int kTimedRepaints = 300;
        resetCallSlots();
        double ms = repaintMs(window, kTimedRepaints);
        noteBudget("the bound's full repaint, per repaint (InvalidateRect and UpdateWindow by "
                   "the bench)",
                   ms * kTimedRepaints / 1000, kTimedRepaints);
        ttyCloseConnection(window);
    }
    resetCallSlots();
    drainLine(peer);
    double timedRate = windowStream(window, peer, text);
    for (ImportTimer &timer : timers)
        timer.restore();
    // A repaint is an UpdateWindow, or a RedrawWindow that marks and paints.
    double repaints = callSlots[14].calls + callSlots[37].calls;
    double repaintSeconds = callSlots[14].seconds + callSlots[37].seconds;
    if (timedRate > 0) {
        double drainSeconds = kStreamBytes / timedRate;
        double blocks = kStreamBytes / 1024.0;
        note("timed drain %.2f MB/s; repaints (UpdateWindow, RedrawWindow) per MiB: %.0f (a "
             "block of 1024 bytes is 1024 per MiB), %.3f ms each, %.0f%% of the drain",
             timedRate / 1e6, repaints / (kStreamBytes / 1048576.0),
             repaints ? repaintSeconds * 1000 / repaints : 0.0,
             repaintSeconds / drainSeconds * 100);
        noteBudget("the drain's call budget, per block of 1024 bytes (one timed drain of 4 MiB)",
                   drainSeconds, blocks);
    }

    double ratio = rawRate > 0 ? windowRate / rawRate : 0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "serial receive to screen (4 MiB, COM11 -> COM1): %.2f MB/s; baseline raw "
                  "overlapped ReadFile %.2f MB/s; ratio %.2f (target >= 0.50)",
                  windowRate / 1e6, rawRate / 1e6, ratio);
    figure("1", line, windowRate > 0 && ratio >= 0.5 ? "met" : "MISSED");
    std::snprintf(line, sizeof line,
                  "the drain of figure 1 against its bound, one raw read of 1024 bytes (%.2f MB/s) "
                  "plus one full repaint (%.3f ms) per block: %.2f MB/s; bound %.2f MB/s; ratio "
                  "%.2f (median of %d rounds' ratios; target >= 0.80)",
                  rawSmallRate / 1e6, repaintMedian, windowRate / 1e6, boundRate / 1e6, boundShare,
                  kStreamRounds);
    figure("1b", line, windowRate > 0 && boundShare >= 0.8 ? "met" : "MISSED");
    figureColourStream(window, peer);
    if (drainOnly())
        return;

    // The same drain with the window minimised, where nothing is painted:
    // what is left is the device reads, screenWrite and the caret.
    ShowWindow(window, SW_MINIMIZE);
    pumpPending();
    drainLine(peer);
    double unpainted = windowStream(window, peer, text);
    ShowWindow(window, SW_RESTORE);
    pumpPending();
    note("the drain onto the minimised window (no painting): %.2f MB/s, ratio %.2f", unpainted / 1e6,
         rawRate > 0 ? unpainted / rawRate : 0);
}

// ---- Figure 1d ----

// The drain of figure 1 with the history and a session log of flags on,
// against the drain with neither, round by round (each pair in the same
// round, since a shared machine's rate drifts between rounds).
void figureHistoryAndLog(HWND window, HANDLE peer)
{
    std::vector<char> text = makeText(kStreamBytes);
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    const std::string path = std::string(directory) + "bench_session.log";
    struct Kind {
        const char *what;
        int flags;
        double share[kStreamRounds];
        double rate[kStreamRounds];
    };
    Kind kinds[] = {{"raw log", 0, {}, {}}, {"text log", ZOTTA_LOG_TEXT, {}, {}}};
    double plain[kStreamRounds];
    for (int round = 0; round < kStreamRounds; ++round) {
        ttySetHistorySize(window, 0);
        drainLine(peer);
        plain[round] = windowStream(window, peer, text);
        for (Kind &kind : kinds) {
            ttySetHistorySize(window, 2000);
            DeleteFileA(path.c_str());
            ttyStartLog(window, path.c_str(), kind.flags);
            drainLine(peer);
            kind.rate[round] = windowStream(window, peer, text);
            ttyStopLog(window);
            kind.share[round] = plain[round] > 0 ? kind.rate[round] / plain[round] : 0;
        }
        note("round %d: drain without history or log %.2f MB/s; with both, raw log %.2f MB/s "
             "(%.2f), text log %.2f MB/s (%.2f)",
             round + 1, plain[round] / 1e6, kinds[0].rate[round] / 1e6, kinds[0].share[round],
             kinds[1].rate[round] / 1e6, kinds[1].share[round]);
    }
    DeleteFileA(path.c_str());
    ttySetHistorySize(window, 2000);
    for (Kind &kind : kinds) {
        double share = median(kind.share, kStreamRounds);
        char line[320];
        std::snprintf(line, sizeof line,
                      "the drain of figure 1 with the history (2000 rows) and a %s on: %.2f MB/s; "
                      "baseline the drain with neither %.2f MB/s; ratio %.2f (median of %d "
                      "rounds' ratios; target >= 0.80)",
                      kind.what, median(kind.rate, kStreamRounds) / 1e6,
                      median(plain, kStreamRounds) / 1e6, share, kStreamRounds);
        figure(kind.flags ? "1d text" : "1d raw", line, share >= 0.8 ? "met" : "MISSED");
    }
}

// ---- Figure 5 ----

struct Wait {
    double cpuSeconds; // processor time while waiting
    double delayMs;   // from the last awaited byte's hand-over to return
    double wallMs;
    int result;
};

// What one wait cost: wait() runs on this thread while the peer writes
// length bytes after delayMs (none when length is 0).
template <typename F>
Wait measureWait(HANDLE peer, size_t length, DWORD delayMs, F wait)
{
    static char bytes[4096];
    std::memset(bytes, 'w', sizeof bytes);
    Writer writer;
    bool writing = length > 0;
    if (writing)
        startWriter(writer, peer, bytes, length, delayMs);
    double cpu0 = threadCpuSeconds();
    double t0 = seconds();
    int result = wait();
    double t1 = seconds();
    double cpu1 = threadCpuSeconds();
    if (writing)
        joinWriter(writer);
    Wait w;
    w.cpuSeconds = cpu1 - cpu0;
    w.delayMs = writing ? (t1 - writer.finished) * 1000 : 0;
    w.wallMs = (t1 - t0) * 1000;
    w.result = result;
    return w;
}

const int kWaitRounds = 9;

struct WaitSummary {
    double cpuShare;
    double delayMs;
    double wallMs;
    double worstDelayMs;
    bool allRight;
};

template <typename F>
WaitSummary repeatWait(HANDLE peer, HANDLE drainOf, size_t length, DWORD delayMs, int expected,
                       F wait)
{
    double cpuSum = 0, wallSum = 0, delay[kWaitRounds], wall[kWaitRounds];
    bool allRight = true;
    double worst = 0;
    for (int round = 0; round < kWaitRounds; ++round) {
        drainLine(peer);
        if (drainOf)
            drainLine(drainOf);
        Wait w = measureWait(peer, length, delayMs, wait);
        cpuSum += w.cpuSeconds;
        wallSum += w.wallMs / 1000;
        delay[round] = w.delayMs;
        wall[round] = w.wallMs;
        if (w.delayMs > worst)
            worst = w.delayMs;
        allRight = allRight && w.result == expected;
    }
    return WaitSummary{cpuSum / wallSum, median(delay, kWaitRounds),
                       median(wall, kWaitRounds), worst, allRight};
}

// The raw poll a host would write: status, then a 1 ms sleep, until length
// bytes are queued or limitMs pass; then one read.
int rawPoll(HANDLE line, char *buffer, DWORD length, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    COMSTAT status = {};
    DWORD errors = 0;
    for (;;) {
        ClearCommError(line, &errors, &status);
        if (length > 0 && status.cbInQue >= length)
            break;
        if (GetTickCount() - start >= limitMs)
            return 0;
        Sleep(1);
    }
    OVERLAPPED record = {};
    record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    if (!ReadFile(line, buffer, length, &done, &record) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(line, &record, &done, TRUE);
    CloseHandle(record.hEvent);
    return static_cast<int>(done);
}

void waitFigure(const char *id, const char *what, const WaitSummary &loop, const WaitSummary &raw,
                bool delayCounts)
{
    char text[320];
    bool met = loop.allRight && loop.cpuShare < 0.05 && (!delayCounts || loop.delayMs <= 5.0);
    if (delayCounts)
        std::snprintf(text, sizeof text,
                      "%s: cpu %.1f%% of a core, return %.2f ms after the last byte; baseline raw "
                      "poll cpu %.1f%%, %.2f ms; delay ratio %.2f (target cpu < 5%%, delay <= 5 ms)",
                      what, loop.cpuShare * 100, loop.delayMs, raw.cpuShare * 100, raw.delayMs,
                      raw.delayMs > 0 ? loop.delayMs / raw.delayMs : 0);
    else
        std::snprintf(text, sizeof text,
                      "%s: cpu %.1f%% of a core over %.0f ms; baseline raw poll cpu %.1f%% over "
                      "%.0f ms (target cpu < 5%%)",
                      what, loop.cpuShare * 100, loop.wallMs, raw.cpuShare * 100, raw.wallMs);
    figure(id, text, met ? "met" : "MISSED");
    if (delayCounts)
        note("median of %d rounds; worst delay %.2f ms (raw poll %.2f ms)", kWaitRounds,
             loop.worstDelayMs, raw.worstDelayMs);
    if (!loop.allRight)
        note("%s: a round returned the wrong count", what);
}

// A slow line: 10 bytes every 10 ms (about 9600 baud) for two seconds.
struct Trickle {
    HANDLE line;
    volatile LONG done;
    size_t sent;
};

DWORD WINAPI trickleMain(void *context)
{
    auto *trickle = static_cast<Trickle *>(context);
    static const char bytes[10] = {'t', 'r', 'i', 'c', 'k', 'l', 'e', '.', '.', '\n'};
    double end = seconds() + 2;
    while (seconds() < end) {
        if (writeAll(trickle->line, bytes, sizeof bytes))
            trickle->sent += sizeof bytes;
        Sleep(10);
    }
    InterlockedExchange(&trickle->done, 1);
    return 0;
}

// Processor share of a host that keeps calling read() while the trickle
// runs; received is what it got.
template <typename F>
double trickleShare(HANDLE peer, F read, size_t *received)
{
    Trickle trickle = {peer, 0, 0};
    HANDLE thread = CreateThread(nullptr, 0, trickleMain, &trickle, 0, nullptr);
    double cpu0 = threadCpuSeconds(), t0 = seconds();
    size_t got = 0;
    while (!trickle.done) {
        int n = read();
        if (n > 0)
            got += n;
    }
    double share = (threadCpuSeconds() - cpu0) / (seconds() - t0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    *received = got;
    return share;
}

// How far apart the tick counter's steps are: spinDelay(0) lasts one step.
double tickStepMs()
{
    DWORD last = GetTickCount();
    int steps = 0;
    double t0 = seconds();
    DWORD first = 0;
    while (steps < 20) {
        DWORD now = GetTickCount();
        if (now != last) {
            if (steps == 0) {
                t0 = seconds();
                first = now;
            }
            ++steps;
            last = now;
        }
    }
    (void)first;
    return (seconds() - t0) * 1000 / (steps - 1);
}

void figureWaits(HWND window, HANDLE peer)
{
    char buffer[4096];
    // The processor clock must see a spin: 100 ms of it should read ~100 ms.
    double cpu0 = threadCpuSeconds(), spin0 = seconds();
    while (seconds() - spin0 < 0.1) {
    }
    double spinCpu = threadCpuSeconds() - cpu0;
    note("processor clock GetThreadTimes: a 100 ms spin reads %.1f ms; tick counter step %.2f ms",
         spinCpu * 1000, tickStepMs());

    // Baselines on the same line, before the window holds it.
    HANDLE line = openLine(kWindowPort, true);
    if (line == INVALID_HANDLE_VALUE) {
        figure("5", "waiting: COM1 did not open", "MISSED");
        return;
    }
    WaitSummary rawIdle = repeatWait(peer, line, 0, 0, 0, [&] { return rawPoll(line, buffer, 0, 300); });
    WaitSummary rawData = repeatWait(peer, line, 64, 300, 64, [&] {
        return rawPoll(line, buffer, 64, 3000);
    });
    WaitSummary rawSmall = repeatWait(peer, line, 16, 150, 16, [&] {
        return rawPoll(line, buffer, 16, 3000);
    });
    size_t rawTrickled = 0;
    double rawTrickle = trickleShare(peer, [&] { return rawPoll(line, buffer, 1, 300); },
                                     &rawTrickled);
    CloseHandle(line);

    PostMessageA(nullptr, WM_APP, 0, 0);
    if (ttyOpenConnection(window, 0) != 1) {
        figure("5", "waiting: the window did not open COM1", "MISSED");
        return;
    }
    pumpPending();
    WaitSummary idle = repeatWait(peer, nullptr, 0, 0, 0, [&] {
        return ttyNewReadCommLoop(window, buffer, 64);
    });
    WaitSummary xbytes = repeatWait(peer, nullptr, 64, 300, 64, [&] {
        return ttyReadCommXBytes(window, buffer, 64, 3000);
    });
    WaitSummary loop2 = repeatWait(peer, nullptr, 64, 300, 64, [&] {
        return ttyReadCommLoop2(window, buffer, 64, 3000, 200);
    });
    WaitSummary newLoop = repeatWait(peer, nullptr, 16, 150, 16, [&] {
        return ttyNewReadCommLoop(window, buffer, 16);
    });
    drainLine(peer);
    size_t trickled = 0;
    double trickle = trickleShare(peer, [&] { return ttyNewReadCommLoop(window, buffer, 4096); },
                                  &trickled);
    ttyCloseConnection(window);
    pumpPending();

    waitFigure("5a", "ttyNewReadCommLoop on an idle line (300 ms wait)", idle, rawIdle, false);
    waitFigure("5b", "ttyReadCommXBytes waiting for 64 bytes (sent after 300 ms)", xbytes, rawData,
               true);
    waitFigure("5c", "ttyReadCommLoop2 waiting for 64 bytes (sent after 300 ms)", loop2, rawData,
               true);
    waitFigure("5d", "ttyNewReadCommLoop waiting for 16 bytes (sent after 150 ms)", newLoop,
               rawSmall, true);
    char text[320];
    std::snprintf(text, sizeof text,
                  "ttyNewReadCommLoop called again and again on a slow line (10 bytes per 10 ms, "
                  "2 s): cpu %.1f%% of a core (%zu bytes); baseline raw poll %.1f%% (%zu bytes)",
                  trickle * 100, trickled, rawTrickle * 100, rawTrickled);
    figure("5e", text, "-");
}

} // namespace

int main()
{
    HANDLE peer = openLine(kPeerPort, false);
    if (peer == INVALID_HANDLE_VALUE) {
        std::printf("bench_serial: COM%d does not open (is the harness up?)\n", kPeerPort);
        return 1;
    }
    HWND window = ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 10, 10, 400, 400);
    if (!window) {
        std::printf("bench_serial: no TTY window\n");
        return 1;
    }
    ttySetPort(window, kWindowPort);
    ttySetBaudRate(window, 115200);
    pumpPending();

    figureStream(window, peer);
    figureHistoryAndLog(window, peer);
    if (!drainOnly())
        figureWaits(window, peer);

    DestroyWindow(window);
    pumpPending();
    CloseHandle(peer);
    return 0;
}
