// Serial writes on a line that sends at its baud rate. Wine's lines take a
// block at once; a real driver completes a write only once its bytes have
// gone out, and gives it up at the write time-out the library set. The
// device's write and its completion are replaced at ZOTTA.dll's import
// table by a paced stand-in that sends the block to the far end at the
// line's pace (10 bits a byte), holds the line after some bytes when told
// (flow control), ends the write at the device's time-out as a driver does
// (success, with the count sent), or only when cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "test_support.h"
#include "zotta.h"

namespace {

// Completion codes a driver leaves in the record.
const ULONG_PTR kStatusPending = 0x103;
const ULONG_PTR kStatusTimeout = 0x102;
const ULONG_PTR kStatusCancelled = 0xC0000120;

decltype(WriteFile) *realWriteFile = nullptr;
decltype(GetOverlappedResult) *realGetOverlappedResult = nullptr;
decltype(CancelIo) *realCancelIo = nullptr;

// The line: its rate, the bytes it sends before flow control holds it, and
// whether the device keeps its own write time-out.
std::atomic<DWORD> lineBaud{9600};
std::atomic<DWORD> heldAfter{INFINITE};
std::atomic<bool> keepsTimeout{true};
std::atomic<int> cancels{0};

// The one write under way (the library has one write record per window).
struct PacedWrite {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    OVERLAPPED *record = nullptr;
    bool finished = true;
    bool cancelRequested = false;
    DWORD sent = 0;
    ULONG_PTR status = 0;
    std::thread line;
};
PacedWrite paced;

// Sends bytes to the far end now, on the library's own (overlapped) handle.
void sendNow(HANDLE device, const char *data, DWORD length)
{
    OVERLAPPED record = {};
    record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    if (!realWriteFile(device, data, length, &done, &record) && GetLastError() == ERROR_IO_PENDING)
        realGetOverlappedResult(device, &record, &done, TRUE);
    CloseHandle(record.hEvent);
}

void finish(ULONG_PTR status)
{
    std::lock_guard<std::mutex> lock(paced.mutex);
    paced.record->InternalHigh = paced.sent;
    paced.record->Internal = status;
    paced.status = status;
    paced.finished = true;
    SetEvent(paced.record->hEvent);
    paced.finishedChanged.notify_all();
}

void runLine(HANDLE device, std::string bytes, DWORD limit)
{
    const DWORD start = GetTickCount();
    const DWORD length = static_cast<DWORD>(bytes.size());
    for (;;) {
        Sleep(5);
        DWORD elapsed = GetTickCount() - start;
        unsigned long long due = static_cast<unsigned long long>(elapsed) * lineBaud / 10000;
        if (due > length)
            due = length;
        if (due > heldAfter)
            due = heldAfter;
        DWORD sent = paced.sent;
        if (due > sent) {
            sendNow(device, bytes.data() + sent, static_cast<DWORD>(due) - sent);
            std::lock_guard<std::mutex> lock(paced.mutex);
            paced.sent = static_cast<DWORD>(due);
        }
        bool cancelled;
        {
            std::lock_guard<std::mutex> lock(paced.mutex);
            cancelled = paced.cancelRequested;
        }
        if (paced.sent == length)
            return finish(0);
        if (cancelled)
            return finish(kStatusCancelled);
        if (keepsTimeout && elapsed >= limit)
            return finish(kStatusTimeout);
    }
}

void endLine()
{
    if (paced.line.joinable())
        paced.line.join();
}

BOOL WINAPI pacedWriteFile(HANDLE device, LPCVOID data, DWORD length, LPDWORD done,
                           LPOVERLAPPED record)
{
    if (!record || length == 0)
        return realWriteFile(device, data, length, done, record);
    endLine();
    COMMTIMEOUTS timeouts = {};
    GetCommTimeouts(device, &timeouts);
    DWORD limit =
        timeouts.WriteTotalTimeoutMultiplier * length + timeouts.WriteTotalTimeoutConstant;
    {
        std::lock_guard<std::mutex> lock(paced.mutex);
        paced.record = record;
        paced.finished = false;
        paced.cancelRequested = false;
        paced.sent = 0;
        record->Internal = kStatusPending;
        record->InternalHigh = 0;
        ResetEvent(record->hEvent);
    }
    paced.line =
        std::thread(runLine, device, std::string(static_cast<const char *>(data), length), limit);
    if (done)
        *done = 0;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI pacedGetOverlappedResult(HANDLE device, LPOVERLAPPED record, LPDWORD done, BOOL wait)
{
    std::unique_lock<std::mutex> lock(paced.mutex);
    if (record != paced.record) {
        lock.unlock();
        return realGetOverlappedResult(device, record, done, wait);
    }
    if (!paced.finished && !wait) {
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    paced.finishedChanged.wait(lock, [] { return paced.finished; });
    *done = paced.sent;
    if (paced.status == kStatusCancelled) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    // A write that timed out succeeds with the count it sent.
    return TRUE;
}

BOOL WINAPI pacedCancelIo(HANDLE device)
{
    {
        std::lock_guard<std::mutex> lock(paced.mutex);
        if (paced.record && !paced.finished) {
            ++cancels;
            paced.cancelRequested = true;
            return TRUE;
        }
    }
    return realCancelIo(device);
}

HMODULE library()
{
    return GetModuleHandleA("ZOTTA.dll");
}

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

std::string bytes(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

class PacedLine : public testing::Test {
protected:
    PacedLine()
    {
        realWriteFile = writePatch.real();
        realGetOverlappedResult = resultPatch.real();
        realCancelIo = cancelPatch.real();
    }
    void SetUp() override
    {
        ASSERT_NE(realWriteFile, nullptr) << "ZOTTA.dll does not import WriteFile";
        ASSERT_NE(realGetOverlappedResult, nullptr);
        ASSERT_NE(realCancelIo, nullptr);
        ASSERT_TRUE(peer.ok());
        lineBaud = 9600;
        heldAfter = INFINITE;
        keepsTimeout = true;
        cancels = 0;
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(1, zt::openPort(window, 1));
    }
    void TearDown() override
    {
        endLine();
        paced.record = nullptr;
        if (window && IsWindow(window)) {
            if (ttyIsConnected(window))
                ttyCloseConnection(window);
            DestroyWindow(window);
        }
        zt::pumpFor(20);
    }

    void setBaud(DWORD baud)
    {
        lineBaud = baud;
        ttySetBaudRate(window, baud);
        ASSERT_EQ(1, ttySetupConnection(window));
    }

    DWORD writeOffset() { return zt::readState(window).writeOverlapped.Offset; }

    zt::ImportPatch<decltype(WriteFile)> writePatch{library(), "kernel32.dll", "WriteFile",
                                                    pacedWriteFile};
    zt::ImportPatch<decltype(GetOverlappedResult)> resultPatch{
        library(), "kernel32.dll", "GetOverlappedResult", pacedGetOverlappedResult};
    zt::ImportPatch<decltype(CancelIo)> cancelPatch{library(), "kernel32.dll", "CancelIo",
                                                    pacedCancelIo};
    zt::SerialPeer peer{11};
    HWND window = nullptr;
};

// A block that needs seconds of line time is waited for to its end: every
// byte arrives, the record counts them all, nothing is cancelled.
TEST_F(PacedLine, ALongWriteWaitsForItsLineTimeAndLosesNothing)
{
    struct Case {
        DWORD baud;
        size_t length; // 2 to 3 s of line time
    } const cases[] = {{9600, 2048}, {300, 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes at " << c.baud << " baud");
        setBaud(c.baud);
        cancels = 0;
        const std::string block = bytes(c.length);
        const DWORD lineMs = static_cast<DWORD>(c.length * 10 * 1000 / c.baud);
        const DWORD offset = writeOffset();
        DWORD start = GetTickCount();
        EXPECT_EQ(1, ttyWriteCommBlock(window, block.data(), static_cast<int>(block.size())));
        DWORD took = elapsedSince(start);
        EXPECT_GE(took + 20, lineMs) << "returned before the line had sent the block";
        EXPECT_EQ(block, peer.read(block.size(), 3000));
        EXPECT_EQ(offset + block.size(), writeOffset());
        EXPECT_EQ(0, cancels.load());
    }
}

// Flow control holds the line after 4 of 10 bytes: the device gives the
// write up at its time-out, 5000 ms and 2 ms per byte at 9600 baud, the
// call ends then, and the 4 bytes sent are counted. A device that does not
// keep its time-out is cancelled 1000 ms later, with the same count.
TEST_F(PacedLine, AHeldWriteEndsAtTheDevicesTimeOutWithWhatWasSentCounted)
{
    struct Case {
        const char *device;
        bool keeps;
        DWORD endsMs;
        int cancelled;
    } const cases[] = {
        {"keeps its time-out", true, 5000 + 2 * 10, 0},
        {"ignores its time-out", false, 5000 + 2 * 10 + 1000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        keepsTimeout = c.keeps;
        heldAfter = 4;
        cancels = 0;
        const DWORD offset = writeOffset();
        DWORD start = GetTickCount();
        EXPECT_EQ(1, ttyWriteCommBlock(window, "0123456789", 10));
        DWORD took = elapsedSince(start);
        EXPECT_GE(took + 20, c.endsMs);
        EXPECT_LT(took, c.endsMs + 1500);
        EXPECT_EQ(c.cancelled, cancels.load());
        EXPECT_EQ("0123", peer.read(10, 300));
        EXPECT_EQ(offset + 4, writeOffset());
    }
}

} // namespace
