// The ANSI rules over any byte stream, with DECAWM on or off at the start,
// written in chunks of a fuzzed size.
//
// Input: 1 byte of options (bit 0 Autowrap), 1 byte of chunk length (0 is
// one write of everything), then the stream.
//
// Checked: the cursor and every caret report stay on the screen; every
// changed cell (character or attributes) was reported, or redrawn by a
// scroll of the whole screen; every reply is a control sequence; the
// screen, attributes, cursor and replies come out the same when the stream
// is written all at once; and no cell holds a byte of a sequence: the
// stream with its text taken out (by a reading of the sequences' syntax of
// its own, below) leaves every cell blank, but for DECALN's E.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "screen/ansi_screen.h"

namespace {

struct Observer {
    bool reported[kScreenCells];
    bool scrolled;
    std::string replies;
};

Observer &of(void *context)
{
    return *static_cast<Observer *>(context);
}

void cellsChanged(void *context, int row, int firstColumn, int lastColumn)
{
    FUZZ_CHECK(row >= 0 && row <= kLastRow);
    FUZZ_CHECK(firstColumn >= 0 && firstColumn <= lastColumn && lastColumn <= kLastColumn);
    for (int column = firstColumn; column <= lastColumn; ++column)
        of(context).reported[row * kScreenColumns + column] = true;
}

void scrolled(void *context)
{
    of(context).scrolled = true;
}

void caretMoved(void *, int column, int row)
{
    FUZZ_CHECK(column >= 0 && column <= kLastColumn);
    FUZZ_CHECK(row >= 0 && row <= kLastRow);
}

void rowScrolledOff(void *, const char *cells, const CellAttributes *attributes, bool)
{
    FUZZ_CHECK(cells != nullptr && attributes != nullptr);
}

void reply(void *context, const char *bytes, int length)
{
    FUZZ_CHECK(length >= 3 && bytes[0] == '\x1b' && bytes[1] == '[');
    of(context).replies.append(bytes, static_cast<std::size_t>(length));
}

void bell(void *) {}

struct Result {
    std::unique_ptr<char[]> cells;
    std::unique_ptr<AnsiTerminal> terminal;
    int column;
    int row;
    std::string replies;
};

Result writeStream(const std::uint8_t *stream, std::size_t length, std::size_t chunk, bool autoWrap)
{
    Result result{std::unique_ptr<char[]>(new char[kScreenCells]),
                  std::unique_ptr<AnsiTerminal>(new AnsiTerminal{}), 0, 0, {}};
    std::memset(result.cells.get(), ' ', kScreenCells);
    AnsiTerminal &terminal = *result.terminal;
    // A code page with line characters in it, so that the graphics and
    // UTF-8 paths store bytes of their own.
    terminal.codePage.high[0x44] = 0x2500;
    terminal.codePage.high[0x33] = 0x2502;
    terminal.codePage.high[0x69] = 0x00E9;
    ansiReset(terminal, autoWrap);
    std::unique_ptr<int> column(new int(0));
    std::unique_ptr<int> row(new int(0));

    std::unique_ptr<Observer> seen(new Observer{});
    const AnsiSink sink{{seen.get(), cellsChanged, scrolled, caretMoved, rowScrolledOff, nullptr},
                        reply,
                        bell};
    std::unique_ptr<char[]> cellsBefore(new char[kScreenCells]);
    std::unique_ptr<CellAttributes[]> attributesBefore(new CellAttributes[kScreenCells]);

    std::size_t at = 0;
    do {
        std::size_t count = chunk == 0 ? length - at : std::min(chunk, length - at);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[count]);
        if (count > 0)
            std::memcpy(bytes.get(), stream + at, count);
        std::memcpy(cellsBefore.get(), result.cells.get(), kScreenCells);
        std::copy(terminal.attributes, terminal.attributes + kScreenCells, attributesBefore.get());
        std::fill(seen->reported, seen->reported + kScreenCells, false);
        seen->scrolled = false;

        ansiWrite(terminal, {result.cells.get(), column.get(), row.get()}, bytes.get(),
                  static_cast<int>(count), sink);
        at += count;

        FUZZ_CHECK(*column >= 0 && *column <= kLastColumn);
        FUZZ_CHECK(*row >= 0 && *row <= kLastRow);
        FUZZ_CHECK(terminal.top >= 0 && terminal.top < terminal.bottom &&
                   terminal.bottom <= kLastRow);
        if (!seen->scrolled) {
            for (int i = 0; i < kScreenCells; ++i) {
                if (result.cells[i] != cellsBefore[i] || terminal.attributes[i] != attributesBefore[i])
                    FUZZ_CHECK(seen->reported[i]);
            }
        }
    } while (at < length);
    result.column = *column;
    result.row = *row;
    result.replies = seen->replies;
    return result;
}

// The stream without its text: the bytes the sequences' syntax (ECMA-48,
// as xterm's "Control Sequences" lays it out) says are printed in the
// ground state, read without the parser's table.
std::vector<std::uint8_t> withoutText(const std::uint8_t *stream, std::size_t length)
{
    enum { ground, escape, escapeIntermediate, csi, osc, string } state = ground;
    std::vector<std::uint8_t> kept;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = stream[i];
        if (byte == 0x18 || byte == 0x1A) {
            state = ground;
        } else if (byte == 0x1B) {
            state = escape;
        } else if (state == ground) {
            if (byte >= 0x20 && byte != 0x7F)
                continue; // text (and UTF-8)
        } else if (byte >= 0x7F) {
            // inside a sequence: swallowed
        } else if (state == escape) {
            if (byte == '[')
                state = csi;
            else if (byte == ']')
                state = osc;
            else if (byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
                state = string;
            else if (byte >= 0x20 && byte <= 0x2F)
                state = escapeIntermediate;
            else if (byte >= 0x30)
                state = ground;
        } else if (state == escapeIntermediate) {
            if (byte >= 0x30)
                state = ground;
        } else if (state == csi) {
            if (byte >= 0x40)
                state = ground;
        } else if (state == osc) {
            if (byte == 0x07)
                state = ground;
        }
        kept.push_back(byte);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::size_t header = 2;
    if (size < header)
        return 0;
    const bool autoWrap = (data[0] & 1) != 0;
    const std::size_t chunk = data[1];
    const std::uint8_t *stream = data + header;
    const std::size_t length = size - header;

    const Result chunked = writeStream(stream, length, chunk, autoWrap);
    if (chunk != 0) {
        // How the stream is cut into writes changes nothing.
        const Result whole = writeStream(stream, length, 0, autoWrap);
        FUZZ_CHECK(std::memcmp(chunked.cells.get(), whole.cells.get(), kScreenCells) == 0);
        FUZZ_CHECK(std::equal(chunked.terminal->attributes,
                              chunked.terminal->attributes + kScreenCells,
                              whole.terminal->attributes));
        FUZZ_CHECK(chunked.column == whole.column && chunked.row == whole.row);
        FUZZ_CHECK(chunked.replies == whole.replies);
    }

    const std::vector<std::uint8_t> sequences = withoutText(stream, length);
    const Result bare = writeStream(sequences.data(), sequences.size(), 0, autoWrap);
    for (int i = 0; i < kScreenCells; ++i)
        FUZZ_CHECK(bare.cells[i] == ' ' || bare.cells[i] == 'E');
    return 0;
}
