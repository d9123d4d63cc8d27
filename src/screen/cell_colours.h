// The colours an ANSI cell is drawn in, free of the window system. Colours
// here are in the window system's COLORREF order, 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "ansi_screen.h"

struct CellColours {
    std::uint32_t text;
    std::uint32_t background;
    // Bold on a colour without a bright form: drawn with a bold face.
    bool boldFace;
    bool underline;
    bool operator==(const CellColours &other) const
    {
        return text == other.text && background == other.background &&
               boldFace == other.boldFace && underline == other.underline;
    }
};

// One of the 256 indexed colours: xterm's 16, its 6 x 6 x 6 cube and its 24
// greys.
std::uint32_t indexedColour(int index);

// How a cell with attributes is drawn, the default colours being the
// window's text and background.
CellColours cellColours(const CellAttributes &attributes, std::uint32_t defaultText,
                        std::uint32_t defaultBackground);
