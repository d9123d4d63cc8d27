// The ANSI rules of the terminal screen. Where a rule is not plain VT100
// behaviour the comment names its source: the VT100 user guide (chapter 3,
// "Programming information") or xterm's "Control Sequences".
#include "ansi_screen.h"

#include <cstddef>
#include <cstring>

namespace {

const CellAttributes kPlain{ansi_colour::kDefault, ansi_colour::kDefault, 0};
const unsigned char kReplacement = '?';
const int kTabWidth = 8;

// DEC special graphics, 0x5F..0x7E (VT100 user guide, table 3-9), as the
// code points xterm draws them with. The scan lines are horizontal lines
// at other heights; they are drawn as the middle one.
const std::uint16_t kSpecialGraphics[32] = {
    0x0020, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

// The arms of a line character: up, down, left, right.
enum : std::uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// The light and double line characters for each set of arms (0 for none).
const std::uint16_t kLightLines[16] = {0,      0,      0,      0x2502, 0,      0x2518,
                                       0x2510, 0x2524, 0,      0x2514, 0x250C, 0x251C,
                                       0x2500, 0x2534, 0x252C, 0x253C};
const std::uint16_t kDoubleLines[16] = {0,      0,      0,      0x2551, 0,      0x255D,
                                        0x2557, 0x2563, 0,      0x255A, 0x2554, 0x2560,
                                        0x2550, 0x2569, 0x2566, 0x256C};

struct BoxRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t arms;
};

// The box-drawing block by the arms its characters have, whatever their
// weight, dashes or rounded corners.
const BoxRange kBoxRanges[] = {
    {0x23BA, 0x23BD, kLeft | kRight},
    {0x2500, 0x2501, kLeft | kRight},
    {0x2502, 0x2503, kUp | kDown},
    {0x2504, 0x2505, kLeft | kRight},
    {0x2506, 0x2507, kUp | kDown},
    {0x2508, 0x2509, kLeft | kRight},
    {0x250A, 0x250B, kUp | kDown},
    {0x250C, 0x250F, kDown | kRight},
    {0x2510, 0x2513, kDown | kLeft},
    {0x2514, 0x2517, kUp | kRight},
    {0x2518, 0x251B, kUp | kLeft},
    {0x251C, 0x2523, kUp | kDown | kRight},
    {0x2524, 0x252B, kUp | kDown | kLeft},
    {0x252C, 0x2533, kDown | kLeft | kRight},
    {0x2534, 0x253B, kUp | kLeft | kRight},
    {0x253C, 0x254B, kUp | kDown | kLeft | kRight},
    {0x254C, 0x254D, kLeft | kRight},
    {0x254E, 0x254F, kUp | kDown},
    {0x2550, 0x2550, kLeft | kRight},
    {0x2551, 0x2551, kUp | kDown},
    {0x2552, 0x2554, kDown | kRight},
    {0x2555, 0x2557, kDown | kLeft},
    {0x2558, 0x255A, kUp | kRight},
    {0x255B, 0x255D, kUp | kLeft},
    {0x255E, 0x2560, kUp | kDown | kRight},
    {0x2561, 0x2563, kUp | kDown | kLeft},
    {0x2564, 0x2566, kDown | kLeft | kRight},
    {0x2567, 0x2569, kUp | kLeft | kRight},
    {0x256A, 0x256C, kUp | kDown | kLeft | kRight},
    {0x256D, 0x256D, kDown | kRight},
    {0x256E, 0x256E, kDown | kLeft},
    {0x256F, 0x256F, kUp | kLeft},
    {0x2570, 0x2570, kUp | kRight},
    {0x2574, 0x2574, kLeft | kRight},
    {0x2575, 0x2575, kUp | kDown},
    {0x2576, 0x2576, kLeft | kRight},
    {0x2577, 0x2577, kUp | kDown},
    {0x2578, 0x2578, kLeft | kRight},
    {0x2579, 0x2579, kUp | kDown},
    {0x257A, 0x257A, kLeft | kRight},
    {0x257B, 0x257B, kUp | kDown},
    {0x257C, 0x257C, kLeft | kRight},
    {0x257D, 0x257D, kUp | kDown},
    {0x257E, 0x257E, kLeft | kRight},
    {0x257F, 0x257F, kUp | kDown},
};

std::uint8_t boxArms(std::uint32_t codePoint)
{
    for (const BoxRange &range : kBoxRanges) {
        if (codePoint >= range.first && codePoint <= range.last)
            return range.arms;
    }
    return 0;
}

int codePageByte(const CellCodePage &codePage, std::uint32_t codePoint)
{
    if (codePoint == 0)
        return -1;
    for (int i = 0; i < 128; ++i) {
        if (codePage.high[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

int clampTo(int value, int first, int last)
{
    return value < first ? first : value > last ? last : value;
}

struct Writer {
    AnsiTerminal &t;
    AnsiScreen screen;
    const AnsiSink &sink;
    int column;
    int row;
    // The run of cells changed since the last report, or none (runRow -1).
    int runRow;
    int runFirst;
    int runLast;
    bool caretMoved;

    // ---- Reports ----

    void flushRun()
    {
        if (runRow < 0)
            return;
        sink.screen.cellsChanged(sink.screen.context, runRow, runFirst, runLast);
        runRow = -1;
    }

    void mark(int markRow, int first, int last)
    {
        // Cells next to or inside the pending run widen it, so that its
        // rectangle still covers exactly the cells changed.
        if (runRow == markRow && first <= runLast + 1 && last >= runFirst - 1) {
            if (first < runFirst)
                runFirst = first;
            if (last > runLast)
                runLast = last;
            return;
        }
        flushRun();
        runRow = markRow;
        runFirst = first;
        runLast = last;
    }

    void markRows(int first, int last)
    {
        for (int r = first; r <= last; ++r)
            mark(r, 0, kLastColumn);
    }

    void reply(const char *text) { sink.reply(sink.screen.context, text, static_cast<int>(std::strlen(text))); }

    // ---- Cells ----

    static std::ptrdiff_t rowStart(int r) { return static_cast<std::ptrdiff_t>(r) * kScreenColumns; }
    char *cellsOf(int r) { return screen.cells + rowStart(r); }
    CellAttributes *attributesOf(int r) { return t.attributes + rowStart(r); }

    // Erased cells take the pen's background and nothing else (xterm's
    // background colour erase).
    CellAttributes blank() const { return {ansi_colour::kDefault, t.pen.background, 0}; }

    void eraseCells(int r, int first, int last)
    {
        if (first > last)
            return;
        const CellAttributes fill = blank();
        std::memset(cellsOf(r) + first, ' ', static_cast<std::size_t>(last - first) + 1);
        CellAttributes *attributes = attributesOf(r);
        for (int c = first; c <= last; ++c)
            attributes[c] = fill;
        if (last == kLastColumn)
            t.wrapped[r] = false;
        mark(r, first, last);
    }

    void eraseRows(int first, int last)
    {
        for (int r = first; r <= last; ++r)
            eraseCells(r, 0, kLastColumn);
    }

    // Rows first..last move up by count; the rows freed at the bottom are
    // blank. offTop: the rows leaving the top are scrolling off the screen.
    void scrollUp(int first, int last, int count, bool offTop)
    {
        const int height = last - first + 1;
        if (count > height)
            count = height;
        if (count <= 0)
            return;
        flushRun();
        if (offTop && first == 0 && sink.screen.rowScrolledOff) {
            for (int r = 0; r < count; ++r)
                sink.screen.rowScrolledOff(sink.screen.context, cellsOf(r), attributesOf(r),
                                           t.wrapped[r]);
        }
        const int kept = height - count;
        std::memmove(cellsOf(first), cellsOf(first + count),
                     static_cast<std::size_t>(kept) * kScreenColumns);
        std::memmove(attributesOf(first), attributesOf(first + count),
                     static_cast<std::size_t>(kept) * kScreenColumns * sizeof(CellAttributes));
        std::memmove(t.wrapped + first, t.wrapped + first + count, static_cast<std::size_t>(kept));
        if (first == 0 && last == kLastRow) {
            // The teletype's report: the screen moved up, a blank row at
            // the bottom, once per row.
            for (int r = last - count + 1; r <= last; ++r)
                fillBlank(r);
            for (int i = 0; i < count; ++i)
                sink.screen.scrolled(sink.screen.context);
            return;
        }
        for (int r = last - count + 1; r <= last; ++r)
            fillBlank(r);
        markRows(first, last);
    }

    void scrollDown(int first, int last, int count)
    {
        const int height = last - first + 1;
        if (count > height)
            count = height;
        if (count <= 0)
            return;
        flushRun();
        const int kept = height - count;
        std::memmove(cellsOf(first + count), cellsOf(first),
                     static_cast<std::size_t>(kept) * kScreenColumns);
        std::memmove(attributesOf(first + count), attributesOf(first),
                     static_cast<std::size_t>(kept) * kScreenColumns * sizeof(CellAttributes));
        std::memmove(t.wrapped + first + count, t.wrapped + first, static_cast<std::size_t>(kept));
        for (int r = first; r < first + count; ++r)
            fillBlank(r);
        markRows(first, last);
    }

    // A row made blank by a scroll, reported by the scroll.
    void fillBlank(int r)
    {
        const CellAttributes fill = blank();
        std::memset(cellsOf(r), ' ', kScreenColumns);
        CellAttributes *attributes = attributesOf(r);
        for (int c = 0; c < kScreenColumns; ++c)
            attributes[c] = fill;
        t.wrapped[r] = false;
    }

    // ---- Cursor ----

    void moveTo(int newColumn, int newRow)
    {
        column = clampTo(newColumn, 0, kLastColumn);
        row = clampTo(newRow, 0, kLastRow);
        t.pendingWrap = false;
        caretMoved = true;
    }

    // CUP and HVP: with DECOM the rows count from the top margin and stay
    // inside the region (VT100 user guide, DECOM).
    void position(int newColumn, int newRow)
    {
        if (t.originMode)
            moveTo(newColumn, clampTo(t.top + newRow, t.top, t.bottom));
        else
            moveTo(newColumn, newRow);
    }

    void home() { position(0, 0); }

    // CUU and CUD stop at a margin when the cursor is inside the region,
    // at the screen's edge when it is outside.
    void up(int count)
    {
        const int limit = row >= t.top ? t.top : 0;
        moveTo(column, row - count < limit ? limit : row - count);
    }

    void down(int count)
    {
        const int limit = row <= t.bottom ? t.bottom : kLastRow;
        moveTo(column, row + count > limit ? limit : row + count);
    }

    // IND, LF, VT, FF: down a row, scrolling the region at its bottom.
    void index()
    {
        t.pendingWrap = false;
        caretMoved = true;
        if (row == t.bottom)
            scrollUp(t.top, t.bottom, 1, true);
        else if (row < kLastRow)
            ++row;
    }

    void reverseIndex()
    {
        t.pendingWrap = false;
        caretMoved = true;
        if (row == t.top)
            scrollDown(t.top, t.bottom, 1);
        else if (row > 0)
            --row;
    }

    void tabForward(int count)
    {
        int c = column;
        while (count-- > 0 && c < kLastColumn) {
            ++c;
            while (c < kLastColumn && !t.tabStops[c])
                ++c;
        }
        moveTo(c, row);
    }

    void tabBackward(int count)
    {
        int c = column;
        while (count-- > 0 && c > 0) {
            --c;
            while (c > 0 && !t.tabStops[c])
                --c;
        }
        moveTo(c, row);
    }

    // ---- Text ----

    void put(unsigned char byte)
    {
        // The VT100's pending wrap: a character written in the last column
        // leaves the cursor there; only the next one wraps (VT100 user
        // guide, DECAWM; xterm "Control Sequences" on the last column).
        if (t.pendingWrap && t.autoWrap) {
            flushRun();
            t.wrapped[row] = true;
            column = 0;
            index();
        }
        t.pendingWrap = false;
        cellsOf(row)[column] = static_cast<char>(byte);
        attributesOf(row)[column] = t.pen;
        mark(row, column, column);
        if (column < kLastColumn)
            ++column;
        else if (t.autoWrap)
            t.pendingWrap = true;
    }

    void print(unsigned char byte)
    {
        if (t.charsets[t.shift] == 1 && byte >= 0x5F)
            put(ansiCellByte(t.codePage, kSpecialGraphics[byte - 0x5F]));
        else
            put(byte);
    }

    void printCodePoint(std::uint32_t codePoint)
    {
        // U+0080..U+009F are the C1 controls, which this mode does not act
        // on; they take no cell.
        if (codePoint < 0xA0)
            return;
        put(ansiCellByte(t.codePage, codePoint));
    }

    // One byte of 0x80..0xFF in the ground state. A sequence cut short or
    // malformed is one replacement character, and the byte that ended it
    // is taken afresh (the "maximal subpart" practice of Unicode's
    // chapter 3).
    void utf8(unsigned char byte)
    {
        if (t.needed > 0) {
            if (byte >= t.nextLow && byte <= t.nextHigh) {
                t.codePoint = (t.codePoint << 6) | (byte & 0x3Fu);
                t.nextLow = 0x80;
                t.nextHigh = 0xBF;
                if (--t.needed == 0)
                    printCodePoint(t.codePoint);
                return;
            }
            t.needed = 0;
            put(kReplacement);
        }
        t.nextLow = 0x80;
        t.nextHigh = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            t.needed = 1;
            t.codePoint = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            t.needed = 2;
            t.codePoint = byte & 0x0Fu;
            if (byte == 0xE0)
                t.nextLow = 0xA0;
            else if (byte == 0xED)
                t.nextHigh = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            t.needed = 3;
            t.codePoint = byte & 0x07u;
            if (byte == 0xF0)
                t.nextLow = 0x90;
            else if (byte == 0xF4)
                t.nextHigh = 0x8F;
        } else {
            put(kReplacement);
        }
    }

    // ---- Controls ----

    void execute(unsigned char byte)
    {
        switch (byte) {
        case 0x07:
            sink.bell(sink.screen.context);
            break;
        case 0x08:
            moveTo(column - 1, row);
            break;
        case 0x09:
            tabForward(1);
            break;
        case 0x0A:
        case 0x0B:
        case 0x0C:
            // Only down a row, whatever the window's New Line option: the
            // far end's line discipline sends CR LF.
            index();
            break;
        case 0x0D:
            moveTo(0, row);
            break;
        case 0x0E:
            t.shift = 1;
            break;
        case 0x0F:
            t.shift = 0;
            break;
        default:
            // NUL (the padding of terminal descriptions), CAN and SUB (the
            // sequence they abort is gone) and the rest do nothing.
            break;
        }
    }

    void saveCursor()
    {
        t.saved = {column, row, t.pen, t.originMode, t.pendingWrap, {t.charsets[0], t.charsets[1]},
                   t.shift};
    }

    void restoreCursor()
    {
        const SavedCursor &saved = t.saved;
        moveTo(saved.column, saved.row);
        t.pen = saved.pen;
        t.originMode = saved.originMode;
        t.pendingWrap = saved.pendingWrap && column == kLastColumn;
        t.charsets[0] = saved.charsets[0];
        t.charsets[1] = saved.charsets[1];
        t.shift = saved.shift;
    }

    void softReset()
    {
        // DECSTR (xterm "Control Sequences": the modes it resets).
        t.cursorVisible = true;
        t.originMode = false;
        t.autoWrap = t.autoWrapAtReset;
        t.cursorKeysApp = false;
        t.keypadApp = false;
        t.top = 0;
        t.bottom = kLastRow;
        t.pen = kPlain;
        t.charsets[0] = t.charsets[1] = 0;
        t.shift = 0;
        t.pendingWrap = false;
        t.saved = {0, 0, kPlain, false, false, {0, 0}, 0};
    }

    void escDispatch(unsigned char final)
    {
        const AnsiSequence &s = t.sequence;
        if (s.overflow || s.marker)
            return;
        const char intermediate = s.intermediate();
        if (s.intermediateCount > 1)
            return;
        if (intermediate == '(' || intermediate == ')') {
            // SCS: "0" the special graphics, any other set as ASCII.
            t.charsets[intermediate == ')' ? 1 : 0] = final == '0' ? 1 : 0;
            return;
        }
        if (intermediate == '#') {
            if (final == '8')
                alignmentTest();
            return;
        }
        if (intermediate)
            return;
        switch (final) {
        case '7':
            saveCursor();
            break;
        case '8':
            restoreCursor();
            break;
        case 'D':
            index();
            break;
        case 'E':
            moveTo(0, row);
            index();
            break;
        case 'H':
            t.tabStops[column] = true;
            break;
        case 'M':
            reverseIndex();
            break;
        case 'c':
            fullReset();
            break;
        case '=':
            t.keypadApp = true;
            break;
        case '>':
            t.keypadApp = false;
            break;
        default:
            // ST ("\"), and what nobody asked of this mode.
            break;
        }
    }

    void alignmentTest()
    {
        // DECALN: the screen full of E, no margins, the cursor home.
        t.top = 0;
        t.bottom = kLastRow;
        t.originMode = false;
        for (int r = 0; r < kScreenRows; ++r) {
            std::memset(cellsOf(r), 'E', kScreenColumns);
            for (int c = 0; c < kScreenColumns; ++c)
                attributesOf(r)[c] = kPlain;
            t.wrapped[r] = false;
        }
        markRows(0, kLastRow);
        moveTo(0, 0);
    }

    void fullReset()
    {
        ansiReset(t, t.autoWrapAtReset);
        for (int r = 0; r < kScreenRows; ++r)
            std::memset(cellsOf(r), ' ', kScreenColumns);
        markRows(0, kLastRow);
        moveTo(0, 0);
    }

    void setColour(std::uint32_t &colour, int &i)
    {
        // 38;5;n and 38;2;r;g;b (xterm "Control Sequences", SGR); a form
        // with a value out of range changes nothing and ends the list, as
        // what follows cannot be told apart from its parameters.
        const AnsiSequence &s = t.sequence;
        const int count = s.paramCount;
        if (s.raw(i + 1) == 5 && i + 2 < count) {
            const int index = s.raw(i + 2);
            if (index <= 255)
                colour = ansi_colour::kIndexed | static_cast<std::uint32_t>(index);
            i += 2;
            return;
        }
        if (s.raw(i + 1) == 2 && i + 4 < count) {
            const int r = s.raw(i + 2), g = s.raw(i + 3), b = s.raw(i + 4);
            if (r <= 255 && g <= 255 && b <= 255)
                colour = ansi_colour::kRgb | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
            i += 4;
            return;
        }
        i = count;
    }

    void selectGraphicRendition()
    {
        const AnsiSequence &s = t.sequence;
        if (s.paramCount == 0) {
            t.pen = kPlain;
            return;
        }
        CellAttributes &pen = t.pen;
        for (int i = 0; i < s.paramCount; ++i) {
            const int p = s.raw(i);
            if (p >= 30 && p <= 37) {
                pen.foreground = ansi_colour::kIndexed | static_cast<std::uint32_t>(p - 30);
            } else if (p >= 40 && p <= 47) {
                pen.background = ansi_colour::kIndexed | static_cast<std::uint32_t>(p - 40);
            } else if (p >= 90 && p <= 97) {
                pen.foreground = ansi_colour::kIndexed | static_cast<std::uint32_t>(p - 90 + 8);
            } else if (p >= 100 && p <= 107) {
                pen.background = ansi_colour::kIndexed | static_cast<std::uint32_t>(p - 100 + 8);
            } else {
                switch (p) {
                case 0:
                    pen = kPlain;
                    break;
                case 1:
                    pen.flags |= ansi_flag::kBold;
                    break;
                case 2:
                    pen.flags |= ansi_flag::kFaint;
                    break;
                case 4:
                    pen.flags |= ansi_flag::kUnderline;
                    break;
                case 7:
                    pen.flags |= ansi_flag::kInverse;
                    break;
                case 22:
                    pen.flags &= static_cast<std::uint8_t>(~(ansi_flag::kBold | ansi_flag::kFaint));
                    break;
                case 24:
                    pen.flags &= static_cast<std::uint8_t>(~ansi_flag::kUnderline);
                    break;
                case 27:
                    pen.flags &= static_cast<std::uint8_t>(~ansi_flag::kInverse);
                    break;
                case 38:
                    setColour(pen.foreground, i);
                    break;
                case 39:
                    pen.foreground = ansi_colour::kDefault;
                    break;
                case 48:
                    setColour(pen.background, i);
                    break;
                case 49:
                    pen.background = ansi_colour::kDefault;
                    break;
                default:
                    break;
                }
            }
        }
    }

    void setPrivateMode(int mode, bool on)
    {
        switch (mode) {
        case 1:
            t.cursorKeysApp = on;
            break;
        case 6:
            t.originMode = on;
            home();
            break;
        case 7:
            t.autoWrap = on;
            if (!on)
                t.pendingWrap = false;
            break;
        case 25:
            t.cursorVisible = on;
            break;
        default:
            break;
        }
    }

    void deviceStatusReport(int request)
    {
        if (request == 5) {
            reply("\x1b[0n");
        } else if (request == 6) {
            // CPR; with DECOM the row counts from the top margin.
            char text[16];
            const int reportedRow = (t.originMode ? row - t.top : row) + 1;
            int at = 0;
            text[at++] = '\x1b';
            text[at++] = '[';
            at += writeNumber(text + at, reportedRow);
            text[at++] = ';';
            at += writeNumber(text + at, column + 1);
            text[at++] = 'R';
            text[at] = '\0';
            reply(text);
        }
    }

    static int writeNumber(char *text, int value)
    {
        // 1..40: at most two digits.
        if (value >= 10) {
            text[0] = static_cast<char>('0' + value / 10);
            text[1] = static_cast<char>('0' + value % 10);
            return 2;
        }
        text[0] = static_cast<char>('0' + value);
        return 1;
    }

    void setMargins()
    {
        const AnsiSequence &s = t.sequence;
        const int first = s.param(0, 1) - 1;
        const int last = s.param(1, kScreenRows) - 1;
        // DECSTBM: the region needs two rows at least (VT100 user guide).
        if (first >= last || last > kLastRow)
            return;
        t.top = first;
        t.bottom = last;
        home();
    }

    void csiDispatch(unsigned char final)
    {
        const AnsiSequence &s = t.sequence;
        if (s.overflow)
            return;
        if (s.intermediateCount > 0) {
            if (!s.marker && s.intermediate() == '!' && final == 'p')
                softReset();
            return;
        }
        if (s.marker == '?') {
            if (final == 'h' || final == 'l') {
                for (int i = 0; i < s.paramCount; ++i)
                    setPrivateMode(s.raw(i), final == 'h');
            }
            return;
        }
        if (s.marker)
            return;
        const int n = s.param(0, 1);
        switch (final) {
        case '@': {
            // ICH
            const int count = n > kScreenColumns - column ? kScreenColumns - column : n;
            char *cells = cellsOf(row);
            CellAttributes *attributes = attributesOf(row);
            std::memmove(cells + column + count, cells + column,
                         static_cast<std::size_t>(kScreenColumns - column - count));
            std::memmove(attributes + column + count, attributes + column,
                         static_cast<std::size_t>(kScreenColumns - column - count) *
                             sizeof(CellAttributes));
            t.pendingWrap = false;
            eraseCells(row, column, column + count - 1);
            mark(row, column, kLastColumn);
            break;
        }
        case 'P': {
            // DCH
            const int count = n > kScreenColumns - column ? kScreenColumns - column : n;
            char *cells = cellsOf(row);
            CellAttributes *attributes = attributesOf(row);
            std::memmove(cells + column, cells + column + count,
                         static_cast<std::size_t>(kScreenColumns - column - count));
            std::memmove(attributes + column, attributes + column + count,
                         static_cast<std::size_t>(kScreenColumns - column - count) *
                             sizeof(CellAttributes));
            t.pendingWrap = false;
            eraseCells(row, kScreenColumns - count, kLastColumn);
            mark(row, column, kLastColumn);
            break;
        }
        case 'A':
            up(n);
            break;
        case 'B':
        case 'e':
            down(n);
            break;
        case 'C':
        case 'a':
            moveTo(column + n, row);
            break;
        case 'D':
            moveTo(column - n, row);
            break;
        case 'E':
            down(n);
            moveTo(0, row);
            break;
        case 'F':
            up(n);
            moveTo(0, row);
            break;
        case 'G':
        case '`':
            moveTo(n - 1, row);
            break;
        case 'H':
        case 'f':
            position(s.param(1, 1) - 1, n - 1);
            break;
        case 'd':
            position(column, n - 1);
            break;
        case 'I':
            tabForward(n);
            break;
        case 'Z':
            tabBackward(n);
            break;
        case 'J':
            t.pendingWrap = false;
            if (s.raw(0) == 0) {
                eraseCells(row, column, kLastColumn);
                eraseRows(row + 1, kLastRow);
            } else if (s.raw(0) == 1) {
                eraseRows(0, row - 1);
                eraseCells(row, 0, column);
            } else if (s.raw(0) == 2) {
                eraseRows(0, kLastRow);
            }
            break;
        case 'K':
            t.pendingWrap = false;
            if (s.raw(0) == 0)
                eraseCells(row, column, kLastColumn);
            else if (s.raw(0) == 1)
                eraseCells(row, 0, column);
            else if (s.raw(0) == 2)
                eraseCells(row, 0, kLastColumn);
            break;
        case 'X': {
            const int last = column + n - 1;
            t.pendingWrap = false;
            eraseCells(row, column, last > kLastColumn ? kLastColumn : last);
            break;
        }
        case 'L':
            // IL and DL act inside the region only, and end at its left
            // edge (xterm "Control Sequences").
            if (row >= t.top && row <= t.bottom) {
                scrollDown(row, t.bottom, n);
                moveTo(0, row);
            }
            break;
        case 'M':
            if (row >= t.top && row <= t.bottom) {
                scrollUp(row, t.bottom, n, false);
                moveTo(0, row);
            }
            break;
        case 'S':
            scrollUp(t.top, t.bottom, n, true);
            break;
        case 'T':
            // With more parameters it is xterm's mouse tracking.
            if (s.paramCount <= 1)
                scrollDown(t.top, t.bottom, n);
            break;
        case 'c':
            // DA: a VT100 with the advanced video option.
            if (s.raw(0) == 0)
                reply("\x1b[?1;2c");
            break;
        case 'g':
            if (s.raw(0) == 0)
                t.tabStops[column] = false;
            else if (s.raw(0) == 3)
                std::memset(t.tabStops, 0, sizeof t.tabStops);
            break;
        case 'm':
            selectGraphicRendition();
            break;
        case 'n':
            deviceStatusReport(s.raw(0));
            break;
        case 'r':
            setMargins();
            break;
        case 's':
            if (s.paramCount == 0)
                saveCursor();
            break;
        case 'u':
            if (s.paramCount == 0)
                restoreCursor();
            break;
        default:
            // SM and RM of the ANSI modes (insert, new line) and the rest:
            // not acted on.
            break;
        }
    }

    // ---- The parser's loop ----

    void write(unsigned char byte)
    {
        if (t.needed > 0 && byte < 0x80) {
            // A UTF-8 sequence cut short by a character or a control.
            t.needed = 0;
            put(kReplacement);
        }
        const AnsiTransition &step = ansiTransition(t.state, byte);
        if ((step.next != t.state || byte == 0x1B) &&
            (step.next == AnsiState::escape || step.next == AnsiState::csiEntry ||
             step.next == AnsiState::dcsEntry))
            t.sequence.clear();
        switch (step.action) {
        case AnsiAction::none:
            break;
        case AnsiAction::print:
            print(byte);
            break;
        case AnsiAction::high:
            utf8(byte);
            break;
        case AnsiAction::execute:
            execute(byte);
            break;
        case AnsiAction::collect:
            t.sequence.collect(byte);
            break;
        case AnsiAction::param:
            t.sequence.addParam(byte);
            break;
        case AnsiAction::escDispatch:
            escDispatch(byte);
            break;
        case AnsiAction::csiDispatch:
            csiDispatch(byte);
            break;
        }
        t.state = step.next;
    }
};

} // namespace

unsigned char ansiCellByte(const CellCodePage &codePage, std::uint32_t codePoint)
{
    if (codePoint >= 0x20 && codePoint < 0x7F)
        return static_cast<unsigned char>(codePoint);
    int byte = codePageByte(codePage, codePoint);
    if (byte >= 0)
        return static_cast<unsigned char>(byte);
    const std::uint8_t arms = boxArms(codePoint);
    if (arms == 0)
        return kReplacement;
    // A line character the code page lacks: the same arms in a line of
    // another weight, then the lines of ASCII. A single arm is drawn as
    // its whole line.
    std::uint8_t whole = arms;
    if (whole == kUp || whole == kDown)
        whole = kUp | kDown;
    else if (whole == kLeft || whole == kRight)
        whole = kLeft | kRight;
    const bool isDouble = codePoint >= 0x2550 && codePoint <= 0x256C;
    const std::uint16_t first = isDouble ? kDoubleLines[whole] : kLightLines[whole];
    const std::uint16_t second = isDouble ? kLightLines[whole] : kDoubleLines[whole];
    if ((byte = codePageByte(codePage, first)) >= 0 || (byte = codePageByte(codePage, second)) >= 0)
        return static_cast<unsigned char>(byte);
    if (whole == (kLeft | kRight))
        return '-';
    if (whole == (kUp | kDown))
        return '|';
    return '+';
}

void ansiReset(AnsiTerminal &terminal, bool autoWrap)
{
    const CellCodePage codePage = terminal.codePage;
    terminal = AnsiTerminal{};
    terminal.codePage = codePage;
    terminal.state = AnsiState::ground;
    terminal.sequence.clear();
    for (CellAttributes &attributes : terminal.attributes)
        attributes = kPlain;
    terminal.pen = kPlain;
    terminal.autoWrapAtReset = autoWrap;
    terminal.autoWrap = autoWrap;
    terminal.cursorVisible = true;
    terminal.top = 0;
    terminal.bottom = kLastRow;
    for (int c = kTabWidth; c < kScreenColumns; c += kTabWidth)
        terminal.tabStops[c] = true;
}

void ansiWrite(AnsiTerminal &terminal, AnsiScreen screen, const unsigned char *bytes, int length,
               const AnsiSink &sink)
{
    if (length <= 0)
        return;
    // The record's cursor may have been changed by another process or by
    // the teletype rules; it is taken as it is, kept on the screen.
    Writer writer{terminal, screen, sink, clampTo(*screen.column, 0, kLastColumn),
                  clampTo(*screen.row, 0, kLastRow), -1, 0, 0, false};
    if (terminal.pendingWrap && writer.column != kLastColumn)
        terminal.pendingWrap = false;
    for (int i = 0; i < length; ++i)
        writer.write(bytes[i]);
    writer.flushRun();
    *screen.column = writer.column;
    *screen.row = writer.row;
    if (writer.caretMoved)
        sink.screen.caretMoved(sink.screen.context, writer.column, writer.row);
}
