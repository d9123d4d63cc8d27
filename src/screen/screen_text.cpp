#include "screen_text.h"

#include "screen_buffer.h"

#include <cstring>

namespace {

const char kRowBreak[] = "\r\n";
const std::size_t kRowBreakLength = 2;

bool isBlank(char cell)
{
    return cell == ' ' || cell == '\0';
}

bool isWordCell(char cell)
{
    return !isBlank(cell) && !std::strchr("\"'`()[]{}<>,;|", cell);
}

} // namespace

std::size_t rowsText(RowSource source, const void *context, int firstRow, int firstColumn,
                     int lastRow, int lastColumn, char *buffer, std::size_t size)
{
    const bool sizing = buffer == nullptr;
    if (!sizing && size == 0)
        return 0;
    std::size_t length = 0;
    // The break after the row before, written only once a row follows it.
    std::size_t pendingBreak = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        TextRow text = source(context, row);
        int from = row == firstRow ? firstColumn : 0;
        int to = row == lastRow ? lastColumn : kLastColumn;
        bool joined = row < lastRow && text.wrapped && to == kLastColumn;
        int end = to + 1;
        bool wholeBlank = true;
        for (int c = from; c < end && wholeBlank; ++c)
            wholeBlank = isBlank(text.cells[c]);
        if (!joined || wholeBlank) {
            while (end > from && isBlank(text.cells[end - 1]))
                --end;
        }
        std::size_t cells = end > from ? static_cast<std::size_t>(end - from) : 0;
        if (!sizing) {
            if (length + pendingBreak + cells + 1 > size)
                break;
            std::memcpy(buffer + length, kRowBreak, pendingBreak);
            std::memcpy(buffer + length + pendingBreak, text.cells + from, cells);
        }
        length += pendingBreak + cells;
        pendingBreak = joined ? 0 : kRowBreakLength;
    }
    if (!sizing)
        buffer[length] = '\0';
    return length;
}

void wordAround(const char *cells, int column, int *first, int *last)
{
    *first = *last = column;
    if (!isWordCell(cells[column]))
        return;
    while (*first > 0 && isWordCell(cells[*first - 1]))
        --*first;
    while (*last < kLastColumn && isWordCell(cells[*last + 1]))
        ++*last;
}

std::size_t pasteBytes(const char *text, std::size_t length, bool bracketed, char *out)
{
    static const char kStart[] = "\x1b[200~";
    static const char kEnd[] = "\x1b[201~";
    const std::size_t bracket = sizeof kEnd - 1;
    static_assert(sizeof kStart == sizeof kEnd, "both brackets are as long");
    std::size_t used = 0;
    if (bracketed) {
        std::memcpy(out, kStart, bracket);
        used = bracket;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // No escape goes inside the brackets, so no end bracket can be
        // there, not even one that dropping another would form.
        if (bracketed && text[i] == '\x1b')
            continue;
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
            continue;
        out[used++] = text[i] == '\n' ? '\r' : text[i];
    }
    if (bracketed) {
        std::memcpy(out + used, kEnd, bracket);
        used += bracket;
    }
    return used;
}
