// Pasting into a window over a virtual line, read back at the far end:
// line ends, the three ways to paste, the echo, pieces of a second of line
// time, a megabyte that leaves the window answering, a window that is not
// connected; and typed keys that still go to the line beside a selection.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using zt::HeldKeys;

void setClipboard(const std::string &text)
{
    ASSERT_TRUE(zt::setClipboardText(text));
}

// The lengths of the writes ZOTTA.dll hands to the serial device.
std::vector<DWORD> deviceWrites;
decltype(WriteFile) *realWriteFile = nullptr;
BOOL WINAPI recordingWriteFile(HANDLE file, LPCVOID data, DWORD length, LPDWORD done,
                               LPOVERLAPPED overlapped)
{
    if (GetFileType(file) == FILE_TYPE_CHAR)
        deviceWrites.push_back(length);
    return realWriteFile(file, data, length, done, overlapped);
}

int beeps = 0;
decltype(MessageBeep) *realMessageBeep = nullptr;
BOOL WINAPI countingMessageBeep(UINT type)
{
    ++beeps;
    return realMessageBeep(type);
}

struct PasteLine : ::testing::Test {
    zt::SerialPeer peer{zt::farEndOf(1)};
    HWND window = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
    }
    void connect()
    {
        ASSERT_EQ(1, zt::openPort(window, 1));
        zt::pumpFor(50);
    }
    // Pumps until the paste has gone out, a piece per turn, while the far
    // end reads on a thread of its own as a device would.
    std::string received(size_t n, DWORD timeoutMs = 5000)
    {
        std::string got;
        std::atomic<bool> finished{false};
        std::thread reader([&] {
            got = peer.read(n, timeoutMs);
            finished = true;
        });
        zt::pumpUntil([&] { return finished.load(); }, INFINITE);
        reader.join();
        return got;
    }
};

TEST_F(PasteLine, PasteSendsTheTextAsTypedWithCarriageReturns)
{
    connect();
    zt::setLocalEcho(window, true);
    setClipboard("one\r\ntwo\nthree\r");
    const std::string sent = "one\rtwo\rthree\r";
    struct Way {
        const char *what;
        std::vector<int> keys;
        UINT message;
        WPARAM wParam;
    };
    const Way ways[] = {
        {"Shift+Insert", {VK_SHIFT}, WM_KEYDOWN, VK_INSERT},
        {"Ctrl+Shift+V", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'V'},
        {"the Paste command", {}, WM_COMMAND, CMD_PASTE},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        zt::clearScreen(window);
        {
            HeldKeys keys(way.keys);
            // The pump translates the key, which queues Ctrl+V after it.
            PostMessageA(window, way.message, way.wParam, 0);
            zt::pumpFor(20);
        }
        EXPECT_EQ(sent, received(sent.size()));
        EXPECT_EQ("", peer.readFor(100)) << "the key's own character is not typed";
        // Echoed as typed characters are: each CR a new line.
        EXPECT_EQ("one", zt::screenRow(window, 0).substr(0, 3));
        EXPECT_EQ("two", zt::screenRow(window, 1).substr(0, 3));
        EXPECT_EQ("three", zt::screenRow(window, 2).substr(0, 5));
    }
}

TEST_F(PasteLine, LongPasteGoesInPiecesOfASecondOfLineTime)
{
    ASSERT_EQ(1, ttySetBaudRate(window, 300));
    connect();
    zt::ImportPatch<decltype(WriteFile)> patch{GetModuleHandleA("ZOTTA.dll"), "kernel32.dll",
                                               "WriteFile", recordingWriteFile};
    ASSERT_NE(nullptr, patch.real());
    realWriteFile = patch.real();
    deviceWrites.clear();
    const std::string text(100, 'p');
    setClipboard(text);
    SendMessageA(window, WM_COMMAND, CMD_PASTE, 0);
    // 300 baud: 30 characters a second; the rest waits for the loop.
    EXPECT_EQ(std::vector<DWORD>{30}, deviceWrites);
    EXPECT_EQ(text, received(text.size(), 20000));
    EXPECT_EQ((std::vector<DWORD>{30, 30, 30, 10}), deviceWrites);
}

TEST_F(PasteLine, MegabytePasteLeavesTheWindowAnswering)
{
    ASSERT_EQ(1, ttySetBaudRate(window, 115200));
    connect();
    std::string text(1 << 20, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    setClipboard(text);

    std::atomic<bool> done{false};
    std::atomic<int> answered{0}, unanswered{0};
    std::thread prober([&] {
        while (!done) {
            DWORD_PTR result = 0;
            // Generous: a window that answers at all answers at once.
            if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
                ++answered;
            else
                ++unanswered;
            Sleep(20);
        }
    });
    SendMessageA(window, WM_COMMAND, CMD_PASTE, 0);
    std::string got = received(text.size(), 120000);
    done = true;
    prober.join();
    EXPECT_EQ(text.size(), got.size());
    EXPECT_TRUE(got == text) << "the far end got other bytes";
    EXPECT_EQ(0, unanswered.load());
    EXPECT_GT(answered.load(), 0);
}

TEST_F(PasteLine, WindowNotConnectedBeepsAndSendsNothing)
{
    zt::ImportPatch<decltype(MessageBeep)> patch{GetModuleHandleA("ZOTTA.dll"), "user32.dll",
                                                 "MessageBeep", countingMessageBeep};
    ASSERT_NE(nullptr, patch.real());
    realMessageBeep = patch.real();
    beeps = 0;
    setClipboard("nothing");
    SendMessageA(window, WM_COMMAND, CMD_PASTE, 0);
    zt::pumpFor(50);
    EXPECT_EQ(1, beeps);
    EXPECT_EQ("", peer.readFor(200));
}

TEST_F(PasteLine, TypedKeysStillGoToTheLineBesideASelection)
{
    connect();
    ttyWriteCommBlock(window, "x", 0);
    TtyState s = zt::readState(window);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(s.charWidth, s.lineHeight));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5 * s.charWidth, s.lineHeight));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5 * s.charWidth, s.lineHeight));
    SendMessageA(window, WM_CHAR, 'k', 0);
    SendMessageA(window, WM_CHAR, 3, 0);
    EXPECT_EQ("k\x03", peer.read(2)) << "Ctrl+C typed alone is still a character";
}

} // namespace
