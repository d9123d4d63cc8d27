// A real shell at the far end of a serial line (tests/shell_ansi_serial.sh
// puts bash there, TERM=vt100, 40 x 20, and keeps what it sends): an ANSI
// window shows its colour prompt, printf colours, clear, tput cup and a
// coloured ls as text in their colours, no byte of a sequence in a cell;
// the stream it sent, replayed, gives the same screen in the ANSI mode and
// the teletype's own result in the teletype mode.
//
// Environment, set by the script: ZOTTA_SHELL_PORT (the line's COM
// number), ZOTTA_SHELL_SCREEN (where the live screen is kept for the
// replay), ZOTTA_SHELL_STREAM (the captured stream, for the replay).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "screen/screen_buffer.h"
#include "test_support.h"

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Drains the window until test holds or ms pass.
bool drainUntil(HWND window, const std::function<bool()> &test, DWORD ms = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        zt::postWakeup();
        SendMessageA(window, WM_COMMNOTIFY, 0, 0);
        if (test())
            return true;
        if (GetTickCount() - start >= ms)
            return false;
        zt::pumpUntil([] { return false; }, 50);
    }
}

int rowWith(HWND window, const std::string &text)
{
    for (int row = 0; row < kScreenRows; ++row) {
        if (zt::screenRow(window, row).find(text) != std::string::npos)
            return row;
    }
    return -1;
}

bool screenHas(HWND window, const std::string &text)
{
    return rowWith(window, text) >= 0;
}

// Pixels of colour in cells first..last of row.
int pixelsOf(HWND window, int row, int first, int last, COLORREF colour)
{
    UpdateWindow(window);
    TtyState s = zt::readState(window);
    int count = 0;
    HDC dc = GetDC(window);
    for (int y = 0; y < s.lineHeight; ++y) {
        for (int x = first * s.charWidth; x < (last + 1) * s.charWidth; ++x)
            count += GetPixel(dc, x - s.scrollX, row * s.lineHeight - s.scrollY + y) == colour;
    }
    ReleaseDC(window, dc);
    return count;
}

// No cell holds ESC or the tail of a sequence left as text.
void expectNoSequenceShown(HWND window)
{
    const std::string screen = zt::screenText(window);
    EXPECT_EQ(std::string::npos, screen.find('\x1b'));
    for (const char *junk : {"[0m", "[01;", "[1;3", "[H", "[J", "[?"})
        EXPECT_EQ(std::string::npos, screen.find(junk)) << junk << " on the screen:\n" << screen;
}

struct ShellLine : ::testing::Test {
    HWND window = nullptr;
    int port = std::atoi(environment("ZOTTA_SHELL_PORT").c_str());

    void open(int mode)
    {
        ASSERT_GT(port, 0) << "run by tests/shell_ansi_serial.sh";
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(1, ttySetEmulation(window, mode));
        ASSERT_EQ(1, zt::openPort(window, port));
    }
    void TearDown() override
    {
        if (window) {
            ttyCloseConnection(window);
            DestroyWindow(window);
        }
    }
    void type(const std::string &line)
    {
        for (char c : line)
            SendMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1);
        SendMessageA(window, WM_CHAR, '\r', 1);
    }
    // Types a command and waits for the mark it ends with ("DO""NE7" is
    // typed, "DONE7" printed).
    void run(const std::string &command, int mark)
    {
        const std::string done = "DONE" + std::to_string(mark);
        type(command + "; echo DO\"\"NE" + std::to_string(mark));
        ASSERT_TRUE(drainUntil(window, [&] { return rowWith(window, done) >= 0 &&
                                                   zt::screenText(window).find(done + " ") !=
                                                       std::string::npos; }))
            << command << "\n" << zt::screenText(window);
        drainUntil(window, [] { return false; }, 300);
    }
};

TEST_F(ShellLine, ColoursClearCursorAndListingShowAsText)
{
    open(ZOTTA_EMULATION_ANSI);
    // The prompt the shell gave before the line was opened went with the
    // open's purge: an empty line brings another.
    type("");
    ASSERT_TRUE(drainUntil(window, [&] { return screenHas(window, "bash-"); }))
        << zt::screenText(window);
    run("stty cols 40 rows 20; export TERM=vt100; clear", 1);

    // A login-like prompt in colour.
    type("PS1='\\[\\e[1;32m\\]zotta@peers\\[\\e[0m\\]:\\[\\e[1;34m\\]~\\[\\e[0m\\]$ '");
    ASSERT_TRUE(drainUntil(window, [&] { return screenHas(window, "zotta@peers:~$ "); }))
        << zt::screenText(window);
    int row = rowWith(window, "zotta@peers:~$");
    ASSERT_GE(row, 0);
    // Bold green and bold blue: the bright forms.
    EXPECT_GT(pixelsOf(window, row, 0, 10, RGB(0, 0xFF, 0)), 0);
    EXPECT_GT(pixelsOf(window, row, 12, 12, RGB(0x5C, 0x5C, 0xFF)), 0);

    run("printf '\\033[31mRED\\033[0m \\033[44mBLUE\\033[0m\\n'", 2);
    row = rowWith(window, "RED BLUE");
    ASSERT_GE(row, 0) << zt::screenText(window);
    const int column = static_cast<int>(zt::screenRow(window, row).find("RED BLUE"));
    EXPECT_GT(pixelsOf(window, row, column, column + 2, RGB(0xCD, 0, 0)), 0);
    EXPECT_GT(pixelsOf(window, row, column + 4, column + 7, RGB(0, 0, 0xEE)), 0);

    run("clear; ls --color=always /", 3);
    EXPECT_GE(rowWith(window, "bin"), 0) << zt::screenText(window);
    EXPECT_GE(rowWith(window, "etc"), 0) << zt::screenText(window);
    expectNoSequenceShown(window);

    // clear and tput cup: the text where the cursor was put.
    type("clear; tput cup 7 12; echo AT; tput cup 15 0");
    ASSERT_TRUE(drainUntil(window, [&] {
        return zt::screenRow(window, 7).compare(12, 2, "AT") == 0 && screenHas(window, "$ ");
    })) << zt::screenText(window);
    EXPECT_EQ(std::string::npos, zt::screenText(window).find("clear;"));
    expectNoSequenceShown(window);

    // What the replay is to show again.
    std::ofstream(environment("ZOTTA_SHELL_SCREEN"), std::ios::binary) << zt::screenText(window);
}

// The captured stream, sent again from the line's far end once the shell
// is gone.
struct Replay : ShellLine {
    std::string stream;
    void SetUp() override
    {
        std::ifstream file(environment("ZOTTA_SHELL_STREAM"), std::ios::binary);
        stream.assign(std::istreambuf_iterator<char>(file), {});
        ASSERT_FALSE(stream.empty()) << "no captured stream";
    }
    void replay()
    {
        zt::SerialPeer peer{zt::farEndOf(port)};
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(peer.write(stream));
        ASSERT_TRUE(drainUntil(window, [&] {
            return ttyComStatInQue(window) == 0 &&
                   !drainUntil(window, [&] { return ttyComStatInQue(window) > 0; }, 500);
        }));
    }
};

TEST_F(Replay, AnsiGivesTheLiveScreenAgain)
{
    open(ZOTTA_EMULATION_ANSI);
    replay();
    std::ifstream file(environment("ZOTTA_SHELL_SCREEN"), std::ios::binary);
    const std::string live(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(live, zt::screenText(window));
}

void ignoreCells(void *, int, int, int) {}
void ignoreScroll(void *) {}
void ignoreCaret(void *, int, int) {}

TEST_F(Replay, TheTeletypeGivesItsOwnRulesResult)
{
    open(ZOTTA_EMULATION_TELETYPE);
    replay();
    // The teletype's rules over the same bytes, with the window's options.
    std::string cells(kScreenColumns * kScreenRows, ' ');
    int column = 0, row = 0;
    const TeletypeSink sink{nullptr, ignoreCells, ignoreScroll, ignoreCaret, nullptr, nullptr};
    teletypeWrite({&cells[0], &column, &row, true, true},
                  reinterpret_cast<const unsigned char *>(stream.data()),
                  static_cast<int>(stream.size()), sink);
    EXPECT_EQ(cells, zt::screenText(window));
    // And it shows the sequences as the seed always did.
    EXPECT_NE(std::string::npos, zt::screenText(window).find('\x1b'));
}

} // namespace
