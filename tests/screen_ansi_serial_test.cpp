// The ANSI emulation through the DLL's exports: the mode per window, bytes
// from a serial line taken by its rules (cells, cursor, replies sent back
// on the line, colours on the screen), and the teletype unchanged.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

std::string padded(const std::string &text)
{
    return text + std::string(40 - text.size(), ' ');
}

// Pixels of the cell at column, row of the painted window that are colour.
int pixelsOf(HWND window, int column, int row, COLORREF colour)
{
    UpdateWindow(window);
    TtyState s = zt::readState(window);
    int count = 0;
    HDC dc = GetDC(window);
    for (int y = 0; y < s.lineHeight; ++y) {
        for (int x = 0; x < s.charWidth; ++x)
            count += GetPixel(dc, column * s.charWidth - s.scrollX + x,
                              row * s.lineHeight - s.scrollY + y) == colour;
    }
    ReleaseDC(window, dc);
    return count;
}

TEST(EmulationMode, SetAndGetPerWindow)
{
    HWND window = zt::createTtyWindow();
    HWND other = zt::createTtyWindow();
    EXPECT_EQ(ZOTTA_EMULATION_TELETYPE, ttyGetEmulation(window));
    EXPECT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_ANSI));
    EXPECT_EQ(ZOTTA_EMULATION_ANSI, ttyGetEmulation(window));
    EXPECT_EQ(ZOTTA_EMULATION_TELETYPE, ttyGetEmulation(other));
    // An unknown mode fails and changes nothing.
    for (int mode : {2, -1, 0x10001})
        EXPECT_EQ(0, ttySetEmulation(window, mode)) << mode;
    EXPECT_EQ(ZOTTA_EMULATION_ANSI, ttyGetEmulation(window));
    EXPECT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    EXPECT_EQ(ZOTTA_EMULATION_TELETYPE, ttyGetEmulation(window));
    // A window without state.
    EXPECT_EQ(0, ttySetEmulation(nullptr, ZOTTA_EMULATION_ANSI));
    EXPECT_EQ(0, ttyGetEmulation(nullptr));
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(0, ttySetEmulation(plain, ZOTTA_EMULATION_ANSI));
    EXPECT_EQ(0, ttyGetEmulation(plain));
    DestroyWindow(plain);
    DestroyWindow(other);
    DestroyWindow(window);
}

struct AnsiLine : ::testing::Test {
    HWND window = nullptr;
    zt::SerialPeer peer{zt::farEndOf(1)};

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        ASSERT_EQ(1, zt::openPort(window, 1));
        ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_ANSI));
    }
    void TearDown() override
    {
        ttyCloseConnection(window);
        DestroyWindow(window);
    }
    void receive(const std::string &bytes) { zt::receive(window, peer, bytes); }
};

// The stream of a colour prompt, a clear and a cursor address, as shells
// and tput send them.
const std::string kStream = "\x1b[?2004h\x1b[1;32mzotta@peers\x1b[0m:\x1b[1;34m~\x1b[0m$ \r\n"
                            "\x1b[1;31mRED\x1b[0m\r\n\x1b[H\x1b[2J\x1b[5;10Hat\x1b[1;1Htop";

TEST_F(AnsiLine, SequencesAreTakenNotShown)
{
    receive(kStream);
    EXPECT_EQ(padded("top"), zt::screenRow(window, 0));
    EXPECT_EQ(padded("         at"), zt::screenRow(window, 4));
    TtyState s = zt::readState(window);
    EXPECT_EQ(3, s.column);
    EXPECT_EQ(0, s.row);
    // CR only returns and LF only feeds, though New Line is on.
    ASSERT_NE(0, s.newLine);
    receive("\x1b[H\x1b[Jab\rc\nd");
    EXPECT_EQ(padded("cb"), zt::screenRow(window, 0));
    EXPECT_EQ(padded(" d"), zt::screenRow(window, 1));
}

TEST_F(AnsiLine, Utf8IsStoredInTheFontsCodePage)
{
    // The default font is an OEM one: box drawing and accented letters are
    // the OEM code page's bytes; what it lacks is one '?'.
    const wchar_t wide[] = L"\x250c\x2500\x00e9";
    char expected[4] = {};
    ASSERT_EQ(3, WideCharToMultiByte(GetOEMCP(), 0, wide, 3, expected, 3, nullptr, nullptr));
    receive("\xe2\x94\x8c\xe2\x94\x80\xc3\xa9\xf0\x9f\x98\x80|");
    EXPECT_EQ(padded(std::string(expected, 3) + "?|"), zt::screenRow(window, 0));
}

TEST_F(AnsiLine, TheTeletypeShowsTheSameStreamAsItAlwaysDid)
{
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    receive("\x1b[1;31mRED\x1b[0m");
    EXPECT_EQ(padded("\x1b[1;31mRED\x1b[0m"), zt::screenRow(window, 0));
}

TEST_F(AnsiLine, SwitchingKeepsTheCharacters)
{
    receive("\x1b[31mkept");
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    EXPECT_EQ(padded("kept"), zt::screenRow(window, 0));
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_ANSI));
    EXPECT_EQ(padded("kept"), zt::screenRow(window, 0));
}

TEST_F(AnsiLine, RepliesGoBackOnTheLine)
{
    const struct {
        const char *asked;
        const char *answer;
    } cases[] = {
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"\x1b[c", "\x1b[?1;2c"},
    };
    for (const auto &c : cases) {
        receive(c.asked);
        EXPECT_EQ(c.answer, peer.read(std::string(c.answer).size())) << c.asked + 1;
    }
    // Nothing for what the mode does not know.
    receive("\x1b[>c\x1b[99n");
    EXPECT_EQ("", peer.readFor(300));
}

TEST_F(AnsiLine, CellsAreDrawnInTheirColours)
{
    // SGR 31 (xterm's red), bold 31 (bright red), 44 (blue background),
    // 38;5;21 and 38;2: the 256-colour and RGB forms.
    // Then an inverse blank (the text colour, black, as its background), an
    // underlined blank (a line of green along its foot, nothing else) and a
    // bold and a plain W.
    receive("\x1b[31mR\x1b[1mB\x1b[0;44m \x1b[0;38;5;21mI\x1b[38;2;10;200;30mG\x1b[0;7m "
            "\x1b[0;4;32m \x1b[0;1mW\x1b[0mW");
    EXPECT_GT(pixelsOf(window, 0, 0, RGB(0xCD, 0, 0)), 0);
    EXPECT_GT(pixelsOf(window, 1, 0, RGB(0xFF, 0, 0)), 0);
    TtyState s = zt::readState(window);
    EXPECT_EQ(s.charWidth * s.lineHeight, pixelsOf(window, 2, 0, RGB(0, 0, 0xEE)));
    EXPECT_GT(pixelsOf(window, 3, 0, RGB(0, 0, 0xFF)), 0);
    EXPECT_GT(pixelsOf(window, 4, 0, RGB(10, 200, 30)), 0);
    EXPECT_EQ(s.charWidth * s.lineHeight, pixelsOf(window, 5, 0, RGB(0, 0, 0)));
    EXPECT_EQ(s.charWidth, pixelsOf(window, 6, 0, RGB(0, 0xCD, 0)));
    // Bold in the default colour: the bold face, no fewer strokes than the
    // plain one, on the same cell.
    EXPECT_GE(pixelsOf(window, 7, 0, RGB(0, 0, 0)), pixelsOf(window, 8, 0, RGB(0, 0, 0)));
    EXPECT_GT(pixelsOf(window, 8, 0, RGB(0, 0, 0)), 0);
    // The teletype draws the same cells in the window's colours.
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    EXPECT_EQ(0, pixelsOf(window, 0, 0, RGB(0xCD, 0, 0)));
    EXPECT_EQ(0, pixelsOf(window, 2, 0, RGB(0, 0, 0xEE)));
}

// The library's HideCaret and ShowCaret calls, in order ("H", "S"): Wine's
// GetGUIThreadInfo does not tell a hidden caret from a shown one.
std::string caretCalls;
decltype(HideCaret) *realHide = nullptr;
decltype(ShowCaret) *realShow = nullptr;
BOOL WINAPI countedHide(HWND window)
{
    caretCalls += 'H';
    return realHide(window);
}
BOOL WINAPI countedShow(HWND window)
{
    caretCalls += 'S';
    return realShow(window);
}

TEST_F(AnsiLine, DectcemHidesAndShowsTheCaret)
{
    HMODULE dll = GetModuleHandleA("ZOTTA.dll");
    zt::ImportPatch<decltype(HideCaret)> hide(dll, "user32.dll", "HideCaret", countedHide);
    zt::ImportPatch<decltype(ShowCaret)> show(dll, "user32.dll", "ShowCaret", countedShow);
    realHide = hide.real();
    realShow = show.real();
    ASSERT_NE(nullptr, realHide);
    ASSERT_NE(nullptr, realShow);
    SetFocus(window);
    ASSERT_EQ(1, zt::readState(window).caretVisible);
    caretCalls.clear();
    // Hidden once however often it is asked (HideCaret counts), so that one
    // show brings it back.
    receive("\x1b[?25l");
    receive("\x1b[?25l");
    EXPECT_EQ("H", caretCalls);
    receive("\x1b[?25h");
    EXPECT_EQ("HS", caretCalls);
    // The caret made again with the focus is hidden again; the teletype
    // shows it whatever the mode was.
    receive("\x1b[?25l");
    caretCalls.clear();
    SetFocus(nullptr);
    SetFocus(window);
    EXPECT_EQ("HSH", caretCalls); // the focus's own hide and show, then the mode's
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    EXPECT_EQ("HSHS", caretCalls);
    // The teletype shows the sequence as text: the repaint that draws it
    // hides the caret only while it draws, and nothing hides it for a mode.
    caretCalls.clear();
    receive("\x1b[?25l");
    for (std::size_t i = 0; i < caretCalls.size(); i += 2)
        EXPECT_EQ("HS", caretCalls.substr(i, 2)) << caretCalls;
}

// The library's beeps, and the clock it reads, set by the test.
int beeps = 0;
DWORD fakeNow = 0;
BOOL WINAPI countedBeep(UINT)
{
    ++beeps;
    return TRUE;
}
DWORD WINAPI fakeTicks()
{
    return fakeNow;
}

TEST_F(AnsiLine, BelBeepsAtMostOnceInAQuarterSecond)
{
    HMODULE dll = GetModuleHandleA("ZOTTA.dll");
    zt::ImportPatch<decltype(MessageBeep)> beep(dll, "user32.dll", "MessageBeep", countedBeep);
    zt::ImportPatch<decltype(GetTickCount)> clock(dll, "kernel32.dll", "GetTickCount", fakeTicks);
    ASSERT_NE(nullptr, beep.real());
    ASSERT_NE(nullptr, clock.real());
    const struct {
        DWORD now;
        const char *received;
        int beeps;
    } steps[] = {
        {1000, "\a\a\a", 1},    // a burst is one beep
        {1000, "\a", 1},          // and nothing more at once
        {1249, "a\a", 1},         // nor within 250 ms
        {1250, "\a", 2},          // then again
        {0xFFFFFF00u, "\a", 3},   // the counter's wrap: an unsigned difference
        {0x00000010u, "\a", 4},   // 272 ms later
        {0x00001000u, "\x1b]0;t\a", 4}, // the BEL that ends an OSC is no bell
    };
    for (const auto &step : steps) {
        fakeNow = step.now;
        receive(step.received);
        EXPECT_EQ(step.beeps, beeps) << "at " << step.now;
    }
}

TEST_F(AnsiLine, KeysAreTypedAsXtermSendsThem)
{
    const struct {
        WPARAM key;
        const char *sent;
    } keys[] = {
        {VK_UP, "\x1b[A"},     {VK_DOWN, "\x1b[B"},  {VK_RIGHT, "\x1b[C"},  {VK_LEFT, "\x1b[D"},
        {VK_HOME, "\x1b[H"},   {VK_END, "\x1b[F"},   {VK_INSERT, "\x1b[2~"}, {VK_DELETE, "\x1b[3~"},
        {VK_PRIOR, "\x1b[5~"}, {VK_NEXT, "\x1b[6~"}, {VK_F1, "\x1bOP"},     {VK_F4, "\x1bOS"},
        {VK_F5, "\x1b[15~"},   {VK_F10, "\x1b[21~"}, {VK_F11, "\x1b[23~"},  {VK_F12, "\x1b[24~"},
    };
    for (const auto &k : keys) {
        SendMessageA(window, WM_KEYDOWN, k.key, 1);
        EXPECT_EQ(k.sent, peer.read(std::string(k.sent).size())) << k.key;
    }
    // The cursor-key application mode changes the cursor keys only.
    receive("\x1b[?1h");
    SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
    SendMessageA(window, WM_KEYDOWN, VK_HOME, 1);
    SendMessageA(window, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ("\x1bOA\x1bOH\x1b[3~", peer.read(10));
    // Backspace goes out as DEL; a control character as itself.
    SendMessageA(window, WM_CHAR, 8, 1);
    SendMessageA(window, WM_CHAR, 3, 1);
    EXPECT_EQ("\x7f\x03", peer.read(2));
    // Letters make no sequence of their own.
    SendMessageA(window, WM_KEYDOWN, 'A', 1);
    EXPECT_EQ("", peer.readFor(200));
}

TEST_F(AnsiLine, TheTeletypeSendsNoKeySequences)
{
    ASSERT_EQ(1, ttySetEmulation(window, ZOTTA_EMULATION_TELETYPE));
    SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
    SendMessageA(window, WM_KEYDOWN, VK_F1, 1);
    SendMessageA(window, WM_CHAR, 8, 1);
    EXPECT_EQ("\x08", peer.read(1));
    EXPECT_EQ("", peer.readFor(200));
}

} // namespace
