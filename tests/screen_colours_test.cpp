// The colours a TTY window draws its text in: the record's text colour on
// the system's window colour, and in high contrast the theme's own text
// colour, so that a dark theme's black window still shows the text.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGreen = RGB(0, 160, 0);

// Pixels of the cell at column, row of the painted window, counted as they
// match colour, differ from the background, or both.
struct Ink {
    int ofColour = 0;
    int notBackground = 0;
};

Ink inkIn(HWND window, int column, int row, COLORREF colour)
{
    TtyState s = zt::readState(window);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    Ink ink;
    HDC dc = GetDC(window);
    for (int y = 0; y < s.lineHeight; ++y) {
        for (int x = 0; x < s.charWidth; ++x) {
            COLORREF pixel = GetPixel(dc, column * s.charWidth - s.scrollX + x,
                                      row * s.lineHeight - s.scrollY + y);
            ink.ofColour += pixel == colour;
            ink.notBackground += pixel != background;
        }
    }
    ReleaseDC(window, dc);
    return ink;
}

TEST(ScreenColours, HighContrastDrawsInTheThemesTextColour)
{
    zt::ReportedHighContrast reported(false);
    EXPECT_TRUE(reported.patched()) << "ZOTTA.dll does not ask whether high contrast is on";
    zt::DarkSystemColours dark;

    const struct {
        bool highContrast;
        COLORREF recordColour;
        COLORREF drawnColour;
    } cases[] = {
        // The record's colour is black, the theme's window colour too.
        {true, kBlack, kWhite},
        // Otherwise the record's colour, whatever the theme.
        {false, kGreen, kGreen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highContrast ? "high contrast" : "no high contrast");
        reported.set(c.highContrast);
        HWND window = zt::createTtyWindow();
        ASSERT_NE(nullptr, window);
        if (zt::LockedRecord record{window}) {
            record->screen[0] = 'W';
            record->textColor = c.recordColour;
        }
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        Ink ink = inkIn(window, 0, 0, c.drawnColour);
        EXPECT_GT(ink.notBackground, 0) << "the glyph is drawn in the window's colour";
        EXPECT_GT(ink.ofColour, 0);
        EXPECT_EQ(0, inkIn(window, 1, 0, c.drawnColour).notBackground) << "a blank cell has ink";
        DestroyWindow(window);
    }
}

} // namespace
