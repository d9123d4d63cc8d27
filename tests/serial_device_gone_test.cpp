// A device that cannot tell its status, a device that is gone, and one that
// never finishes an operation it left pending. Some virtual port drivers
// fail every status query; an unplugged USB adapter fails the status query,
// reads and writes with the errors Windows gives for a removed device; a
// driver that has hung keeps its requests even when they are cancelled.
// Wine's lines do none of these, so the calls are made to behave so at
// ZOTTA.dll's import table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"
#include "zotta.h"

namespace {

decltype(ClearCommError) *realClearCommError = nullptr;
decltype(ReadFile) *realReadFile = nullptr;
decltype(WriteFile) *realWriteFile = nullptr;

// The error each call fails with; 0: it reaches the device.
std::atomic<DWORD> statusError{0};
std::atomic<DWORD> readError{0};
std::atomic<DWORD> writeError{0};

BOOL WINAPI failingClearCommError(HANDLE device, LPDWORD errors, LPCOMSTAT status)
{
    if (DWORD error = statusError) {
        SetLastError(error);
        return FALSE;
    }
    return realClearCommError(device, errors, status);
}

BOOL WINAPI failingReadFile(HANDLE device, LPVOID buffer, DWORD count, LPDWORD done,
                            LPOVERLAPPED record)
{
    if (DWORD error = readError) {
        if (done)
            *done = 0;
        SetLastError(error);
        return FALSE;
    }
    return realReadFile(device, buffer, count, done, record);
}

BOOL WINAPI failingWriteFile(HANDLE device, LPCVOID data, DWORD count, LPDWORD done,
                             LPOVERLAPPED record)
{
    if (DWORD error = writeError) {
        if (done)
            *done = 0;
        SetLastError(error);
        return FALSE;
    }
    return realWriteFile(device, data, count, done, record);
}

HMODULE library()
{
    return GetModuleHandleA("ZOTTA.dll");
}

const std::string kBlank(ZOTTA_COLUMNS, ' ');

std::string padded(const std::string &text)
{
    return text + kBlank.substr(text.size());
}

class DeviceGone : public testing::Test {
public:
    DeviceGone()
    {
        realClearCommError = statusPatch.real();
        realReadFile = readPatch.real();
        realWriteFile = writePatch.real();
    }
    void SetUp() override
    {
        ASSERT_NE(realClearCommError, nullptr) << "ZOTTA.dll does not import ClearCommError";
        ASSERT_NE(realReadFile, nullptr) << "ZOTTA.dll does not import ReadFile";
        ASSERT_NE(realWriteFile, nullptr) << "ZOTTA.dll does not import WriteFile";
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(1, zt::openPort(window, 1));
    }
    void TearDown() override
    {
        statusError = 0;
        readError = 0;
        writeError = 0;
        if (window && IsWindow(window)) {
            if (ttyIsConnected(window))
                ttyCloseConnection(window);
            DestroyWindow(window);
        }
        zt::pumpFor(20);
    }

    // Drains the window until its screen's first row shows text.
    bool drainShows(const std::string &text)
    {
        return zt::pumpUntil(
            [&] {
                zt::postWakeup();
                SendMessageA(window, WM_COMMNOTIFY, 0, 4);
                return zt::screenRow(window, 0).find(text) != std::string::npos;
            },
            3000);
    }

    zt::ImportPatch<decltype(ClearCommError)> statusPatch{library(), "kernel32.dll",
                                                          "ClearCommError", failingClearCommError};
    zt::ImportPatch<decltype(ReadFile)> readPatch{library(), "kernel32.dll", "ReadFile",
                                                  failingReadFile};
    zt::ImportPatch<decltype(WriteFile)> writePatch{library(), "kernel32.dll", "WriteFile",
                                                    failingWriteFile};
    zt::SerialPeer peer{11};
    HWND window = nullptr;
    // The error of the case at hand, for a call that fails only once it
    // has set up what it needs.
    DWORD pendingError = 0;
};

// A driver that fails every status query (ERROR_INVALID_FUNCTION for a
// query it does not know, and the like): a block read still takes what the
// device holds, so the window shows what arrives, and the line stays up.
// (Wine leaves a read of an empty line pending, where Windows returns at
// once with these read time-outs: here each read that finds nothing waits
// out the library's 1000 ms for a pending read.)
TEST_F(DeviceGone, AStatusQueryThatFailsStillLetsReadsThrough)
{
    for (DWORD error :
         {DWORD(ERROR_INVALID_FUNCTION), DWORD(ERROR_GEN_FAILURE), DWORD(ERROR_NOT_SUPPORTED)}) {
        SCOPED_TRACE("status query fails with " + std::to_string(error));
        statusError = error;
        ASSERT_TRUE(peer.write("hello"));
        char buffer[64] = {};
        int got = 0;
        zt::pumpUntil(
            [&] {
                got = ttyReadCommBlock(window, buffer, sizeof buffer);
                return got != 0;
            },
            2000);
        EXPECT_EQ("hello", std::string(buffer, got > 0 ? got : 0));
        EXPECT_EQ(0u, ttyComStatInQue(window)) << "the device told nothing";

        zt::clearScreen(window);
        ASSERT_TRUE(peer.write("shown"));
        EXPECT_TRUE(drainShows("shown")) << zt::screenRow(window, 0);
        EXPECT_EQ(1, ttyIsConnected(window));
        EXPECT_EQ(1, ttyWriteCommBlock(window, "out", 3));
        EXPECT_EQ("out", peer.read(3));
        statusError = 0;
    }
}

// Each error Windows gives for a removed device, met by the status query,
// the drain, a read or a write, ends the connection as Disconnect does:
// one line says so, the window is no longer connected, no call touches the
// device again, and a new open takes the line afresh. Other errors leave
// the connection as it is.
TEST_F(DeviceGone, ARemovedDeviceEndsTheConnectionAndSaysSoOnce)
{
    struct Call {
        const char *name;
        std::atomic<DWORD> *fails;
        std::function<void(DeviceGone &)> run;
    };
    const Call calls[] = {
        {"ttyComStatInQue", &statusError, [](DeviceGone &t) { ttyComStatInQue(t.window); }},
        {"the drain", &statusError,
         [](DeviceGone &t) {
             zt::postWakeup();
             SendMessageA(t.window, WM_COMMNOTIFY, 0, 4);
         }},
        {"ttyReadCommBlock", &readError,
         [](DeviceGone &t) {
             ASSERT_TRUE(t.peer.write("x"));
             ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(t.window) == 1; }, 2000));
             readError = t.pendingError;
             char buffer[8];
             EXPECT_EQ(0, ttyReadCommBlock(t.window, buffer, sizeof buffer));
         }},
        {"ttyWriteCommBlock", &writeError,
         [](DeviceGone &t) { EXPECT_EQ(1, ttyWriteCommBlock(t.window, "lost", 4)); }},
    };
    struct Case {
        DWORD error;
        bool gone;
    } const cases[] = {
        {ERROR_ACCESS_DENIED, true},        {ERROR_BAD_COMMAND, true},
        {ERROR_DEV_NOT_EXIST, true},        {433 /* ERROR_NO_SUCH_DEVICE */, true},
        {ERROR_DEVICE_NOT_CONNECTED, true}, {ERROR_DEVICE_REMOVED, true},
        {ERROR_OPERATION_ABORTED, false},   {ERROR_GEN_FAILURE, false},
    };
    for (const Call &call : calls) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(call.name) + " fails with " + std::to_string(c.error));
            if (!ttyIsConnected(window)) {
                ASSERT_EQ(1, zt::openPort(window, 1));
            }
            zt::clearScreen(window);
            // The read case fails its read only once a byte is queued.
            pendingError = c.error;
            if (call.fails != &readError)
                *call.fails = c.error;
            call.run(*this);
            const std::string lost = "COM1 lost-" + std::to_string(c.error) + " is the error";
            if (!c.gone) {
                EXPECT_EQ(1, ttyIsConnected(window));
                EXPECT_EQ(kBlank, zt::screenRow(window, 0));
                *call.fails = 0;
                ttyFlushComm(window, 1);
                continue;
            }
            EXPECT_EQ(0, ttyIsConnected(window));
            EXPECT_EQ(nullptr, zt::readState(window).commHandle);
            EXPECT_EQ(padded(lost), zt::screenRow(window, 0));
            // Said once: later calls find no device and say nothing.
            char buffer[8];
            EXPECT_EQ(0, ttyReadCommBlock(window, buffer, sizeof buffer));
            EXPECT_EQ(0u, ttyComStatInQue(window));
            EXPECT_EQ(1, ttyWriteCommBlock(window, "z", 1));
            EXPECT_EQ(kBlank, zt::screenRow(window, 1));
            *call.fails = 0;
            // The line works again after a new open.
            ASSERT_EQ(1, zt::openPort(window, 1));
            EXPECT_EQ(1, ttyWriteCommBlock(window, "back", 4));
            EXPECT_EQ("back", peer.read(4));
        }
    }
}

// A device whose every call fails with an error that says nothing of a
// removal (31: some USB adapters, unplugged, answer so; drivers also give
// it for passing faults) is taken for gone once its reads and writes have
// failed without a break for a second, and says so once; a call that goes
// through in between starts the count again.
TEST_F(DeviceGone, ADeviceThatFailsEveryCallForASecondIsTakenForGone)
{
    auto failAll = [](DWORD error) {
        statusError = error;
        readError = error;
        writeError = error;
    };
    // Three spells of half a second, each ended by a write that goes out.
    for (int spell = 0; spell < 3; ++spell) {
        failAll(ERROR_GEN_FAILURE);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 500) {
            EXPECT_EQ(1, ttyWriteCommBlock(window, "x", 1));
            Sleep(20);
        }
        failAll(0);
        EXPECT_EQ(1, ttyIsConnected(window)) << "spell " << spell;
        EXPECT_EQ(1, ttyWriteCommBlock(window, "y", 1));
    }
    EXPECT_EQ("yyy", peer.read(3));

    // The host's timer drains a device that fails everything.
    zt::clearScreen(window);
    failAll(ERROR_GEN_FAILURE);
    const DWORD start = GetTickCount();
    DWORD took = 0;
    while (ttyIsConnected(window) && (took = GetTickCount() - start) < 10000) {
        zt::postWakeup();
        SendMessageA(window, WM_COMMNOTIFY, 0, 4);
        Sleep(20);
    }
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_GE(took, 900u) << "taken for gone before a second of failures";
    EXPECT_EQ(nullptr, zt::readState(window).commHandle);
    EXPECT_EQ(padded("COM1 lost-31 is the error"), zt::screenRow(window, 0));
    EXPECT_EQ(kBlank, zt::screenRow(window, 1));
}

// A window opened by device name is named by it, as the Connect command's
// boxes name it.
TEST_F(DeviceGone, ALostDeviceIsNamedAsTheWindowNamesIt)
{
    ttyCloseConnection(window);
    ASSERT_EQ(1, ttySetDeviceName(window, "\\\\.\\COM1"));
    zt::postWakeup();
    ASSERT_EQ(1, ttyOpenConnection(window, 0));
    zt::clearScreen(window);
    statusError = ERROR_DEVICE_REMOVED;
    ttyComStatOutQue(window);
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(padded("\\\\.\\COM1 lost-1617 is the error"), zt::screenRow(window, 0));
}

// With display errors off the connection ends all the same, silently.
TEST_F(DeviceGone, ARemovedDeviceEndsTheConnectionAlsoWithDisplayErrorsOff)
{
    {
        zt::LockedRecord record(window);
        ASSERT_TRUE(static_cast<bool>(record));
        record->displayErrors = 0;
    }
    zt::clearScreen(window);
    writeError = ERROR_DEVICE_NOT_CONNECTED;
    EXPECT_EQ(1, ttyWriteCommByte(window, 'q'));
    EXPECT_EQ(0, ttyIsConnected(window));
    EXPECT_EQ(kBlank, zt::screenRow(window, 0));
}

// ---- A device that never finishes what it left pending ----

decltype(ReadFile) *passReadFile = nullptr;
decltype(WriteFile) *passWriteFile = nullptr;
decltype(CancelIo) *passCancelIo = nullptr;
decltype(GetOverlappedResult) *passGetOverlappedResult = nullptr;

// While set, every read and write is left pending and never finished by
// the device itself, and a cancel changes nothing; with cancelFinishes, a
// cancel finishes the request as cancelled. With movesFirst a held read
// first moves what the device holds into its buffer, as a driver that has
// begun filling the request does.
std::atomic<bool> holding{false};
std::atomic<bool> cancelFinishes{false};
std::atomic<bool> movesFirst{false};
std::atomic<OVERLAPPED *> heldRecord{nullptr};
// The last held request's record and its read's buffer, kept after it
// finished; and the count it moved.
std::atomic<OVERLAPPED *> lastHeld{nullptr};
std::atomic<char *> heldBuffer{nullptr};
std::atomic<DWORD> heldMoved{0};
std::atomic<int> cancels{0};

const ULONG_PTR kStatusCancelled = 0xC0000120; // STATUS_CANCELLED

BOOL hold(LPDWORD done, LPOVERLAPPED record)
{
    if (done)
        *done = 0;
    // As the system starts an overlapped request: under way, event reset.
    record->Internal = STATUS_PENDING;
    record->InternalHigh = 0;
    ResetEvent(record->hEvent);
    heldRecord = record;
    lastHeld = record;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Reads what the device holds now into buffer, on a record of the test's.
DWORD moveNow(HANDLE device, LPVOID buffer, DWORD count)
{
    OVERLAPPED own = {};
    own.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD moved = 0;
    if (!passReadFile(device, buffer, count, &moved, &own) && GetLastError() == ERROR_IO_PENDING &&
        !GetOverlappedResult(device, &own, &moved, TRUE))
        moved = 0;
    CloseHandle(own.hEvent);
    return moved;
}

BOOL WINAPI heldReadFile(HANDLE device, LPVOID buffer, DWORD count, LPDWORD done,
                         LPOVERLAPPED record)
{
    if (holding && record) {
        heldBuffer = static_cast<char *>(buffer);
        heldMoved = movesFirst ? moveNow(device, buffer, count) : 0;
        return hold(done, record);
    }
    return passReadFile(device, buffer, count, done, record);
}

BOOL WINAPI heldWriteFile(HANDLE device, LPCVOID data, DWORD count, LPDWORD done,
                          LPOVERLAPPED record)
{
    if (holding && record)
        return hold(done, record);
    return passWriteFile(device, data, count, done, record);
}

// The device finishes the held request, as cancelled, with the count it
// moved.
void finishHeld()
{
    OVERLAPPED *record = heldRecord.exchange(nullptr);
    if (!record)
        return;
    record->InternalHigh = heldMoved;
    record->Internal = kStatusCancelled;
    SetEvent(record->hEvent);
}

BOOL WINAPI ignoredCancelIo(HANDLE device)
{
    if (!holding)
        return passCancelIo(device);
    ++cancels;
    if (cancelFinishes)
        finishHeld();
    return TRUE;
}

// The result of a held request as the system gives it from the record
// (Microsoft's documentation of GetOverlappedResult): still under way, or
// over with the count moved, cancelled as ERROR_OPERATION_ABORTED.
BOOL WINAPI heldGetOverlappedResult(HANDLE device, LPOVERLAPPED record, LPDWORD done, BOOL wait)
{
    if (record != lastHeld)
        return passGetOverlappedResult(device, record, done, wait);
    if (wait)
        WaitForSingleObject(record->hEvent, INFINITE);
    if (record->Internal == STATUS_PENDING) {
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    *done = static_cast<DWORD>(record->InternalHigh);
    if (record->Internal == kStatusCancelled) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    return TRUE;
}

// Finishes the held request after limitMs unless it goes first, so that a
// call that waits for it without end still comes back; fired() tells
// whether it had to.
class LateAnswer {
public:
    explicit LateAnswer(DWORD limitMs)
        : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), thread_([this, limitMs] {
              if (WaitForSingleObject(stop_, limitMs) == WAIT_TIMEOUT) {
                  fired_ = true;
                  finishHeld();
              }
          })
    {
    }
    ~LateAnswer()
    {
        SetEvent(stop_);
        thread_.join();
        CloseHandle(stop_);
    }
    LateAnswer(const LateAnswer &) = delete;
    LateAnswer &operator=(const LateAnswer &) = delete;
    bool fired() const { return fired_; }

private:
    HANDLE stop_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

class DeviceHangs : public testing::Test {
public:
    DeviceHangs()
    {
        passReadFile = readPatch.real();
        passWriteFile = writePatch.real();
        passCancelIo = cancelPatch.real();
        passGetOverlappedResult = resultPatch.real();
    }
    void SetUp() override
    {
        ASSERT_NE(passReadFile, nullptr) << "ZOTTA.dll does not import ReadFile";
        ASSERT_NE(passWriteFile, nullptr) << "ZOTTA.dll does not import WriteFile";
        ASSERT_NE(passCancelIo, nullptr) << "ZOTTA.dll does not import CancelIo";
        ASSERT_NE(passGetOverlappedResult, nullptr)
            << "ZOTTA.dll does not import GetOverlappedResult";
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        holding = false;
        cancelFinishes = false;
        movesFirst = false;
        finishHeld();
        heldMoved = 0;
        if (window) {
            if (ttyIsConnected(window))
                ttyCloseConnection(window);
            DestroyWindow(window);
        }
        zt::pumpFor(20);
    }

    zt::ImportPatch<decltype(ReadFile)> readPatch{library(), "kernel32.dll", "ReadFile",
                                                  heldReadFile};
    zt::ImportPatch<decltype(WriteFile)> writePatch{library(), "kernel32.dll", "WriteFile",
                                                    heldWriteFile};
    zt::ImportPatch<decltype(CancelIo)> cancelPatch{library(), "kernel32.dll", "CancelIo",
                                                    ignoredCancelIo};
    zt::ImportPatch<decltype(GetOverlappedResult)> resultPatch{
        library(), "kernel32.dll", "GetOverlappedResult", heldGetOverlappedResult};
    zt::SerialPeer peer{11};
    HWND window = nullptr;
};

// A read or a write that the device keeps past its wait and past the cancel
// (a hung driver): the call comes back all the same, before the device
// answers, and the connection ends as for a removed device, named by the
// error of a request still under way (ERROR_IO_INCOMPLETE). When the
// device answers at last, a new open reads and writes on the same records.
TEST_F(DeviceHangs, ARequestKeptPastItsCancelEndsTheConnection)
{
    struct Call {
        const char *name;
        bool needsInput; // a read goes to the device only for bytes queued
        std::function<void(HWND)> run;
    };
    const Call calls[] = {
        {"ttyReadCommBlock", true,
         [](HWND w) {
             char buffer[8];
             EXPECT_EQ(0, ttyReadCommBlock(w, buffer, sizeof buffer));
         }},
        {"ttyWriteCommBlock", false, [](HWND w) { EXPECT_EQ(1, ttyWriteCommBlock(w, "held", 4)); }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        ASSERT_EQ(1, zt::openPort(window, 1));
        if (call.needsInput) {
            ASSERT_TRUE(peer.write("x"));
            ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) == 1; }, 2000));
        }
        zt::clearScreen(window);
        const int cancelsBefore = cancels;
        holding = true;
        {
            // Far beyond the call's own waits (a write's is its time-out of
            // 5 s and the margin).
            LateAnswer answer(30000);
            call.run(window);
            EXPECT_FALSE(answer.fired()) << "the call waited until the device answered";
        }
        holding = false;
        EXPECT_GT(cancels.load(), cancelsBefore) << "the request was not cancelled";
        EXPECT_EQ(0, ttyIsConnected(window));
        EXPECT_EQ(nullptr, zt::readState(window).commHandle);
        EXPECT_EQ(padded("COM1 lost-996 is the error"), zt::screenRow(window, 0));

        finishHeld();
        ASSERT_EQ(1, zt::openPort(window, 1));
        ttyFlushComm(window, 1);
        EXPECT_EQ(1, ttyWriteCommBlock(window, "back", 4));
        EXPECT_EQ("back", peer.read(4));
        ASSERT_TRUE(peer.write("again"));
        char buffer[8] = {};
        EXPECT_EQ(5, ttyReadCommXBytes(window, buffer, 5, 2000));
        EXPECT_EQ("again", std::string(buffer, 5));
        ttyCloseConnection(window);
    }
}

// A read that the device had begun to fill when it was cancelled: the
// bytes it moved have left the device's queue, and the call gives them.
TEST_F(DeviceHangs, ACancelledReadGivesTheBytesItMoved)
{
    ASSERT_EQ(1, zt::openPort(window, 1));
    ASSERT_TRUE(peer.write("abc"));
    ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) == 3; }, 2000));
    const DWORD counted = zt::readState(window).readOverlapped.Offset;
    movesFirst = true;
    cancelFinishes = true;
    holding = true;
    char buffer[8] = {};
    const int got = ttyReadCommBlock(window, buffer, sizeof buffer);
    holding = false;
    EXPECT_GT(cancels.load(), 0);
    EXPECT_EQ(3, got);
    EXPECT_EQ("abc", std::string(buffer, got > 0 ? got : 0));
    EXPECT_EQ(counted + 3, zt::readState(window).readOverlapped.Offset);
    EXPECT_EQ(0u, ttyComStatInQue(window));
    EXPECT_EQ(1, ttyIsConnected(window)) << "a cancel is no removal";
}

// The thread's stack is one allocation of the address space.
void *allocationOf(const void *address)
{
    MEMORY_BASIC_INFORMATION region = {};
    VirtualQuery(address, &region, sizeof region);
    return region.AllocationBase;
}

bool onThisThreadsStack(const void *address)
{
    int local = 0;
    return allocationOf(address) == allocationOf(&local);
}

// A read that the device keeps past its cancel and past the close (a hung
// driver) answers only after the call came back: what it then writes never
// reaches the caller's buffer or the drain's, since the request was given a
// buffer of the library's own.
TEST_F(DeviceHangs, AReadKeptPastItsCancelNeverWritesIntoTheCallersMemory)
{
    struct Call {
        const char *name;
        std::function<void(HWND, char *, size_t)> run;
    };
    const Call calls[] = {
        {"ttyReadCommBlock",
         [](HWND w, char *buffer, size_t size) {
             EXPECT_EQ(0, ttyReadCommBlock(w, buffer, static_cast<DWORD>(size)));
         }},
        {"the drain",
         [](HWND w, char *, size_t) {
             zt::postWakeup();
             SendMessageA(w, WM_COMMNOTIFY, 0, 4);
         }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        ASSERT_EQ(1, zt::openPort(window, 1));
        ASSERT_TRUE(peer.write("x"));
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) == 1; }, 2000));
        heldBuffer = nullptr;
        holding = true;
        const std::string untouched(8, '#');
        char buffer[8];
        std::memcpy(buffer, untouched.data(), sizeof buffer);
        {
            LateAnswer answer(30000);
            call.run(window, buffer, sizeof buffer);
            EXPECT_FALSE(answer.fired()) << "the call waited until the device answered";
        }
        holding = false;
        EXPECT_EQ(0, ttyIsConnected(window));
        char *target = heldBuffer;
        ASSERT_NE(nullptr, target);
        EXPECT_FALSE(onThisThreadsStack(target)) << "the request was given memory of the caller's";
        // The device answers at last, with a byte it moved.
        target[0] = 'L';
        heldMoved = 1;
        finishHeld();
        EXPECT_EQ(untouched, std::string(buffer, sizeof buffer));
        ttyFlushComm(window, 1);
    }
}

} // namespace
