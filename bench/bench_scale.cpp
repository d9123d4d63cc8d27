// Figure 7, many lines in one host: N windows (1 to 128) in one process,
// each on a virtual line of its own (the harness's scale lines, made when
// tools/bench brings its harness up with ZOTTA_HARNESS_SCALE_LINES), fed at
// a steady rate by threads of this process playing the far ends. Each row
// carries its line, its sequence number, the time it was written and a
// check, so that wherever a row shows up its lateness and its integrity
// are known. The host's thread drains every window on a 100 ms timer as
// zottaterm does (a posted WM_NULL, then WM_COMMNOTIFY to each window), for
// visible top-level windows and for MDI children; the same host pulling
// the bytes through ttyReadCommBlock is the baseline. A row reaches the
// screen when the DLL draws it: its ExtTextOutA, seen at its import table.
//
// Per run: the host thread's processor time per second and per byte fed,
// the timer's work against its period, rows lost (dropped where the far
// end's queue would overflow, or never arrived), the latency from the far
// end's write to the screen or the read (p50, p99), and the private memory
// and handles each connected window costs.
//   BENCH_SCALE=16,128 limits the window counts; BENCH_SCALE_RATE=11520 the
//   rates; BENCH_SCALE_PATH=read,top,mdi the paths.
#include "bench_support.h"

#include "zotta.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using namespace bench;

namespace {

const int kCounts[] = {1, 4, 16, 64, 128};
const int kRates[] = {1152, 11520};
const int kMaxLines = 128;
// The harness's scale line k has its near end at COM(300 + k) and its far
// end at COM(600 + k).
const int kNearBase = 300;
const int kFarBase = 600;
// 39 printable characters and a carriage return, which also feeds the
// line (the record's newLine): one row on the screen per row sent.
const int kRowText = 39;
const int kRowBytes = kRowText + 1;
const int kTimerMs = 100;
const DWORD kWarmMs = 1000;
const DWORD kMeasureMs = 3000;
const DWORD kGraceMs = 1500;
// What a far end holds back while the line is full: rows beyond this are
// dropped, as a driver's 4 KiB receive queue overflows on a line without
// flow control.
const int kQueueRows = 4096 / kRowBytes;
const int kFeeders = 8;
const LPARAM kCommEvent = 4; // CN_EVENT
const UINT_PTR kPollTimer = 1;

enum Path { kReadPath, kTopLevel, kMdiChildren };
const char *const kPathNames[] = {"read", "top", "mdi"};
const char *const kPathTexts[] = {"read path (ttyReadCommBlock), top-level windows",
                                  "screen path, visible top-level windows",
                                  "screen path, MDI children"};

unsigned rowCheck(unsigned line, unsigned seq, unsigned long long stamp)
{
    return (line * 40503u + seq * 2654435761u + static_cast<unsigned>(stamp)) & 0xFFFFu;
}

double epoch = 0;

unsigned long long stampNow()
{
    return static_cast<unsigned long long>((seconds() - epoch) * 1e6);
}

// "L007 S0000002A T00001F3A2C C91B0 zotta." and a CR.
void makeRow(char *out, unsigned line, unsigned seq)
{
    unsigned long long stamp = stampNow();
    char text[kRowText + 8];
    std::snprintf(text, sizeof text, "L%03u S%08X T%010llX C%04X zotta.", line, seq, stamp,
                  rowCheck(line, seq, stamp));
    std::memcpy(out, text, kRowText);
    out[kRowText] = '\r';
}

bool hexField(const char *text, int length, unsigned long long *value)
{
    *value = 0;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        *value = *value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

struct Row {
    unsigned line;
    unsigned seq;
    unsigned long long stamp;
};

// 1: a whole row that checks; 0: not a row (a row being written, other
// text); -1: a whole row whose check fails.
int parseRow(const char *text, int length, Row *row)
{
    if (length < kRowText || text[0] != 'L' || text[kRowText - 1] != '.')
        return 0;
    unsigned long long line, seq, stamp, check;
    if (text[4] != ' ' || text[5] != 'S' || text[15] != 'T' || text[27] != 'C')
        return -1;
    for (int i = 1; i <= 3; ++i)
        if (text[i] < '0' || text[i] > '9')
            return -1;
    line = static_cast<unsigned>((text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0'));
    if (!hexField(text + 6, 8, &seq) || !hexField(text + 16, 10, &stamp) ||
        !hexField(text + 28, 4, &check))
        return -1;
    if (check != rowCheck(static_cast<unsigned>(line), static_cast<unsigned>(seq), stamp))
        return -1;
    *row = Row{static_cast<unsigned>(line), static_cast<unsigned>(seq), stamp};
    return 1;
}

struct Line {
    HANDLE farEnd = INVALID_HANDLE_VALUE;
    HWND window = nullptr;
    // The far end's side, owned by its feeder thread while one runs.
    OVERLAPPED write = {};
    bool pending = false;
    unsigned inFlight = 0;
    unsigned nextSeq = 0;
    unsigned dropped = 0;
    char out[kQueueRows * kRowBytes];
    // The host's side: the row after the last one seen in order, rows seen
    // out of order or not at all, rows that failed their check.
    unsigned nextSeen = 0;
    unsigned gaps = 0;
    unsigned bad = 0;
    char partial[kRowBytes];
    int partialLength = 0;
};

Line lines[kMaxLines];
int lineCount = 0;
std::atomic<bool> observing{false};
std::vector<float> latencies; // ms, while observing
std::vector<float> timerWork; // ms per timer run, while observing
std::vector<float> timerGap;  // ms between timer runs, while observing
double lastTimer = 0;
Path currentPath = kReadPath;
HWND hostWindow = nullptr;

// A row seen by the host, on the screen or in what it read.
void seen(Line &line, const Row &row)
{
    if (row.seq < line.nextSeen)
        return;
    line.gaps += row.seq - line.nextSeen;
    line.nextSeen = row.seq + 1;
    if (observing)
        latencies.push_back(static_cast<float>((stampNow() - row.stamp) / 1000.0));
}

void noteText(const char *text, int length)
{
    Row row;
    int result = parseRow(text, length, &row);
    if (result == 0)
        return;
    if (result < 0 || row.line >= static_cast<unsigned>(lineCount)) {
        // Which line drew it is not known; the first one carries the count.
        ++lines[0].bad;
        return;
    }
    seen(lines[row.line], row);
}

BOOL(WINAPI *realExtTextOutA)(HDC, int, int, UINT, const RECT *, LPCSTR, UINT, const INT *) =
    nullptr;
LONG textCalls = 0;

BOOL WINAPI drawnText(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text,
                      UINT count, const INT *dx)
{
    BOOL done = realExtTextOutA(dc, x, y, options, rect, text, count, dx);
    ++textCalls;
    if (text && currentPath != kReadPath)
        noteText(text, static_cast<int>(count));
    return done;
}

// The read path: everything queued, in rows.
void pullLine(Line &line)
{
    char buffer[4096];
    for (;;) {
        int count = ttyReadCommBlock(line.window, buffer, sizeof buffer);
        for (int i = 0; i < count; ++i) {
            if (buffer[i] != '\r') {
                if (line.partialLength < kRowBytes)
                    line.partial[line.partialLength++] = buffer[i];
                continue;
            }
            Row row;
            int result = parseRow(line.partial, line.partialLength, &row);
            if (result > 0 && line.partialLength == kRowText)
                seen(line, row);
            else
                ++line.bad;
            line.partialLength = 0;
        }
        if (count < static_cast<int>(sizeof buffer))
            return;
    }
}

void onTimer()
{
    double start = seconds();
    if (observing && lastTimer > 0)
        timerGap.push_back(static_cast<float>((start - lastTimer) * 1000));
    lastTimer = start;
    // The drain gives the thread back at its first empty read once a
    // message waits, as in zottaterm.
    PostMessageA(hostWindow, WM_NULL, 0, 0);
    for (int i = 0; i < lineCount; ++i) {
        if (currentPath == kReadPath)
            pullLine(lines[i]);
        else
            SendMessageA(lines[i].window, WM_COMMNOTIFY, 0, kCommEvent);
    }
    if (observing)
        timerWork.push_back(static_cast<float>((seconds() - start) * 1000));
}

HWND mdiClient = nullptr;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kPollTimer) {
        onTimer();
        return 0;
    }
    if (mdiClient && window != mdiClient)
        return DefFrameProcA(window, mdiClient, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- The far ends ----

struct Feeding {
    std::atomic<bool> stop{false};
    double start = 0;
    int rate = 0;
};
Feeding feeding;

void feedLine(Line &line, unsigned index, double now)
{
    if (line.pending) {
        DWORD done = 0;
        if (GetOverlappedResult(line.farEnd, &line.write, &done, FALSE)) {
            line.pending = false;
        } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
            line.pending = false;
            line.dropped += line.inFlight;
        }
    }
    auto due = static_cast<unsigned>((now - feeding.start) * feeding.rate / kRowBytes);
    if (due <= line.nextSeq)
        return;
    unsigned waiting = due - line.nextSeq;
    if (line.pending) {
        // The line is full: what its queue cannot hold is lost.
        if (waiting > static_cast<unsigned>(kQueueRows)) {
            unsigned lost = waiting - kQueueRows;
            line.nextSeq += lost;
            line.dropped += lost;
        }
        return;
    }
    unsigned rows = std::min(waiting, static_cast<unsigned>(kQueueRows));
    if (waiting > rows) {
        line.nextSeq += waiting - rows;
        line.dropped += waiting - rows;
    }
    for (unsigned i = 0; i < rows; ++i)
        makeRow(line.out + i * kRowBytes, index, line.nextSeq + i);
    line.nextSeq += rows;
    line.inFlight = rows;
    ResetEvent(line.write.hEvent);
    DWORD done = 0;
    if (!WriteFile(line.farEnd, line.out, rows * kRowBytes, &done, &line.write)) {
        if (GetLastError() == ERROR_IO_PENDING)
            line.pending = true;
        else
            line.dropped += rows;
    }
}

DWORD WINAPI feederMain(void *context)
{
    auto first = static_cast<int>(reinterpret_cast<INT_PTR>(context));
    while (!feeding.stop) {
        double now = seconds();
        for (int i = first; i < lineCount; i += kFeeders)
            feedLine(lines[i], static_cast<unsigned>(i), now);
        Sleep(2);
    }
    // What is still on its way is left to arrive.
    for (int i = first; i < lineCount; i += kFeeders) {
        DWORD done;
        if (lines[i].pending && !GetOverlappedResult(lines[i].farEnd, &lines[i].write, &done, TRUE))
            lines[i].dropped += lines[i].inFlight;
        lines[i].pending = false;
    }
    return 0;
}

// ---- Windows ----

HWND makeHost(Path path)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "BenchScaleHost";
    static bool registered = RegisterClassA(&wc) != 0;
    (void)registered;
    mdiClient = nullptr;
    if (path != kMdiChildren)
        return CreateWindowExA(0, "BenchScaleHost", "host", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND frame = CreateWindowExA(0, "BenchScaleHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 1280,
                                 1024, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    CLIENTCREATESTRUCT client = {};
    mdiClient = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE,
                                0, 0, 1280, 1024, frame, nullptr, GetModuleHandleA(nullptr),
                                &client);
    return frame;
}

// A grid whose windows overlap, each with a part of its rows in view, as
// a control room's screen full of terminals.
HWND makeTerminal(Path path, int i)
{
    int x = (i % 16) * 58;
    int y = (i / 16) * 76;
    const int width = 360;
    const int height = 420;
    if (path != kMdiChildren)
        return ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, x, y, width, height);
    MDICREATESTRUCTA create = {};
    create.szClass = ZOTTA_MDI_WND_CLASS;
    create.szTitle = "line";
    create.hOwner = GetModuleHandleA(nullptr);
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    return reinterpret_cast<HWND>(
        SendMessageA(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

bool connectTerminal(HWND window, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", kNearBase + i + 1);
    if (!ttySetDeviceName(window, name))
        return false;
    // The drain right after the open returns once a message waits.
    PostMessageA(hostWindow, WM_NULL, 0, 0);
    return ttyOpenConnection(window, 0) == 1;
}

// ---- Runs ----

struct Result {
    double cpuPerSecond;
    double usPerByte;
    double workP50, workP99, workMax;
    double periodMean, periodMax;
    double latencyP50, latencyP99;
    double lostShare;
    unsigned lostRows, issuedRows, badRows;
    double textCallsPerSecond;
};

double percentile(std::vector<float> &values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// The row after the last whole row in the window's cells (0: none).
unsigned lastRowInCells(HWND window)
{
    zt::LockedRecord record(window);
    if (!record)
        return 0;
    unsigned after = 0;
    for (int r = 0; r < 20; ++r) {
        Row row;
        if (parseRow(record->screen + r * 40, kRowText, &row) > 0 && row.seq + 1 > after)
            after = row.seq + 1;
    }
    return after;
}

// Dispatches messages until ms have passed (or done() holds), looking at
// the clock after each one: a timer whose work outlasts its period always
// has its next message waiting, so "until the queue is empty" never comes.
template <typename Done>
void pumpFor(DWORD ms, Done done)
{
    double end = seconds() + ms / 1000.0;
    MSG message;
    while (seconds() < end && !done()) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

void pumpFor(DWORD ms)
{
    pumpFor(ms, [] { return false; });
}

bool caughtUp()
{
    for (int i = 0; i < lineCount; ++i) {
        unsigned arrived =
            currentPath == kReadPath ? lines[i].nextSeen : lastRowInCells(lines[i].window);
        if (arrived < lines[i].nextSeq && lines[i].nextSeq - arrived > lines[i].dropped)
            return false;
    }
    return true;
}

// A run whose imported calls are timed: what one window's drain costs.
bool profiling = false;
CallSlot profile[kCallSlots];

Result run(int rate)
{
    for (int i = 0; i < lineCount; ++i) {
        Line &line = lines[i];
        PurgeComm(line.farEnd, PURGE_TXCLEAR | PURGE_RXCLEAR);
        line.nextSeq = line.dropped = line.nextSeen = line.gaps = line.bad = 0;
        line.partialLength = 0;
        line.pending = false;
    }
    // What an earlier run left on the lines goes first.
    pumpFor(300);
    for (int i = 0; i < lineCount; ++i)
        lines[i].nextSeen = lines[i].gaps = lines[i].bad = 0;
    latencies.clear();
    timerWork.clear();
    timerGap.clear();

    feeding.stop = false;
    feeding.rate = rate;
    feeding.start = seconds();
    HANDLE threads[kFeeders];
    int feeders = std::min(kFeeders, lineCount);
    for (int f = 0; f < feeders; ++f)
        threads[f] = CreateThread(nullptr, 0, feederMain, reinterpret_cast<void *>(INT_PTR{f}), 0,
                                  nullptr);
    pumpFor(kWarmMs);
    double cpu0 = threadCpuSeconds();
    double t0 = seconds();
    LONG calls0 = textCalls;
    if (profiling)
        resetCallSlots();
    observing = true;
    pumpFor(kMeasureMs);
    observing = false;
    if (profiling)
        std::memcpy(profile, callSlots, sizeof profile);
    double cpu = threadCpuSeconds() - cpu0;
    double elapsed = seconds() - t0;
    LONG calls = textCalls - calls0;
    feeding.stop = true;
    WaitForMultipleObjects(static_cast<DWORD>(feeders), threads, TRUE, INFINITE);
    for (int f = 0; f < feeders; ++f)
        CloseHandle(threads[f]);
    pumpFor(kGraceMs, caughtUp);

    Result result = {};
    unsigned issued = 0, lost = 0, bad = 0;
    for (int i = 0; i < lineCount; ++i) {
        const Line &line = lines[i];
        issued += line.nextSeq;
        // Every row not seen in order was lost: dropped at the far end,
        // or never arrived.
        lost += line.gaps + (line.nextSeq - line.nextSeen);
        bad += line.bad;
    }
    // On the screen a row that scrolled off before a paint, or lay where
    // the window is covered, is never drawn: there the last row in the
    // cells says what arrived, and a line loses nothing on its way, so
    // only the rows the far end dropped and those after the last one in
    // the cells are lost.
    if (currentPath != kReadPath) {
        lost = 0;
        for (int i = 0; i < lineCount; ++i)
            lost += lines[i].dropped + (lines[i].nextSeq - lastRowInCells(lines[i].window));
    }
    double bytes = static_cast<double>(lineCount) * rate * elapsed;
    result.cpuPerSecond = cpu / elapsed;
    result.usPerByte = cpu * 1e6 / bytes;
    result.workP50 = percentile(timerWork, 0.5);
    result.workP99 = percentile(timerWork, 0.99);
    result.workMax = timerWork.empty() ? -1 : timerWork.back();
    double gaps = 0;
    for (float gap : timerGap)
        gaps += gap;
    result.periodMean = timerGap.empty() ? -1 : gaps / static_cast<double>(timerGap.size());
    result.periodMax = timerGap.empty() ? -1 : *std::max_element(timerGap.begin(), timerGap.end());
    result.latencyP50 = percentile(latencies, 0.5);
    result.latencyP99 = percentile(latencies, 0.99);
    result.lostRows = lost;
    result.issuedRows = issued;
    result.lostShare = issued ? static_cast<double>(lost) / issued : 0;
    result.badRows = bad;
    result.textCallsPerSecond = calls / elapsed;
    return result;
}

// The window count of the run whose calls are timed, once per path
// (BENCH_SCALE_PROFILE, 16 unless told).
int profiledCount()
{
    char value[16] = "";
    GetEnvironmentVariableA("BENCH_SCALE_PROFILE", value, sizeof value);
    return value[0] ? std::atoi(value) : 16;
}

void profileRun(Path path, int count, int rate)
{
    std::vector<ImportTimer> timers = timeDrainCalls();
    stampSeconds();
    profiling = true;
    Result result = run(rate);
    profiling = false;
    for (ImportTimer &timer : timers)
        timer.restore();
    std::memcpy(callSlots, profile, sizeof profile);
    double work = 0;
    for (float ms : timerWork)
        work += ms / 1000;
    char what[200];
    std::snprintf(what, sizeof what,
                  "%s, %d windows at %d B/s, calls timed: timer work p50 %.1f ms; the budget per "
                  "window and timer run",
                  kPathTexts[path], count, rate, result.workP50);
    noteBudget(what, work, static_cast<double>(timerWork.size()) * count);
}

std::vector<int> listFromEnvironment(const char *name, const int *all, int count)
{
    char value[128] = "";
    GetEnvironmentVariableA(name, value, sizeof value);
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
        std::string text = std::string(",") + value + ",";
        if (!value[0] || text.find("," + std::to_string(all[i]) + ",") != std::string::npos)
            chosen.push_back(all[i]);
    }
    return chosen;
}

bool pathChosen(Path path)
{
    char value[64] = "";
    GetEnvironmentVariableA("BENCH_SCALE_PATH", value, sizeof value);
    return !value[0] || std::strstr(value, kPathNames[path]) != nullptr;
}

// The read path's figures by window count and rate, for the ratios.
double readUsPerByte[kMaxLines + 1][2];

void runPath(Path path, const std::vector<int> &counts, const std::vector<int> &rates)
{
    currentPath = path;
    for (int count : counts) {
        hostWindow = makeHost(path);
        pumpPending();
        double memory0 = committedPrivate();
        DWORD handles0 = handleCount();
        lineCount = 0;
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) {
            lines[i].window = makeTerminal(path, i);
            ok = lines[i].window && connectTerminal(lines[i].window, i);
            lineCount = i + 1;
            pumpPending();
        }
        double memory = (committedPrivate() - memory0) / 1024 / count;
        double handles = static_cast<double>(static_cast<long>(handleCount()) -
                                             static_cast<long>(handles0)) / count;
        if (!ok) {
            figure("7", "scale: a window could not be made or connected to its line", "MISSED");
        } else {
            SetTimer(hostWindow, kPollTimer, kTimerMs, nullptr);
            for (int rate : rates) {
                int r = rate == kRates[0] ? 0 : 1;
                Result result = run(rate);
                if (path == kReadPath)
                    readUsPerByte[count][r] = result.usPerByte;
                double read = readUsPerByte[count][r];
                char ratio[48] = "";
                if (path != kReadPath && read > 0)
                    std::snprintf(ratio, sizeof ratio, ", %.1fx the read path", result.usPerByte / read);
                char text[700];
                std::snprintf(
                    text, sizeof text,
                    "%s, %d windows at %d B/s: host %.3f s/s, %.3f us/B%s; timer work p50 %.1f "
                    "p99 %.1f max %.1f ms, period %.0f ms (longest %.0f); latency p50 %.0f p99 %.0f ms; "
                    "lost %u of %u rows (%.1f%%), %u bad; %.0f ExtTextOutA/s; per window %.1f KiB, "
                    "%.1f handles",
                    kPathTexts[path], count, rate, result.cpuPerSecond, result.usPerByte, ratio,
                    result.workP50, result.workP99, result.workMax, result.periodMean,
                    result.periodMax, result.latencyP50, result.latencyP99, result.lostRows,
                    result.issuedRows, result.lostShare * 100, result.badRows,
                    result.textCallsPerSecond, memory, handles);
                // The goals of 128 windows at full rate, and of 64.
                bool met = result.badRows == 0 && result.lostRows == 0;
                const char *mark = met ? "-" : "MISSED";
                if (count == 128 && rate == kRates[1])
                    mark = met && result.workP99 < kTimerMs && result.latencyP99 <= 150 ? "met"
                                                                                         : "MISSED";
                if (count == 64 && rate == kRates[1] && path != kReadPath)
                    mark = met && result.cpuPerSecond <= 0.25 &&
                                   (read <= 0 || result.usPerByte <= 3 * read)
                               ? "met"
                               : "MISSED";
                char id[8];
                std::snprintf(id, sizeof id, "7%c", kPathNames[path][0]);
                figure(id, text, mark);
                if (count == profiledCount() && rate == kRates[1])
                    profileRun(path, count, rate);
            }
            KillTimer(hostWindow, kPollTimer);
        }
        for (int i = 0; i < lineCount; ++i) {
            ttyCloseConnection(lines[i].window);
            DestroyWindow(lines[i].window);
            lines[i].window = nullptr;
        }
        lineCount = 0;
        DestroyWindow(hostWindow);
        hostWindow = nullptr;
        pumpPending();
    }
}

} // namespace

int main()
{
    epoch = seconds();
    std::vector<int> counts = listFromEnvironment("BENCH_SCALE", kCounts, 5);
    std::vector<int> rates = listFromEnvironment("BENCH_SCALE_RATE", kRates, 2);
    int needed = counts.empty() ? 0 : counts.back();
    for (int i = 0; i < needed; ++i) {
        lines[i].farEnd = zt::openLine(kFarBase + i + 1, true, 115200);
        lines[i].write.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (lines[i].farEnd == INVALID_HANDLE_VALUE) {
            figure("7", "scale: the far ends of the harness's scale lines do not open "
                        "(tools/bench makes them: ZOTTA_HARNESS_SCALE_LINES)",
                   "MISSED");
            return 0;
        }
    }
    HMODULE dll = GetModuleHandleA("ZOTTA.dll");
    realExtTextOutA = reinterpret_cast<decltype(realExtTextOutA)>(
        patchImport(dll, "gdi32.dll", "ExtTextOutA", reinterpret_cast<void *>(drawnText)));
    if (!realExtTextOutA)
        note("the DLL's ExtTextOutA is not seen: no latency on the screen");
    for (Path path : {kReadPath, kTopLevel, kMdiChildren})
        if (pathChosen(path))
            runPath(path, counts, rates);
    for (int i = 0; i < needed; ++i) {
        CloseHandle(lines[i].farEnd);
        CloseHandle(lines[i].write.hEvent);
    }
    note("host = the processor time of the thread that runs the timer (kernel and user); Xvfb "
         "and the wineserver are not in it. Latency: far end's write to the row drawn (screen) "
         "or read (read path).");
    return 0;
}
