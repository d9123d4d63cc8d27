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
    if (count <= 0 || count > kScreenColumns)
        return;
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
    // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result)
    const CellAttributes *attributes = ansi->attributes + row * kScreenColumns + firstColumn;
    CellColours colours[kScreenColumns];
    for (int i = 0; i < count; ++i)
        colours[i] = cellColours(attributes[i], defaultText, defaultBackground);

    // Each call costs far more than its glyphs (under Wine most of all), so
    // the row is drawn in as few as its colours allow: the backgrounds as
    // runs of fills, then the text of each colour in one call that steps
    // over the cells of other colours, blanks left out; then underlines.
    // A row of one background (most rows) is filled by its first text
    // call; others by a fill per run of background first.
    bool oneBackground = true;
    for (int i = 1; i < count && oneBackground; ++i)
        oneBackground = colours[i].background == colours[0].background;
    const RECT clip = {x, y, x + count * width, y + height};
    UINT fillOption = 0;
    if (oneBackground) {
        SetBkColor(dc, colours[0].background);
        fillOption = ETO_OPAQUE;
    } else {
        for (int start = 0; start < count;) {
            int end = start + 1;
            while (end < count && colours[end].background == colours[start].background)
                ++end;
            RECT fill = {x + start * width, y, x + end * width, y + height};
            SetBkColor(dc, colours[start].background);
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
            start = end;
        }
    }

    // The glyphs go over the filled cells: no cell of theirs is filled
    // again.
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ normalFont = nullptr;
    bool drawn[kScreenColumns] = {};
    for (int i = 0; i < count; ++i) {
        if (text[i] == ' ')
            drawn[i] = true;
    }
    for (int first = 0; first < count; ++first) {
        if (drawn[first])
            continue;
        // The cells of first's text colour and face, each glyph advancing
        // to the next of them.
        char glyphs[kScreenColumns];
        INT advances[kScreenColumns];
        int glyphCount = 0;
        int previous = first;
        for (int i = first; i < count; ++i) {
            if (drawn[i] || colours[i].text != colours[first].text ||
                colours[i].boldFace != colours[first].boldFace)
                continue;
            if (glyphCount > 0)
                advances[glyphCount - 1] = (i - previous) * width;
            glyphs[glyphCount++] = text[i];
            drawn[i] = true;
            previous = i;
        }
        advances[glyphCount - 1] = width;
        HFONT bold = colours[first].boldFace ? emulationBoldFont(window, state) : nullptr;
        if (bold)
            normalFont = SelectObject(dc, bold);
        SetTextColor(dc, colours[first].text);
        ExtTextOutA(dc, x + first * width, y, ETO_CLIPPED | fillOption, &clip, glyphs,
                    static_cast<UINT>(glyphCount), advances);
        fillOption = 0;
        if (bold)
            SelectObject(dc, normalFont);
    }
    // A row of one background and no text is filled still.
    if (fillOption)
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr);
    SetBkMode(dc, OPAQUE);

    for (int start = 0; start < count;) {
        int end = start + 1;
        if (!colours[start].underline) {
            start = end;
            continue;
        }
        while (end < count && colours[end].underline && colours[end].text == colours[start].text)
            ++end;
        // A line of the text's colour along the cells' foot, filled as an
        // opaque background of no text.
        RECT line = {x + start * width, y + height - 1, x + end * width, y + height};
        SetBkColor(dc, colours[start].text);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
        start = end;
    }
    SetTextColor(dc, defaultText);
    SetBkColor(dc, defaultBackground);
}
