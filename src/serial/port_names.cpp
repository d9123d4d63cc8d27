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

// The whole of digits is a decimal number from 1 to max without a leading
// zero, of at most width digits; its value in *number.
bool isNumberUpTo(const char *digits, std::size_t width, unsigned max, unsigned *number)
{
    if (!isDigit(digits[0]) || digits[0] == '0')
        return false;
    unsigned value = 0;
    std::size_t count = 0;
    for (; isDigit(digits[count]); ++count) {
        if (count == width)
            return false;
        value = value * 10 + static_cast<unsigned>(digits[count] - '0');
    }
    if (digits[count] != '\0' || value > max)
        return false;
    *number = value;
    return true;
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

bool isHostChar(char c)
{
    return isDigit(c) || (upper(c) >= 'A' && upper(c) <= 'Z') || c == '.' || c == '-' || c == '_';
}

// The scheme at the start of name, in any case; the rest after "://" in
// *rest.
bool startsWithScheme(const char *name, const char *scheme, const char **rest)
{
    std::size_t i = 0;
    for (; scheme[i]; ++i)
        if (upper(name[i]) != upper(scheme[i]))
            return false;
    if (std::strncmp(name + i, "://", 3) != 0)
        return false;
    *rest = name + i + 3;
    return true;
}

} // namespace

bool parseRemoteName(const char *name, RemoteKind *kind, char *host, std::size_t size,
                     unsigned *port)
{
    if (!name || strnlen(name, kDeviceNameMax + 1) > kDeviceNameMax)
        return false;
    const struct {
        const char *scheme;
        RemoteKind kind;
    } schemes[] = {{"socket", RemoteKind::raw},
                   {"telnet", RemoteKind::telnet},
                   {"rfc2217", RemoteKind::comPort}};
    const char *rest = nullptr;
    RemoteKind found = RemoteKind::raw;
    for (const auto &entry : schemes) {
        if (startsWithScheme(name, entry.scheme, &rest)) {
            found = entry.kind;
            break;
        }
    }
    if (!rest)
        return false;
    const char *colon = std::strrchr(rest, ':');
    if (!colon || colon == rest || !std::all_of(rest, colon, isHostChar))
        return false;
    unsigned number;
    if (!isNumberUpTo(colon + 1, 5, 65535, &number))
        return false;
    const std::size_t hostLength = static_cast<std::size_t>(colon - rest);
    if (hostLength + 1 > size)
        return false;
    std::memcpy(host, rest, hostLength);
    host[hostLength] = '\0';
    *kind = found;
    *port = number;
    return true;
}

bool isDeviceName(const char *name)
{
    if (!name)
        return false;
    const std::size_t length = strnlen(name, kDeviceNameMax + 1);
    if (length > kDeviceNameMax)
        return false;
    RemoteKind kind;
    char host[kRemoteHostTextSize];
    unsigned port;
    if (parseRemoteName(name, &kind, host, sizeof host, &port))
        return true;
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
