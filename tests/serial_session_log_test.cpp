// The session log over a virtual line: what the far end sent and what the
// window sent, byte for byte or as stamped text; the file shared while it
// grows; Disconnect, destruction, a path that cannot be opened and a write
// that fails.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string tempPath(const char *name)
{
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    std::string path = std::string(directory) + name;
    DeleteFileA(path.c_str());
    return path;
}

std::string fileContents(const std::string &path)
{
    // As another program reads a log that is still being written.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string text;
    char buffer[4096];
    DWORD done = 0;
    while (ReadFile(file, buffer, sizeof buffer, &done, nullptr) && done > 0)
        text.append(buffer, done);
    CloseHandle(file);
    return text;
}

// True when nothing holds the file open any more.
bool fileClosed(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

struct LoggedLine : ::testing::Test {
    zt::SerialPeer peer{zt::farEndOf(1)};
    HWND window = nullptr;
    std::string path = tempPath("zotta_session.log");

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(1, zt::openPort(window, 1));
        zt::pumpFor(50);
    }
    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        DeleteFileA(path.c_str());
    }
    // The far end sends bytes and the window drains them.
    void receive(const std::string &bytes)
    {
        ASSERT_TRUE(peer.write(bytes));
        ASSERT_TRUE(zt::pumpUntil([&] { return ttyComStatInQue(window) >= bytes.size(); }, 3000));
        zt::postWakeup();
        SendMessageA(window, WM_COMMNOTIFY, 0, 4);
        ASSERT_EQ(0u, ttyComStatInQue(window));
    }
};

TEST_F(LoggedLine, RawLogHoldsEveryByteReceivedAndWhatWasSentWithTheFlag)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    struct Case {
        const char *what;
        int flags;
        bool sentLogged;
    };
    for (const Case &c :
         {Case{"received only", 0, false}, Case{"sent too", ZOTTA_LOG_SENT, true}}) {
        SCOPED_TRACE(c.what);
        DeleteFileA(path.c_str());
        ASSERT_EQ(1, ttyStartLog(window, path.c_str(), c.flags));
        receive(all);
        SendMessageA(window, WM_CHAR, 'k', 0);
        EXPECT_EQ(1, ttyWriteCommBlock(window, "block", 5));
        EXPECT_EQ("kblock", peer.read(6));
        receive("tail\r\n");
        // Readable while it grows, before the log stops.
        std::string expected = all + (c.sentLogged ? "kblock" : "") + "tail\r\n";
        EXPECT_EQ(expected, fileContents(path));
        EXPECT_EQ(1, ttyStopLog(window));
        EXPECT_TRUE(fileClosed(path));
        EXPECT_EQ(0, ttyStopLog(window)) << "no log left to stop";
        receive("after");
        EXPECT_EQ(expected, fileContents(path));
    }
}

TEST_F(LoggedLine, TextLogStampsEachLineAndMarksWhatWasSent)
{
    ASSERT_EQ(1, ttyStartLog(window, path.c_str(), ZOTTA_LOG_TEXT | ZOTTA_LOG_SENT));
    receive("boot ok\r\nsecond");
    receive(" half\r\n\r\n");
    EXPECT_EQ(1, ttyWriteCommBlock(window, "ls\r", 3));
    EXPECT_EQ("ls\r", peer.read(3));
    receive("a\nb\rc\x07\r\n");
    EXPECT_EQ(1, ttyStopLog(window));

    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    const std::vector<std::string> lines = {"boot ok", "second half", "", "> ls", "a", "b", "c"};
    std::string pattern;
    for (const std::string &line : lines)
        pattern += stamp + line + "\r\n";
    std::string text = fileContents(path);
    EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
}

TEST_F(LoggedLine, LogAppendsAndOutlivesDisconnectButNotTheWindow)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD done = 0;
    WriteFile(file, "old\n", 4, &done, nullptr);
    CloseHandle(file);

    ASSERT_EQ(1, ttyStartLog(window, path.c_str(), 0));
    receive("one ");
    SendMessageA(window, WM_COMMAND, CMD_DISCONNECT, 0);
    ASSERT_EQ(0, ttyIsConnected(window));
    ASSERT_EQ(1, zt::openPort(window, 1));
    zt::pumpFor(50);
    receive("two");
    EXPECT_EQ("old\none two", fileContents(path));
    EXPECT_FALSE(fileClosed(path));
    DestroyWindow(window);
    EXPECT_TRUE(fileClosed(path)) << "destroying the window closes its log";
}

TEST_F(LoggedLine, StartThatFailsChangesNothing)
{
    ASSERT_EQ(1, ttyStartLog(window, path.c_str(), 0));
    receive("kept ");
    const std::string missing = tempPath("no such directory\\x.log");
    EXPECT_EQ(0, ttyStartLog(window, missing.c_str(), 0));
    EXPECT_EQ(0, ttyStartLog(window, "", 0));
    EXPECT_EQ(0, ttyStartLog(window, nullptr, 0));
    EXPECT_EQ(0, ttyStartLog(window, path.c_str(), 4)) << "an unknown flag";
    receive("going");
    EXPECT_EQ("kept going", fileContents(path)) << "the first log goes on";
}

// ---- A write that fails ----

int failedWrites = 0;
decltype(WriteFile) *realWriteFile = nullptr;

// A full disk for files; the serial device writes as before.
BOOL WINAPI diskFullWriteFile(HANDLE file, LPCVOID data, DWORD length, LPDWORD done,
                              LPOVERLAPPED overlapped)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return realWriteFile(file, data, length, done, overlapped);
    ++failedWrites;
    if (done)
        *done = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(LoggedLine, WriteThatFailsStopsTheLogWithOneLineAndLosesNoData)
{
    ASSERT_EQ(1, ttyStartLog(window, path.c_str(), ZOTTA_LOG_SENT));
    zt::ImportPatch<decltype(WriteFile)> patch{GetModuleHandleA("ZOTTA.dll"), "kernel32.dll",
                                               "WriteFile", diskFullWriteFile};
    ASSERT_NE(nullptr, patch.real());
    realWriteFile = patch.real();
    failedWrites = 0;
    zt::clearScreen(window);

    receive("first\r\n");
    receive("second\r\n");
    EXPECT_EQ(1, ttyWriteCommBlock(window, "out", 3));
    EXPECT_EQ("out", peer.read(3)) << "the line still sends";
    EXPECT_EQ(1, failedWrites) << "the log stopped at its first failure";
    EXPECT_EQ(0, ttyStopLog(window));
    // The line comes before the block whose write failed; nothing is lost.
    const std::string screen = zt::screenText(window);
    const std::string line = "WriteFile(log) failed-112 is the error";
    EXPECT_EQ(0u, screen.find(line));
    EXPECT_EQ(std::string::npos, screen.find(line, 1)) << "one line only";
    EXPECT_LT(screen.find("first"), screen.find("second"));
    EXPECT_NE(std::string::npos, screen.find("second"));
    EXPECT_EQ("", fileContents(path));
}

} // namespace
