// The teletype rules over any byte stream, either New Line and Autowrap
// setting and any starting cursor (on the screen or not), written in
// chunks of a fuzzed size.
//
// Input: 1 byte of options (bit 0 New Line, bit 1 Autowrap), 1 byte of
// chunk length (0 is one write of everything), 4 + 4 bytes of starting
// column and row, then the stream.
//
// The cells start as line feeds, which the rules never store, so a cell
// holding anything else was written. Checked: the cursor and every caret
// report stay on the screen; a caret report is the cursor (whenever the
// chunk ends on a byte that reports it); every reported cell was written;
// every written cell has been reported (or redrawn by a scroll) when the
// write returns; nothing outside the 800 cells is touched; the screen and
// cursor come out the same when the stream is written all at once.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "fuzz_check.h"
#include "screen/screen_buffer.h"

namespace {

const char kUnwritten = '\n';
const int kCells = kScreenColumns * kScreenRows;

struct Observer {
    const char *cells;
    bool reported[kCells];
    bool caretReported;
    int caretColumn;
    int caretRow;
};

Observer &of(void *context)
{
    return *static_cast<Observer *>(context);
}

void cellsChanged(void *context, int row, int firstColumn, int lastColumn)
{
    Observer &seen = of(context);
    FUZZ_CHECK(row >= 0 && row <= kLastRow);
    FUZZ_CHECK(firstColumn >= 0 && firstColumn <= lastColumn && lastColumn <= kLastColumn);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        FUZZ_CHECK(seen.cells[row * kScreenColumns + column] != kUnwritten);
        seen.reported[row * kScreenColumns + column] = true;
    }
}

void scrolled(void *context)
{
    Observer &seen = of(context);
    // The whole screen is redrawn; the new last row holds nothing written.
    for (int i = 0; i < kCells; ++i)
        seen.reported[i] = true;
    char *lastRow = const_cast<char *>(seen.cells) + kLastRow * kScreenColumns;
    for (int column = 0; column < kScreenColumns; ++column) {
        FUZZ_CHECK(lastRow[column] == ' ');
        lastRow[column] = kUnwritten;
        seen.reported[kLastRow * kScreenColumns + column] = false;
    }
}

void caretMoved(void *context, int column, int row)
{
    Observer &seen = of(context);
    FUZZ_CHECK(column >= 0 && column <= kLastColumn);
    FUZZ_CHECK(row >= 0 && row <= kLastRow);
    seen.caretReported = true;
    seen.caretColumn = column;
    seen.caretRow = row;
}

std::int32_t takeInt(const std::uint8_t *data)
{
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return static_cast<std::int32_t>(value);
}

bool movesCaret(std::uint8_t byte)
{
    return byte == 8 || byte == 10 || byte == 13;
}

// The screen after the stream is written in writes of chunk bytes (0: one
// write of all), checked after each write.
struct Result {
    std::unique_ptr<char[]> cells;
    int column;
    int row;
};

Result writeStream(const std::uint8_t *stream, std::size_t length, std::size_t chunk, int column0,
                   int row0, bool newLine, bool autoWrap)
{
    std::unique_ptr<char[]> cells(new char[kCells]);
    std::memset(cells.get(), kUnwritten, kCells);
    std::unique_ptr<int> column(new int(column0));
    std::unique_ptr<int> row(new int(row0));

    std::unique_ptr<Observer> seen(new Observer{});
    seen->cells = cells.get();
    const TeletypeSink sink{seen.get(), cellsChanged, scrolled, caretMoved, nullptr, nullptr};
    const TeletypeScreen screen{cells.get(), column.get(), row.get(), newLine, autoWrap};

    std::size_t at = 0;
    do {
        std::size_t count = chunk == 0 ? length - at : std::min(chunk, length - at);
        // Each write gets its bytes in a block of exactly their length.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[count]);
        if (count > 0)
            std::memcpy(bytes.get(), stream + at, count);
        seen->caretReported = false;
        const int columnBefore = *column;
        const int rowBefore = *row;
        teletypeWrite(screen, bytes.get(), static_cast<int>(count), sink);
        at += count;
        if (count == 0) {
            // An empty write leaves even an off-screen cursor as it was.
            FUZZ_CHECK(*column == columnBefore && *row == rowBefore && !seen->caretReported);
            break;
        }

        FUZZ_CHECK(*column >= 0 && *column <= kLastColumn);
        FUZZ_CHECK(*row >= 0 && *row <= kLastRow);
        if (movesCaret(bytes[count - 1])) {
            FUZZ_CHECK(seen->caretReported);
            FUZZ_CHECK(seen->caretColumn == *column && seen->caretRow == *row);
        }
        // After the last report only stored bytes moved the cursor, along
        // its row.
        if (seen->caretReported)
            FUZZ_CHECK(seen->caretRow == *row && seen->caretColumn <= *column);
        for (int i = 0; i < kCells; ++i) {
            if (cells[i] != kUnwritten)
                FUZZ_CHECK(seen->reported[i]);
        }
    } while (at < length);
    return Result{std::move(cells), *column, *row};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::size_t header = 10;
    if (size < header)
        return 0;
    const bool newLine = (data[0] & 1) != 0;
    const bool autoWrap = (data[0] & 2) != 0;
    const std::size_t chunk = data[1];
    const int column = takeInt(data + 2);
    const int row = takeInt(data + 6);
    const Result chunked =
        writeStream(data + header, size - header, chunk, column, row, newLine, autoWrap);
    if (chunk == 0)
        return 0;
    // How the stream is cut into writes changes nothing.
    const Result whole = writeStream(data + header, size - header, 0, column, row, newLine, autoWrap);
    FUZZ_CHECK(std::memcmp(chunked.cells.get(), whole.cells.get(), kCells) == 0);
    FUZZ_CHECK(chunked.column == whole.column && chunked.row == whole.row);
    return 0;
}
