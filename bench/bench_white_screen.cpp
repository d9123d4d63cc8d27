// Screen figures, seen from inside the library (linked with its objects):
//   2  bytes per second that screenWrite absorbs, and the window-system
//      calls it makes, for (a) printable text that fills rows and scrolls
//      and (b) text full of carriage returns, line feeds and backspaces,
//      against the same window-system calls made on their own;
//   2p the cost of one full repaint of a TTY window, against a bare window
//      that draws the same 20 rows with the same font, which bounds how fast
//      the drain of figure 1 can go while it repaints after every block.
#include "bench_support.h"

#include "frame/internal.h"

#include <vector>

using namespace bench;

namespace {

const int kColumns = 40;
const int kRows = 20;
const int kBlock = 1024;
const size_t kTextBytes = 4u << 20;

// ---- Counting the calls screenWrite makes ----

LONG invalidateCalls = 0;
LONG caretCalls = 0;
BOOL(WINAPI *realInvalidateRect)(HWND, const RECT *, BOOL) = nullptr;
BOOL(WINAPI *realSetCaretPos)(int, int) = nullptr;

BOOL WINAPI countedInvalidateRect(HWND window, const RECT *rect, BOOL erase)
{
    ++invalidateCalls;
    return realInvalidateRect(window, rect, erase);
}

BOOL WINAPI countedSetCaretPos(int x, int y)
{
    ++caretCalls;
    return realSetCaretPos(x, y);
}

// ---- What the target allows: one invalidation per run, one per scroll ----

// A teletype of its own (newLine and autoWrap on) that counts, per block
// written, the runs of cells written one after another in a row and the
// scrolls: the most invalidations a block may cost.
struct AllowanceModel {
    int column = 0;
    int row = 0;
    long allowed = 0;
    long scrolls = 0;
    int runRow = -1;
    int runLast = -2;

    void lineFeed()
    {
        if (row == kRows - 1) {
            ++allowed;
            ++scrolls;
            runRow = -1;
        } else {
            ++row;
        }
    }
    void put()
    {
        if (runRow != row || column != runLast + 1) {
            ++allowed;
            runRow = row;
        }
        runLast = column;
        if (column < kColumns - 1) {
            ++column;
        } else {
            column = 0;
            lineFeed();
            lineFeed();
        }
    }
    void block(const char *bytes, int length)
    {
        runRow = -1;
        for (int i = 0; i < length; ++i) {
            switch (static_cast<unsigned char>(bytes[i])) {
            case 8:
                if (column > 0)
                    --column;
                break;
            case 13:
                column = 0;
                lineFeed();
                break;
            case 10:
                lineFeed();
                break;
            default:
                put();
                break;
            }
        }
    }
};

std::vector<char> printableText(size_t length)
{
    std::vector<char> text(length);
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(' ' + 1 + (i * 7) % 94);
    return text;
}

// Short words broken by every kind of control the screen interprets.
std::vector<char> controlText(size_t length)
{
    static const char pattern[] = "ab\bc\rde\nfg\b\bh\r\nij\bk\n\rlm\b\b\bno\r";
    std::vector<char> text(length);
    for (size_t i = 0; i < length; ++i)
        text[i] = pattern[i % (sizeof pattern - 1)];
    return text;
}

struct ScreenRecord {
    TtyState record;
    HWND published;
};

void resetRecord(TtyState &record)
{
    std::memset(&record, 0, sizeof record);
    std::memset(record.screen, ' ', sizeof record.screen);
    record.autoWrap = 1;
    record.newLine = 1;
    record.charWidth = 8;
    record.lineHeight = 16;
    record.scrollX = -2;
    record.scrollY = -2;
    // The caret path is the costly one: a connected window with its caret.
    record.connected = 1;
    record.caretVisible = 1;
}

struct WriteRun {
    double bytesPerSecond;
    double invalidatesPerByte;
    double caretPerByte;
    long invalidates;
    long allowed;
    long scrolls;
    double floorBytesPerSecond; // the calls screenWrite made, alone
};

WriteRun measureWrites(HWND window, TtyState &record, const std::vector<char> &text)
{
    resetRecord(record);
    AllowanceModel model;
    LONG invalidate0 = invalidateCalls, caret0 = caretCalls;
    double t0 = seconds();
    for (size_t at = 0; at < text.size(); at += kBlock) {
        int length = static_cast<int>(text.size() - at < kBlock ? text.size() - at : kBlock);
        screenWrite(window, &text[at], length);
        // What the paint after each block would do to the update region.
        ValidateRect(window, nullptr);
    }
    double t1 = seconds();
    WriteRun run;
    run.invalidates = invalidateCalls - invalidate0;
    long carets = caretCalls - caret0;
    for (size_t at = 0; at < text.size(); at += kBlock) {
        int length = static_cast<int>(text.size() - at < kBlock ? text.size() - at : kBlock);
        model.block(&text[at], length);
    }
    run.allowed = model.allowed;
    run.scrolls = model.scrolls;
    run.bytesPerSecond = text.size() / (t1 - t0);
    run.invalidatesPerByte = static_cast<double>(run.invalidates) / text.size();
    run.caretPerByte = static_cast<double>(carets) / text.size();

    long blocks = static_cast<long>((text.size() + kBlock - 1) / kBlock);
    RECT cell = {0, 0, 8, 16};

    // The floor: the calls screenWrite itself made, straight to the
    // platform, spread over the blocks the same way.
    double f0 = seconds();
    for (long b = 0; b < blocks; ++b) {
        long share = (run.invalidates * (b + 1)) / blocks - (run.invalidates * b) / blocks;
        for (long i = 0; i < share; ++i)
            realInvalidateRect(window, &cell, FALSE);
        long caretShare = (carets * (b + 1)) / blocks - (carets * b) / blocks;
        for (long i = 0; i < caretShare; ++i)
            realSetCaretPos(0, 0);
        ValidateRect(window, nullptr);
    }
    run.floorBytesPerSecond = text.size() / (seconds() - f0);
    return run;
}

// The round whose ratio to its own calls is the median of five: each
// window-system call is a round trip whose cost drifts from run to run.
WriteRun medianRun(HWND window, TtyState &record, const std::vector<char> &text)
{
    const int kRuns = 5;
    WriteRun runs[kRuns];
    double ratios[kRuns];
    for (int i = 0; i < kRuns; ++i) {
        runs[i] = measureWrites(window, record, text);
        ratios[i] = runs[i].bytesPerSecond / runs[i].floorBytesPerSecond;
    }
    double middle = median(ratios, kRuns);
    for (int i = 0; i < kRuns; ++i)
        if (runs[i].bytesPerSecond / runs[i].floorBytesPerSecond == middle)
            return runs[i];
    return runs[0];
}

void writeFigure(const char *id, const char *what, const WriteRun &run)
{
    char text[480];
    double floorRatio = run.floorBytesPerSecond > 0 ? run.bytesPerSecond / run.floorBytesPerSecond : 0;
    std::snprintf(text, sizeof text,
                  "screenWrite in blocks of 1024, %s: %.1f MB/s, %.4f invalidations and %.4f caret "
                  "moves per byte (%ld invalidations, allowed %ld = runs + %ld scrolls); baseline "
                  "its own window-system calls made alone %.1f MB/s; ratio %.2f (target "
                  "invalidations <= allowed)",
                  what, run.bytesPerSecond / 1e6, run.invalidatesPerByte, run.caretPerByte,
                  run.invalidates, run.allowed, run.scrolls, run.floorBytesPerSecond / 1e6,
                  floorRatio);
    figure(id, text, run.invalidates <= run.allowed ? "met" : "MISSED");
}

// ---- Figure 2p: one full repaint ----

HFONT bareFont = nullptr;
char bareRows[kRows][kColumns];

LRESULT CALLBACK bareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HGDIOBJ kept = SelectObject(dc, bareFont);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    for (int row = 0; row < kRows; ++row) {
        RECT cells = {0, row * 16, kColumns * 8, row * 16 + 16};
        ExtTextOutA(dc, 0, row * 16, ETO_OPAQUE | ETO_CLIPPED, &cells, bareRows[row], kColumns,
                    nullptr);
    }
    SelectObject(dc, kept);
    EndPaint(window, &paint);
    return 0;
}

// Milliseconds per full repaint: invalidate the whole client, UpdateWindow.
double repaintMs(HWND window, int count)
{
    pumpPending();
    double t0 = seconds();
    for (int i = 0; i < count; ++i) {
        realInvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    return (seconds() - t0) * 1000 / count;
}

void figureRepaint()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    moduleInstance = instance;
    if (!RegisterTTYWindow(instance)) {
        figure("2p", "repaint: the TTY classes did not register", "MISSED");
        return;
    }
    HWND tty = ttyCreateTTYWindow(instance, nullptr, 10, 10, 400, 400);
    if (!tty) {
        figure("2p", "repaint: no TTY window", "MISSED");
        return;
    }
    LOGFONTA font = {};
    {
        StateLock lock(tty);
        font = lock->logFont;
        for (int i = 0; i < kColumns * kRows; ++i)
            lock->screen[i] = static_cast<char>('a' + i % 26);
        // Connected with its caret, as while the drain of figure 1 runs.
        lock->connected = 1;
    }
    onSetFocus(tty);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            bareRows[row][column] = static_cast<char>('a' + (row * kColumns + column) % 26);
    bareFont = CreateFontIndirectA(&font);

    WNDCLASSA bare = {};
    bare.lpfnWndProc = bareWindowProc;
    bare.hInstance = instance;
    bare.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    bare.lpszClassName = "BenchBareText";
    RegisterClassA(&bare);
    HWND plain = CreateWindowExA(0, "BenchBareText", "", WS_POPUP | WS_VISIBLE | WS_CAPTION, 420,
                                 10, 400, 400, nullptr, nullptr, instance, nullptr);
    const int kRepaints = 500;
    repaintMs(tty, 20);
    repaintMs(plain, 20);
    double ttyMs[3], plainMs[3], caretMs[3];
    for (int round = 0; round < 3; ++round) {
        ttyMs[round] = repaintMs(tty, kRepaints);
        plainMs[round] = repaintMs(plain, kRepaints);
    }
    // The bare window again, now with a caret like the TTY window's.
    CreateCaret(plain, nullptr, 8, 16);
    ShowCaret(plain);
    for (int round = 0; round < 3; ++round)
        caretMs[round] = repaintMs(plain, kRepaints);
    DestroyCaret();
    double t = median(ttyMs, 3), p = median(plainMs, 3), c = median(caretMs, 3);
    char text[360];
    std::snprintf(text, sizeof text,
                  "full repaint of a connected TTY window (20 rows): %.3f ms; baseline bare window "
                  "with the same font and rows %.3f ms (with a caret %.3f ms); ratio %.2f; bounds "
                  "the drain at 1024 bytes per repaint to %.2f MB/s",
                  t, p, c, c > 0 ? t / c : 0, 1024 / t / 1000);
    figure("2p", text, "-");
    DestroyWindow(plain);
    DestroyWindow(tty);
    DeleteObject(bareFont);
    pumpPending();
}

} // namespace

int main()
{
    HMODULE self = GetModuleHandleA(nullptr);
    realInvalidateRect = reinterpret_cast<BOOL(WINAPI *)(HWND, const RECT *, BOOL)>(patchImport(
        self, "user32.dll", "InvalidateRect", reinterpret_cast<void *>(countedInvalidateRect)));
    realSetCaretPos = reinterpret_cast<BOOL(WINAPI *)(int, int)>(patchImport(
        self, "user32.dll", "SetCaretPos", reinterpret_cast<void *>(countedSetCaretPos)));
    if (!realInvalidateRect || !realSetCaretPos) {
        std::printf("bench_white_screen: cannot count InvalidateRect / SetCaretPos\n");
        return 1;
    }

    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 400, 400,
                                  nullptr, nullptr, nullptr, nullptr);
    CreateCaret(window, nullptr, 8, 16);
    static TtyState record;
    static HWND published;
    published = window;
    sharedState = &record;
    sharedWindow = &published;

    std::vector<char> printable = printableText(kTextBytes);
    std::vector<char> controls = controlText(kTextBytes);
    measureWrites(window, record, printable);
    writeFigure("2a", "printable text that fills rows and scrolls", medianRun(window, record, printable));
    writeFigure("2b", "text full of CR, LF and BS", medianRun(window, record, controls));

    sharedState = nullptr;
    sharedWindow = nullptr;
    DestroyCaret();
    DestroyWindow(window);

    figureRepaint();
    return 0;
}
