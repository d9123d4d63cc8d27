// The device names a host sets and the list of serial ports present: any
// names (split at NUL bytes; the first input byte sizes the list's buffer),
// each a block of exactly its length and the NUL.
//
// Checked: a name that isDeviceName takes opens as "\\.\" and the name
// without a prefix of its own, which holds no separator, colon or blank,
// within the path buffer; the natural order is an order (antisymmetric, and
// transitive over the sorted list); a sorted list keeps no two names equal
// without regard to case and loses no name but such a twin; the packed
// list holds whole names in order, with its closing NUL, inside its
// buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "serial/port_names.h"

namespace {

const char kPrefix[] = "\\\\.\\";

int sign(int value)
{
    return (value > 0) - (value < 0);
}

bool sameWithoutCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int listSize = data[0];
    std::vector<fuzz::Buffer> blocks;
    std::string piece;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            blocks.push_back(fuzz::exactString(piece));
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    std::vector<const char *> names;
    for (fuzz::Buffer &block : blocks)
        names.push_back(block.get());

    for (const char *name : names) {
        if (!isDeviceName(name))
            continue;
        fuzz::Buffer path(kDevicePathSize);
        const int length = devicePathOf(path.get(), path.size, name);
        fuzz::checkTerminated(path, length);
        // The device namespace's prefix once, then the name without its own.
        const char *device = std::strncmp(name, kPrefix, 4) == 0 ? name + 4 : name;
        FUZZ_CHECK(std::strncmp(path.get(), kPrefix, 4) == 0 && *device != '\0');
        FUZZ_CHECK(std::strcmp(path.get() + 4, device) == 0);
        FUZZ_CHECK(std::strpbrk(device, "\\/: ") == nullptr);
    }
    for (const char *a : names) {
        for (const char *b : names)
            FUZZ_CHECK(sign(comparePortNames(a, b)) == -sign(comparePortNames(b, a)));
    }

    std::vector<const char *> sorted = names;
    const int kept = sortPortNames(sorted.data(), static_cast<int>(sorted.size()));
    FUZZ_CHECK(kept >= (names.empty() ? 0 : 1) && kept <= static_cast<int>(names.size()));
    for (int i = 0; i + 1 < kept; ++i)
        FUZZ_CHECK(comparePortNames(sorted[i], sorted[i + 1]) <= 0);
    for (int i = 0; i < kept; ++i) {
        for (int j = i + 1; j < kept; ++j)
            FUZZ_CHECK(!sameWithoutCase(sorted[i], sorted[j]));
    }
    for (const char *name : names) {
        bool found = false;
        for (int i = 0; i < kept && !found; ++i)
            found = sameWithoutCase(sorted[i], name);
        FUZZ_CHECK(found);
    }

    fuzz::Buffer list(static_cast<std::size_t>(listSize));
    const int written = packPortList(list.get(), listSize, sorted.data(), kept);
    FUZZ_CHECK(written >= 0 && written <= kept);
    std::size_t at = 0;
    for (int i = 0; i < written; ++i) {
        FUZZ_CHECK(std::strcmp(list.get() + at, sorted[i]) == 0);
        at += std::strlen(sorted[i]) + 1;
    }
    if (listSize > 0) {
        FUZZ_CHECK(at < list.size && list.get()[at] == '\0');
        // The first name left out did not fit with the closing NUL.
        if (written < kept)
            FUZZ_CHECK(at + std::strlen(sorted[written]) + 2 > list.size);
    }
    return 0;
}
