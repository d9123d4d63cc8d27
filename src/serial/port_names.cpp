// Device names a host sets, and the list of the serial ports present.
#include "port_names.h"

#include "frame/format.h"

#include <algorithm>
#include <cstring>

namespace {

const char kDevicePrefix[] = "\\\\.\\";
const std::size_t kDevicePrefixLength = sizeof kDevicePrefix - 1;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What a name in the device namespace may not hold: anything that would
// make it a path, a wildcard or a name the system cuts.
bool isDeviceNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u != 0x7F && !std::strchr("\\/:*?\"<>|", c);
}

// As strcmp, with lower-case letters taken as upper-case.
int compareWithoutCase(const char *a, const char *b)
{
    for (; *a && upper(*a) == upper(*b); ++a, ++b) {
    }
    const unsigned char x = static_cast<unsigned char>(upper(*a));
    const unsigned char y = static_cast<unsigned char>(upper(*b));
    return x == y ? 0 : x < y ? -1 : 1;
}

bool sameWithoutCase(const char *a, const char *b)
{
    return compareWithoutCase(a, b) == 0;
}

bool hasDevicePrefix(const char *name)
{
    return std::strncmp(name, kDevicePrefix, kDevicePrefixLength) == 0;
}

} // namespace

bool isDeviceName(const char *name)
{
    if (!name)
        return false;
    const std::size_t length = strnlen(name, kDeviceNameMax + 1);
    if (length > kDeviceNameMax)
        return false;
    const char *device = hasDevicePrefix(name) ? name + kDevicePrefixLength : name;
    return *device != '\0' && std::all_of(device, name + length, isDeviceNameChar);
}

int devicePathOf(char *path, std::size_t size, const char *name)
{
    return formatText(path, size, "%s%s", hasDevicePrefix(name) ? "" : kDevicePrefix, name);
}

int comparePortNames(const char *a, const char *b)
{
    const char *p = a;
    const char *q = b;
    while (*p && *q) {
        if (isDigit(*p) && isDigit(*q)) {
            // Leading zeros carry no value; then the longer run is larger,
            // and runs of one length compare digit by digit.
            while (*p == '0' && isDigit(p[1]))
                ++p;
            while (*q == '0' && isDigit(q[1]))
                ++q;
            std::size_t m = 0, n = 0;
            while (isDigit(p[m]))
                ++m;
            while (isDigit(q[n]))
                ++n;
            if (m != n)
                return m < n ? -1 : 1;
            int digits = std::strncmp(p, q, m);
            if (digits != 0)
                return digits;
            p += m;
            q += n;
            continue;
        }
        char x = upper(*p), y = upper(*q);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        ++p;
        ++q;
    }
    if (*p || *q)
        return *p ? 1 : -1;
    // Names equal so far (COM10, com010, com10) go by their text without
    // regard to case before their bytes: names that differ in case alone
    // then sort next to each other, whatever else orders with them.
    const int text = compareWithoutCase(a, b);
    return text != 0 ? text : std::strcmp(a, b);
}

int sortPortNames(const char **names, int count)
{
    if (count <= 0)
        return 0;
    std::sort(names, names + count,
              [](const char *a, const char *b) { return comparePortNames(a, b) < 0; });
    // Names that differ in case alone sort next to each other.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (kept == 0 || !sameWithoutCase(names[kept - 1], names[i]))
            names[kept++] = names[i];
    }
    return kept;
}

int packPortList(char *buffer, int size, const char *const *names, int count)
{
    if (!buffer || size <= 0)
        return 0;
    int used = 0;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(std::strlen(names[i]));
        // The name, its NUL and the list's closing NUL.
        if (length + 2 > size - used)
            break;
        std::memcpy(buffer + used, names[i], static_cast<std::size_t>(length) + 1);
        used += length + 1;
        ++written;
    }
    buffer[used] = '\0';
    return written;
}
