// The texts made of what comes from outside: the session log's text of
// bytes from the line, in any pieces and directions; the bytes a paste of
// any clipboard text sends; the text of any rows, with any wrap marks and
// bounds, into a buffer of exactly the size given.
//  - log: every line starts with its stamp, CR and LF come only as CR LF,
//    no other control byte but tab and ESC is left, and the pieces a
//    stream is cut into change nothing;
//  - paste: no LF goes out, nothing grows by more than the brackets, a
//    bracketed paste has its two brackets and no end bracket between;
//  - rows: a small buffer gets a NUL-terminated beginning of the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/log_text.h"
#include "fuzz_check.h"
#include "screen/screen_buffer.h"
#include "screen/screen_text.h"

namespace {

const char kStamp[] = "T ";

void collect(void *context, const char *text, std::size_t length)
{
    static_cast<std::string *>(context)->append(text, length);
}

std::string logOf(const std::string &bytes, const std::vector<std::size_t> &cuts, bool sent)
{
    LogTextState state;
    std::string out;
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        std::size_t length = cut < bytes.size() - at ? cut : bytes.size() - at;
        fuzz::Buffer piece(length);
        std::memcpy(piece.get(), bytes.data() + at, length);
        logTextAppend(state, reinterpret_cast<const unsigned char *>(piece.get()), length, sent,
                      kStamp, collect, &out);
        at += length;
    }
    logTextAppend(state, reinterpret_cast<const unsigned char *>(bytes.data() + at),
                  bytes.size() - at, sent, kStamp, collect, &out);
    return out;
}

void checkLog(const std::string &log, bool sent)
{
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(log[i]);
        if (i == lineStart) {
            FUZZ_CHECK(log.compare(i, 2, kStamp) == 0);
            if (sent)
                FUZZ_CHECK(log.compare(i + 2, 2, "> ") == 0);
        }
        if (c == '\r')
            FUZZ_CHECK(i + 1 < log.size() && log[i + 1] == '\n');
        if (c == '\n') {
            FUZZ_CHECK(i > 0 && log[i - 1] == '\r');
            lineStart = i + 1;
        }
        FUZZ_CHECK(c >= 0x20 || c == '\t' || c == 0x1b || c == '\r' || c == '\n');
    }
}

struct Rows {
    std::vector<std::string> cells;
    std::vector<bool> wrapped;
    static TextRow at(const void *context, int row)
    {
        const auto *rows = static_cast<const Rows *>(context);
        return {rows->cells[static_cast<std::size_t>(row)].data(),
                rows->wrapped[static_cast<std::size_t>(row)]};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool sent = input.ConsumeBool();
    const bool bracketed = input.ConsumeBool();
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t &cut : cuts)
        cut = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const int rowCount = input.ConsumeIntegralInRange<int>(1, 6);
    Rows rows;
    for (int r = 0; r < rowCount; ++r) {
        std::string cells = input.ConsumeBytesAsString(kScreenColumns);
        cells.resize(kScreenColumns, ' ');
        rows.cells.push_back(cells);
        rows.wrapped.push_back(input.ConsumeBool());
    }
    const int firstRow = input.ConsumeIntegralInRange<int>(0, rowCount - 1);
    const int lastRow = input.ConsumeIntegralInRange<int>(firstRow, rowCount - 1);
    const int firstColumn = input.ConsumeIntegralInRange<int>(0, kLastColumn);
    const int lastColumn =
        input.ConsumeIntegralInRange<int>(firstRow == lastRow ? firstColumn : 0, kLastColumn);
    const std::size_t small = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // The log: whole, and in pieces, the same.
    const std::string whole = logOf(bytes, {}, sent);
    checkLog(whole, sent);
    FUZZ_CHECK(logOf(bytes, cuts, sent) == whole);

    // The paste.
    fuzz::Buffer text(bytes.size());
    std::memcpy(text.get(), bytes.data(), bytes.size());
    fuzz::Buffer out(bytes.size() + kPasteBracketsLength);
    std::size_t length = pasteBytes(text.get(), text.size, bracketed, out.get());
    FUZZ_CHECK(length <= out.size);
    std::string pasted(out.get(), length);
    FUZZ_CHECK(pasted.find('\n') == std::string::npos);
    if (bracketed) {
        FUZZ_CHECK(pasted.compare(0, 6, "\x1b[200~") == 0);
        FUZZ_CHECK(pasted.compare(length - 6, 6, "\x1b[201~") == 0);
        FUZZ_CHECK(pasted.find("\x1b[201~") == length - 6);
    } else {
        FUZZ_CHECK(length <= bytes.size());
    }

    // The rows.
    const std::size_t full =
        rowsText(Rows::at, &rows, firstRow, firstColumn, lastRow, lastColumn, nullptr, 0);
    fuzz::Buffer all(full + 1);
    FUZZ_CHECK(rowsText(Rows::at, &rows, firstRow, firstColumn, lastRow, lastColumn, all.get(),
                        all.size) == full);
    FUZZ_CHECK(all.get()[full] == '\0');
    if (small > 0) {
        fuzz::Buffer part(small);
        std::size_t got = rowsText(Rows::at, &rows, firstRow, firstColumn, lastRow, lastColumn,
                                   part.get(), part.size);
        FUZZ_CHECK(got < small && part.get()[got] == '\0');
        FUZZ_CHECK(std::memcmp(part.get(), all.get(), got) == 0);
        if (small > full)
            FUZZ_CHECK(got == full);
    }
    return 0;
}
