// The drawing of a row's cells, in the teletype's colours or in the ANSI
// mode's attributes.
#include "cell_paint.h"

#include "ansi_screen.h"
#include "cell_colours.h"
#include "emulation.h"

namespace {

// ExtTextOutA fills the run's rectangle and clips the text to it.
const UINT kRunTextOptions = ETO_OPAQUE | ETO_CLIPPED;

} // namespace

bool highContrastOn()
{
    HIGHCONTRASTA contrast = {};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

void drawCells(HDC dc, HWND window, const TtyState *state, const AnsiTerminal *ansi, int row,
               int firstColumn, int count, int x, int y)
{
    const int width = state->charWidth;
    const int height = state->lineHeight;
    // The row is one of the 20, so the product fits an int.
    // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result)
    const char *text = state->screen + row * kScreenColumns + firstColumn;
    SetBkMode(dc, OPAQUE);
    if (!ansi) {
        RECT cells = {x, y, x + count * width, y + height};
        ExtTextOutA(dc, x, y, kRunTextOptions, &cells, text, static_cast<UINT>(count), nullptr);
        return;
    }

    const COLORREF defaultText = GetTextColor(dc);
    const COLORREF defaultBackground = GetBkColor(dc);
    HGDIOBJ normalFont = GetCurrentObject(dc, OBJ_FONT);
    // Every glyph advances one cell, in the bold face too.
    INT advances[kScreenColumns];
    for (int &advance : advances)
        advance = width;
    const CellAttributes *attributes = ansi->attributes + row * kScreenColumns + firstColumn;
    int start = 0;
    while (start < count) {
        int end = start + 1;
        while (end < count && attributes[end] == attributes[start])
            ++end;
        const CellColours colours = cellColours(attributes[start], defaultText, defaultBackground);
        HFONT bold = colours.boldFace ? emulationBoldFont(window, state) : nullptr;
        if (bold)
            SelectObject(dc, bold);
        SetTextColor(dc, colours.text);
        SetBkColor(dc, colours.background);
        const int left = x + start * width;
        RECT cells = {left, y, x + end * width, y + height};
        ExtTextOutA(dc, left, y, kRunTextOptions, &cells, text + start,
                    static_cast<UINT>(end - start), advances);
        if (colours.underline) {
            // A line of the text's colour along the cells' foot, filled as
            // an opaque background of no text.
            RECT line = {left, y + height - 1, cells.right, y + height};
            SetBkColor(dc, colours.text);
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
        }
        if (bold)
            SelectObject(dc, normalFont);
        start = end;
    }
    SetTextColor(dc, defaultText);
    SetBkColor(dc, defaultBackground);
}
