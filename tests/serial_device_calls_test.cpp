// What a TTY window on a virtual serial line asks of the device and does
// with the answers, seen at ZOTTA.dll's own import table: ClearCommError
// passes on what the device says, with an error mask or a queued output
// that Wine's lines never report added by the test, and PurgeComm and
// EscapeCommFunction are recorded on their way to the device. So: the
// "<CE-n>" error text, the output queue count and the loops that wait for
// it, which side ttyFlushComm empties, and DTR and the purges at open and
// close.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"
#include "zotta.h"

namespace {

// ---- The wrappers in the import table ----

decltype(ClearCommError) *realClearCommError = nullptr;
decltype(PurgeComm) *realPurgeComm = nullptr;
decltype(EscapeCommFunction) *realEscapeCommFunction = nullptr;

// Errors that the next status query reports (and so clears), as a device
// that saw them on the line would.
std::atomic<DWORD> pendingErrors{0};
// Bytes the status queries report as waiting to be sent: outputBytes, for
// outputMs milliseconds from outputSince (INFINITE: until the test lifts
// it), after which the output counts as sent.
std::atomic<DWORD> outputBytes{0};
std::atomic<DWORD> outputSince{0};
std::atomic<DWORD> outputMs{0};
std::atomic<int> statusQueries{0};
// Status queries made lateMs or more after the output was queued.
std::atomic<DWORD> lateMs{INFINITE};
std::atomic<int> lateQueries{0};

struct DeviceCall {
    const char *function;
    HANDLE device;
    DWORD argument;
    bool operator==(const DeviceCall &o) const
    {
        return std::strcmp(function, o.function) == 0 && device == o.device &&
               argument == o.argument;
    }
};

std::ostream &operator<<(std::ostream &out, const DeviceCall &call)
{
    return out << call.function << "(" << call.device << ", 0x" << std::hex << call.argument
               << std::dec << ")";
}

std::mutex callsMutex;
std::vector<DeviceCall> calls;

void record(const char *function, HANDLE device, DWORD argument)
{
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back({function, device, argument});
}

std::vector<DeviceCall> takeCalls()
{
    std::lock_guard<std::mutex> lock(callsMutex);
    std::vector<DeviceCall> taken;
    taken.swap(calls);
    return taken;
}

bool outputStillQueued()
{
    DWORD limit = outputMs;
    return outputBytes != 0 && (limit == INFINITE || GetTickCount() - outputSince < limit);
}

BOOL WINAPI reportingClearCommError(HANDLE device, LPDWORD errors, LPCOMSTAT status)
{
    ++statusQueries;
    if (GetTickCount() - outputSince >= lateMs)
        ++lateQueries;
    BOOL ok = realClearCommError(device, errors, status);
    if (ok && errors)
        *errors |= pendingErrors.exchange(0);
    if (ok && status && outputStillQueued())
        status->cbOutQue = outputBytes;
    return ok;
}

BOOL WINAPI recordingPurgeComm(HANDLE device, DWORD flags)
{
    record("PurgeComm", device, flags);
    return realPurgeComm(device, flags);
}

BOOL WINAPI recordingEscapeCommFunction(HANDLE device, DWORD function)
{
    record("EscapeCommFunction", device, function);
    return realEscapeCommFunction(device, function);
}

void queueOutput(DWORD bytes, DWORD forMs)
{
    outputSince = GetTickCount();
    outputMs = forMs;
    outputBytes = bytes;
}

DWORD elapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

HMODULE library()
{
    return GetModuleHandleA("ZOTTA.dll");
}

const DWORD kBothQueues = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// A window on COM1 with the test at COM11, the three device calls spliced
// into the library's imports for the fixture's lifetime.
class DeviceCalls : public testing::Test {
protected:
    DeviceCalls()
    {
        realClearCommError = statusPatch.real();
        realPurgeComm = purgePatch.real();
        realEscapeCommFunction = escapePatch.real();
    }
    void SetUp() override
    {
        ASSERT_NE(realClearCommError, nullptr) << "ZOTTA.dll does not import ClearCommError";
        ASSERT_NE(realPurgeComm, nullptr) << "ZOTTA.dll does not import PurgeComm";
        ASSERT_NE(realEscapeCommFunction, nullptr)
            << "ZOTTA.dll does not import EscapeCommFunction";
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(1, open());
        takeCalls();
    }
    void TearDown() override
    {
        pendingErrors = 0;
        outputBytes = 0;
        lateMs = INFINITE;
        if (window && IsWindow(window)) {
            if (ttyIsConnected(window))
                ttyCloseConnection(window);
            DestroyWindow(window);
        }
        zt::pumpFor(20);
    }

    int open() { return zt::openPort(window, 1); }

    HANDLE device() { return zt::readState(window).commHandle; }

    // The peer sends bytes and the test waits until the window has them
    // all queued.
    void queueInput(const std::string &bytes)
    {
        ASSERT_TRUE(peer.write(bytes));
        ASSERT_TRUE(zt::pumpUntil(
            [&] { return ttyComStatInQue(window) >= bytes.size(); }, 2000));
    }

    void setDisplayErrors(BOOL on)
    {
        zt::LockedRecord record(window);
        ASSERT_TRUE(static_cast<bool>(record));
        record->displayErrors = on;
    }

    zt::ImportPatch<decltype(ClearCommError)> statusPatch{
        library(), "kernel32.dll", "ClearCommError", reportingClearCommError};
    zt::ImportPatch<decltype(PurgeComm)> purgePatch{library(), "kernel32.dll", "PurgeComm",
                                                    recordingPurgeComm};
    zt::ImportPatch<decltype(EscapeCommFunction)> escapePatch{
        library(), "kernel32.dll", "EscapeCommFunction", recordingEscapeCommFunction};
    zt::SerialPeer peer{11};
    HWND window = nullptr;
};

// ---- Device errors ----

TEST_F(DeviceCalls, ErrorMaskIsShownOnlyWhileDisplayErrorsIsOn)
{
    struct Query {
        const char *name;
        void (*run)(HWND);
    } const queries[] = {
        {"ttyComStatInQue", [](HWND w) { ttyComStatInQue(w); }},
        {"ttyComStatOutQue", [](HWND w) { ttyComStatOutQue(w); }},
        {"ttyReadCommBlock of 0 bytes",
         [](HWND w) {
             char buffer[4];
             ttyReadCommBlock(w, buffer, 0);
         }},
    };
    struct Case {
        DWORD errors;
        BOOL display;
        const char *shown;
    } const cases[] = {
        {CE_FRAME | CE_OVERRUN, TRUE, "<CE-10>"},
        {CE_RXPARITY, TRUE, "<CE-4>"},
        {CE_FRAME | CE_OVERRUN, FALSE, ""},
        {0, TRUE, ""},
    };
    const std::string blank(ZOTTA_COLUMNS, ' ');
    for (const Query &query : queries) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(query.name) + ", errors " + std::to_string(c.errors) +
                         (c.display ? ", display on" : ", display off"));
            zt::clearScreen(window);
            setDisplayErrors(c.display);
            pendingErrors = c.errors;
            query.run(window);
            EXPECT_EQ(0u, pendingErrors.load()) << "the device was not asked";
            std::string shown(c.shown);
            EXPECT_EQ(shown + blank.substr(shown.size()), zt::screenRow(window, 0));
            EXPECT_EQ(blank, zt::screenRow(window, 1));
        }
    }
}

// ---- The output side ----

TEST_F(DeviceCalls, OutputQueueCountIsWhatTheDeviceReports)
{
    queueOutput(7, INFINITE);
    EXPECT_EQ(7u, ttyComStatOutQue(window));
    EXPECT_EQ(0u, ttyComStatInQue(window));
    outputBytes = 0;
    EXPECT_EQ(0u, ttyComStatOutQue(window));
}

TEST_F(DeviceCalls, OldAndLowLevelLoopsGiveUpAtOnceWhileOutputIsQueued)
{
    using Loop = int(WINAPI *)(HWND, LPSTR, int);
    const struct {
        const char *name;
        Loop run;
    } loops[] = {{"ttyOldReadCommLoop", ttyOldReadCommLoop},
                 {"ttyLLReadCommLoop", ttyLLReadCommLoop}};
    for (const auto &loop : loops) {
        SCOPED_TRACE(loop.name);
        queueInput("abc");
        queueOutput(5, INFINITE);
        statusQueries = 0;
        char buffer[8] = {};
        EXPECT_EQ(0, loop.run(window, buffer, 3));
        // At once: one look at the output side (and perhaps the input
        // side), never a wait that polls the device.
        EXPECT_LE(statusQueries.load(), 2);
        EXPECT_EQ(3u, ttyComStatInQue(window)) << "input was read while output was queued";
        outputBytes = 0;
        ASSERT_EQ(3, loop.run(window, buffer, 3));
        EXPECT_EQ("abc", std::string(buffer, 3));
    }
}

TEST_F(DeviceCalls, NewLoopWaitsUpTo300MsForTheOutputToDrain)
{
    struct Case {
        const char *what;
        DWORD drainsAfterMs;
        int delivered;
        DWORD atLeastMs;
        DWORD quietAfterMs; // no more than a last look at the device after
    } const cases[] = {
        {"output sent after 100 ms", 100, 3, 90, INFINITE},
        // Once its 300 ms are up the loop gives up without another wait:
        // it no longer polls the device 350 ms in (its read passes would,
        // a hundred of them).
        {"output never sent", INFINITE, 0, 290, 350},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queueInput("xyz");
        queueOutput(5, c.drainsAfterMs);
        lateMs = c.quietAfterMs;
        lateQueries = 0;
        char buffer[8] = {};
        DWORD start = GetTickCount();
        EXPECT_EQ(c.delivered, ttyNewReadCommLoop(window, buffer, 3));
        DWORD took = elapsedSince(start);
        EXPECT_LE(lateQueries.load(), 2);
        // Ticks step by up to 16 ms; the upper bound only catches a wait
        // that does not end.
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, 3000u);
        outputBytes = 0;
        if (c.delivered == 0) {
            EXPECT_EQ(3u, ttyComStatInQue(window)) << "input was read while output was queued";
            ttyFlushComm(window, 1);
        } else {
            EXPECT_EQ("xyz", std::string(buffer, 3));
        }
    }
}

TEST_F(DeviceCalls, FlushPurgesOnlyTheChosenSide)
{
    const struct {
        int selector;
        DWORD flags;
    } cases[] = {
        {0, PURGE_TXABORT | PURGE_TXCLEAR},
        {1, PURGE_RXABORT | PURGE_RXCLEAR},
        {2, PURGE_RXABORT | PURGE_RXCLEAR},
        {-1, PURGE_RXABORT | PURGE_RXCLEAR},
    };
    HANDLE line = device();
    for (const auto &c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector));
        EXPECT_NE(0, ttyFlushComm(window, c.selector));
        std::vector<DeviceCall> expected = {{"PurgeComm", line, c.flags}};
        EXPECT_EQ(expected, takeCalls());
    }
}

// ---- DTR and the purges at open and close ----

TEST_F(DeviceCalls, OpenRaisesDtrAndEveryCloseLowersItAndPurgesBothQueues)
{
    const struct {
        const char *how;
        void (*close)(HWND);
    } closes[] = {
        {"ttyCloseConnection", [](HWND w) { ttyCloseConnection(w); }},
        {"Disconnect command", [](HWND w) { SendMessageA(w, WM_COMMAND, CMD_DISCONNECT, 0); }},
        {"DestroyWindow", [](HWND w) { DestroyWindow(w); }},
    };
    for (const auto &c : closes) {
        SCOPED_TRACE(c.how);
        if (!ttyIsConnected(window)) {
            ASSERT_EQ(1, open());
            std::vector<DeviceCall> opened = {{"EscapeCommFunction", device(), SETDTR}};
            EXPECT_EQ(opened, takeCalls());
        }
        HANDLE line = device();
        c.close(window);
        std::vector<DeviceCall> closed = {{"EscapeCommFunction", line, CLRDTR},
                                          {"PurgeComm", line, kBothQueues}};
        EXPECT_EQ(closed, takeCalls());
    }
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(DeviceCalls, OpenWhoseSettingsAreRefusedLeavesDtrAlone)
{
    ttyCloseConnection(window);
    takeCalls();
    {
        zt::LockedRecord record(window);
        ASSERT_TRUE(static_cast<bool>(record));
        record->byteSize = 4;
    }
    EXPECT_EQ(-2, open());
    EXPECT_EQ(std::vector<DeviceCall>{}, takeCalls());
}

// ---- What the open hands the device ----

// A device control block as a former user may have left it: every flag
// set, every character chosen.
BOOL WINAPI formerUsersGetCommState(HANDLE, LPDCB block)
{
    DWORD length = block->DCBlength;
    std::memset(block, 0xFF, sizeof *block);
    block->DCBlength = length;
    return TRUE;
}

decltype(SetCommState) *realSetCommState = nullptr;
decltype(SetupComm) *realSetupComm = nullptr;
decltype(SetCommTimeouts) *realSetCommTimeouts = nullptr;
std::vector<DCB> statesSet;
std::vector<std::pair<DWORD, DWORD>> queuesAsked;
std::vector<COMMTIMEOUTS> timeoutsSet;

BOOL WINAPI recordingSetCommState(HANDLE device, LPDCB block)
{
    statesSet.push_back(*block);
    return realSetCommState(device, block);
}

BOOL WINAPI recordingSetupComm(HANDLE device, DWORD in, DWORD out)
{
    queuesAsked.push_back({in, out});
    return realSetupComm(device, in, out);
}

BOOL WINAPI recordingSetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts)
{
    timeoutsSet.push_back(*timeouts);
    return realSetCommTimeouts(device, timeouts);
}

TEST_F(DeviceCalls, EveryOpenAndSetupDefinesEveryFieldOfTheDeviceSettings)
{
    zt::ImportPatch<decltype(GetCommState)> getPatch{library(), "kernel32.dll", "GetCommState",
                                                     formerUsersGetCommState};
    zt::ImportPatch<decltype(SetCommState)> setPatch{library(), "kernel32.dll", "SetCommState",
                                                     recordingSetCommState};
    realSetCommState = setPatch.real();
    ASSERT_NE(getPatch.real(), nullptr);
    ASSERT_NE(realSetCommState, nullptr);
    statesSet.clear();
    ttyCloseConnection(window);
    ttySetBaudRate(window, 19200);
    ASSERT_EQ(1, open());
    ASSERT_EQ(1, ttySetupConnection(window));
    ASSERT_EQ(2u, statesSet.size());
    for (const DCB &block : statesSet) {
        EXPECT_EQ(sizeof(DCB), block.DCBlength);
        EXPECT_EQ(19200u, block.BaudRate);
        EXPECT_EQ(8, block.ByteSize);
        EXPECT_EQ(NOPARITY, block.Parity);
        EXPECT_EQ(ONESTOPBIT, block.StopBits);
        EXPECT_EQ(1u, block.fBinary);
        EXPECT_EQ(1u, block.fParity);
        EXPECT_EQ(0u, block.fOutxCtsFlow);
        EXPECT_EQ(0u, block.fOutxDsrFlow);
        EXPECT_EQ(unsigned(DTR_CONTROL_ENABLE), block.fDtrControl);
        EXPECT_EQ(unsigned(RTS_CONTROL_ENABLE), block.fRtsControl);
        EXPECT_EQ(0u, block.fOutX);
        EXPECT_EQ(0u, block.fInX);
        EXPECT_EQ(0u, block.fDsrSensitivity) << "input dropped unless DSR is high";
        EXPECT_EQ(1u, block.fTXContinueOnXoff);
        EXPECT_EQ(0u, block.fErrorChar);
        EXPECT_EQ(0u, block.fNull) << "NUL bytes discarded";
        EXPECT_EQ(0u, block.fAbortOnError) << "I/O stopped at the first line error";
        EXPECT_EQ(0u, block.fDummy2);
        EXPECT_EQ(0, block.wReserved);
        EXPECT_EQ(100, block.XonLim);
        EXPECT_EQ(100, block.XoffLim);
        EXPECT_EQ(17, block.XonChar);
        EXPECT_EQ(19, block.XoffChar);
        EXPECT_EQ(0, block.ErrorChar);
        EXPECT_EQ(0, block.EofChar);
        EXPECT_EQ(0, block.EvtChar);
        EXPECT_EQ(0, block.wReserved1);
    }
    // The line still carries data both ways with these settings.
    ASSERT_EQ(1, ttyWriteCommBlock(window, "up", 2));
    EXPECT_EQ("up", peer.read(2));
}

// The input queue asked for holds seconds of a fast line; the write
// time-out follows the baud rate at every open and setup.
TEST_F(DeviceCalls, OpenAsksForA64KBInputQueueAndWriteTimeOutsPerBaudRate)
{
    zt::ImportPatch<decltype(SetupComm)> queuePatch{library(), "kernel32.dll", "SetupComm",
                                                    recordingSetupComm};
    zt::ImportPatch<decltype(SetCommTimeouts)> timeoutPatch{
        library(), "kernel32.dll", "SetCommTimeouts", recordingSetCommTimeouts};
    realSetupComm = queuePatch.real();
    realSetCommTimeouts = timeoutPatch.real();
    ASSERT_NE(realSetupComm, nullptr);
    ASSERT_NE(realSetCommTimeouts, nullptr);
    queuesAsked.clear();
    timeoutsSet.clear();
    ttyCloseConnection(window);
    ttySetBaudRate(window, 9600);
    ASSERT_EQ(1, open());
    ttySetBaudRate(window, 300);
    ASSERT_EQ(1, ttySetupConnection(window));
    ttySetBaudRate(window, 115200);
    ASSERT_EQ(1, ttySetupConnection(window));

    ASSERT_EQ(1u, queuesAsked.size());
    EXPECT_EQ(65536u, queuesAsked[0].first);
    EXPECT_EQ(4096u, queuesAsked[0].second);
    ASSERT_EQ(3u, timeoutsSet.size());
    const DWORD perByte[] = {2, 40, 1};
    for (size_t i = 0; i < timeoutsSet.size(); ++i) {
        const COMMTIMEOUTS &t = timeoutsSet[i];
        EXPECT_EQ(MAXDWORD, t.ReadIntervalTimeout);
        EXPECT_EQ(0u, t.ReadTotalTimeoutMultiplier);
        EXPECT_EQ(0u, t.ReadTotalTimeoutConstant);
        EXPECT_EQ(perByte[i], t.WriteTotalTimeoutMultiplier) << i;
        EXPECT_EQ(5000u, t.WriteTotalTimeoutConstant);
    }
}

} // namespace
