// The teletype rules of the terminal screen.
#include "screen_buffer.h"

#include <cstring>

namespace {

const unsigned char kBackspace = 8;
const unsigned char kLineFeed = 10;
const unsigned char kCarriageReturn = 13;
// The cells of every row but the last, which a scroll moves up by one row.
const std::size_t kScrolledCells = std::size_t{kLastRow} * kScreenColumns;

struct Writer {
    TeletypeScreen screen;
    const TeletypeSink &sink;
    int column;
    int row;
    // The run of cells written since the last report, or none (runRow -1).
    int runRow;
    int runFirst;
    int runLast;

    void flushRun()
    {
        if (runRow < 0)
            return;
        sink.cellsChanged(sink.context, runRow, runFirst, runLast);
        runRow = -1;
    }

    void markCell()
    {
        // A cell next to or inside the pending run widens it; the run's
        // rectangle then covers exactly the cells written.
        if (runRow == row && column >= runFirst - 1 && column <= runLast + 1) {
            if (column < runFirst)
                runFirst = column;
            if (column > runLast)
                runLast = column;
            return;
        }
        flushRun();
        runRow = row;
        runFirst = column;
        runLast = column;
    }

    void lineFeed()
    {
        if (row == kLastRow) {
            // The run's cells move with their row; the scroll redraws them.
            flushRun();
            if (sink.rowScrolledOff)
                sink.rowScrolledOff(sink.context, screen.cells, nullptr, false);
            std::memmove(screen.cells, screen.cells + kScreenColumns, kScrolledCells);
            std::memset(screen.cells + kScrolledCells, ' ', kScreenColumns);
            sink.scrolled(sink.context);
        } else {
            ++row;
        }
        sink.caretMoved(sink.context, column, row);
    }

    void carriageReturn()
    {
        column = 0;
        sink.caretMoved(sink.context, column, row);
        if (screen.newLine)
            lineFeed();
    }

    void put(unsigned char byte)
    {
        screen.cells[row * kScreenColumns + column] = static_cast<char>(byte);
        markCell();
        if (column < kLastColumn) {
            // The caret is left behind here; the next paint puts it right.
            ++column;
        } else if (screen.autoWrap) {
            // The wrap is a written carriage return and line feed, so with
            // newLine on it leaves an empty row.
            if (sink.rowWrapped)
                sink.rowWrapped(sink.context, row);
            carriageReturn();
            if (screen.newLine && sink.rowWrapped)
                sink.rowWrapped(sink.context, row);
            lineFeed();
        }
    }

    void write(unsigned char byte)
    {
        switch (byte) {
        case kBackspace:
            if (column > 0)
                --column;
            sink.caretMoved(sink.context, column, row);
            break;
        case kCarriageReturn:
            carriageReturn();
            break;
        case kLineFeed:
            lineFeed();
            break;
        default:
            put(byte);
            break;
        }
    }
};

int clampTo(int value, int last)
{
    return value < 0 ? 0 : value > last ? last : value;
}

} // namespace

void teletypeWrite(TeletypeScreen screen, const unsigned char *bytes, int length,
                   const TeletypeSink &sink)
{
    if (length <= 0)
        return;
    // The cursor always lies on the screen; the bounds keep a record that
    // another process changed under us from sending a write past the cells.
    Writer writer{
        screen, sink, clampTo(*screen.column, kLastColumn), clampTo(*screen.row, kLastRow), -1,
        0,      0};
    for (int i = 0; i < length; ++i)
        writer.write(bytes[i]);
    writer.flushRun();
    *screen.column = writer.column;
    *screen.row = writer.row;
}
