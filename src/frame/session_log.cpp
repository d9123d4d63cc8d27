// A window's session log: what it receives (and, when asked, what it
// sends) appended to a file as it comes.
#include "internal.h"
#include "screen/screen_extras.h"

namespace {

const int kKnownFlags = ZOTTA_LOG_SENT | ZOTTA_LOG_TEXT;

struct LogWrite {
    HANDLE file;
    bool failed;
    DWORD error;
};

void writeLogText(void *context, const char *text, std::size_t length)
{
    auto *write = static_cast<LogWrite *>(context);
    if (write->failed)
        return;
    DWORD done = 0;
    // Each piece goes to the system at once: a host that crashes loses
    // nothing the log was handed, and other programs reading the file see
    // it grow as the line does.
    if (!WriteFile(write->file, text, static_cast<DWORD>(length), &done, nullptr) ||
        done != length) {
        write->failed = true;
        write->error = GetLastError();
        // A short write without an error is a full disk all the same.
        if (write->error == ERROR_SUCCESS)
            write->error = ERROR_DISK_FULL;
    }
}

void logBytes(HWND window, const char *bytes, int length, bool sent)
{
    if (length <= 0 || !bytes)
        return;
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || !extras->log.file)
        return;
    SessionLog &log = extras->log;
    if (sent && !(log.flags & ZOTTA_LOG_SENT))
        return;
    LogWrite write{log.file, false, 0};
    if (log.flags & ZOTTA_LOG_TEXT) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char stamp[kLogStampSize];
        logTimeStamp(stamp, sizeof stamp, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                     now.wSecond, now.wMilliseconds);
        logTextAppend(log.text, reinterpret_cast<const unsigned char *>(bytes),
                      static_cast<std::size_t>(length), sent, stamp, writeLogText, &write);
    } else {
        writeLogText(&write, bytes, static_cast<std::size_t>(length));
    }
    if (!write.failed)
        return;
    // A log that cannot be written (a full disk, a share gone) stops, and
    // says so once; the bytes go on to the screen and the line as before.
    log.close();
    char text[24];
    formatText(text, sizeof text, "%lu is the error", static_cast<unsigned long>(write.error));
    netDiagnostic(window, text, "WriteFile(log) failed");
}

} // namespace

void logReceived(HWND window, const char *bytes, int length)
{
    logBytes(window, bytes, length, false);
}

void logSent(HWND window, const char *bytes, int length)
{
    logBytes(window, bytes, length, true);
}

int WINAPI ttyStartLog(HWND window, LPCSTR path, int flags)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
    }
    if (!path || !*path || (flags & ~kKnownFlags))
        return 0;
    // Appending only: every write lands at the end, also when another
    // program appends as well. Others may read the file while it grows.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    ScreenExtras *extras = screenExtrasOf(window);
    if (!extras) {
        CloseHandle(file);
        return 0;
    }
    // A second start moves the log to the new file.
    extras->log.close();
    extras->log.file = file;
    extras->log.flags = flags;
    return 1;
}

int WINAPI ttyStopLog(HWND window)
{
    {
        StateLock lock(window);
        if (!lock)
            return 0;
    }
    ScreenExtras *extras = findScreenExtras(window);
    if (!extras || !extras->log.file)
        return 0;
    extras->log.close();
    return 1;
}
