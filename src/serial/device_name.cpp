// The device a window's serial opens use, set by name in place of the port
// number, and the list of the serial ports present.
//
// The name is the window's in the process that set it, in a table of this
// process keyed by window: the shared record, which other processes read
// byte for byte, keeps its layout, and a process that reaches the shared
// window sets a name of its own for the opens it makes.
#include "frame/internal.h"

#include "dcb_setup.h"
#include "port_names.h"
#include "table_lock.h"

#include <cstring>

namespace {

const UINT kStrCom = 784;
// The port prefix is loaded into a buffer of this size, so at most 9
// characters of the string are used.
const int kComTextSize = 10;

const char kSerialDeviceMap[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
// More ports than a machine can carry names: the map's entries past this
// are not listed.
const int kListedMax = 512;
// The registry's longest value name with its NUL: the map's value names
// (the ports' device objects) are not used, but one that did not fit would
// lose its port.
const DWORD kValueNameRoom = 16384;

struct NamedWindow {
    NamedWindow *next;
    HWND window;
    char name[kDeviceNameTextSize];
};

// Windows of several threads may set and read names at once.
TableSection tableSection;
NamedWindow *namedWindows = nullptr;

// The entry of window, or null. Entries of windows that are gone (a shared
// window of another process destroyed there) are dropped on the way, so a
// handle that the system hands out again starts without a name.
NamedWindow **findEntry(HWND window)
{
    NamedWindow **link = &namedWindows;
    while (*link) {
        NamedWindow *entry = *link;
        if (!IsWindow(entry->window)) {
            *link = entry->next;
            HeapFree(GetProcessHeap(), 0, entry);
            continue;
        }
        if (entry->window == window)
            return link;
        link = &entry->next;
    }
    return nullptr;
}

bool rememberName(HWND window, const char *name)
{
    TableLock guard(tableSection);
    NamedWindow **link = findEntry(window);
    NamedWindow *entry = link ? *link : nullptr;
    if (!entry) {
        entry = static_cast<NamedWindow *>(HeapAlloc(GetProcessHeap(), 0, sizeof(NamedWindow)));
        if (!entry)
            return false;
        entry->window = window;
        entry->next = namedWindows;
        namedWindows = entry;
    }
    lstrcpynA(entry->name, name, sizeof entry->name);
    return true;
}

// The serial-device map's entries: the names of its string values, at most
// max of them, each cut to a device name's room; returns the count.
int readDeviceMap(char (*names)[kDeviceNameTextSize], int max)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMap, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return 0;
    int count = 0;
    for (DWORD index = 0; count < max; ++index) {
        char valueName[kValueNameRoom];
        DWORD valueNameLength = sizeof valueName;
        DWORD type = 0;
        // One byte more than a name's room, so that a longer one shows.
        BYTE data[kDeviceNameTextSize + 1];
        DWORD dataLength = sizeof data - 1;
        LONG rc = RegEnumValueA(key, index, valueName, &valueNameLength, nullptr, &type, data,
                                &dataLength);
        // Data too long is that one value's trouble (no port name is so
        // long), and the next index goes on; any other error is the key's
        // (deleted, a bad handle) and would come back at every index, so
        // the list ends.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        // The stored text need not end in a NUL. Only names a window takes
        // are listed, so that a host can set whichever it picks.
        data[dataLength] = '\0';
        const char *text = reinterpret_cast<const char *>(data);
        if (!isDeviceName(text))
            continue;
        lstrcpynA(names[count], text, kDeviceNameTextSize);
        ++count;
    }
    RegCloseKey(key);
    return count;
}

} // namespace

bool lookUpDeviceName(HWND window, char *name, std::size_t size)
{
    TableLock guard(tableSection);
    NamedWindow **link = findEntry(window);
    if (!link)
        return false;
    formatText(name, size, "%s", (*link)->name);
    return true;
}

void forgetDeviceName(HWND window)
{
    TableLock guard(tableSection);
    NamedWindow **link = findEntry(window);
    if (!link)
        return;
    NamedWindow *entry = *link;
    *link = entry->next;
    HeapFree(GetProcessHeap(), 0, entry);
}

void forgetAllDeviceNames()
{
    // Called at unload, when no thread may be in the library any more: no
    // lock is taken while the system holds its loader lock.
    while (NamedWindow *entry = namedWindows) {
        namedWindows = entry->next;
        HeapFree(GetProcessHeap(), 0, entry);
    }
}

void deviceLabelOf(HWND window, const TtyState *state, char *label, std::size_t size)
{
    if (!lookUpDeviceName(window, label, size))
        formatText(label, size, "%s%u", loadResourceText(kStrCom, 0),
                   static_cast<unsigned>(state->port));
}

int deviceNameOf(HWND window, const TtyState *state, char *name, std::size_t size, bool *named)
{
    *named = lookUpDeviceName(window, name, size);
    if (*named)
        return static_cast<int>(std::strlen(name));
    char comText[kComTextSize];
    if (LoadStringA(moduleInstance, kStrCom, comText, sizeof comText) <= 0)
        comText[0] = '\0';
    return buildDeviceName(name, size, comText, state->port);
}

int WINAPI ttySetDeviceName(HWND window, LPCSTR name)
{
    StateLock lock(window);
    if (!lock)
        return 0;
    // The open device stays the one it is until the connection is closed.
    if (lock->connected && lock->commHandle)
        return 0;
    if (!name || name[0] == '\0') {
        forgetDeviceName(window);
        return 1;
    }
    if (!isDeviceName(name))
        return 0;
    return rememberName(window, name) ? 1 : 0;
}

int WINAPI ttyGetDeviceName(HWND window, LPSTR buffer, int size)
{
    StateLock lock(window);
    if (!lock || !buffer || size <= 0)
        return 0;
    char name[kDeviceNameTextSize];
    bool named;
    int length = deviceNameOf(window, lock.state, name, sizeof name, &named);
    if (length >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, name, static_cast<std::size_t>(length) + 1);
    return length;
}

int WINAPI ttyListSerialPorts(LPSTR buffer, int size)
{
    auto *names = static_cast<char(*)[kDeviceNameTextSize]>(
        HeapAlloc(GetProcessHeap(), 0, sizeof(char[kDeviceNameTextSize]) * kListedMax));
    if (!names) {
        packPortList(buffer, size, nullptr, 0);
        return 0;
    }
    int count = readDeviceMap(names, kListedMax);
    const char *order[kListedMax];
    for (int i = 0; i < count; ++i)
        order[i] = names[i];
    count = sortPortNames(order, count);
    packPortList(buffer, size, order, count);
    HeapFree(GetProcessHeap(), 0, names);
    return count;
}
