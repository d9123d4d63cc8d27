// The colours of the ANSI mode's cells.
#include "cell_colours.h"

namespace {

constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | green << 8 | blue << 16;
}

// xterm's default palette for the 16 colours of SGR 30..37 and 90..97.
constexpr std::uint32_t kSixteen[16] = {
    rgb(0x00, 0x00, 0x00), rgb(0xCD, 0x00, 0x00), rgb(0x00, 0xCD, 0x00), rgb(0xCD, 0xCD, 0x00),
    rgb(0x00, 0x00, 0xEE), rgb(0xCD, 0x00, 0xCD), rgb(0x00, 0xCD, 0xCD), rgb(0xE5, 0xE5, 0xE5),
    rgb(0x7F, 0x7F, 0x7F), rgb(0xFF, 0x00, 0x00), rgb(0x00, 0xFF, 0x00), rgb(0xFF, 0xFF, 0x00),
    rgb(0x5C, 0x5C, 0xFF), rgb(0xFF, 0x00, 0xFF), rgb(0x00, 0xFF, 0xFF), rgb(0xFF, 0xFF, 0xFF)};

std::uint32_t cubeLevel(int step)
{
    return step == 0 ? 0 : static_cast<std::uint32_t>(55 + step * 40);
}

std::uint32_t colourOf(std::uint32_t colour, std::uint32_t fallback, bool bright)
{
    switch (colour & ansi_colour::kKindMask) {
    case ansi_colour::kIndexed: {
        int index = static_cast<int>(colour & 0xFF);
        if (bright && index < 8)
            index += 8;
        return indexedColour(index);
    }
    case ansi_colour::kRgb:
        return rgb(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF);
    default:
        return fallback;
    }
}

// Halfway from one colour to the other, channel by channel.
std::uint32_t blend(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8)
        mixed |= (((a >> shift & 0xFF) + (b >> shift & 0xFF)) / 2) << shift;
    return mixed;
}

} // namespace

std::uint32_t indexedColour(int index)
{
    if (index < 16)
        return kSixteen[index < 0 ? 0 : index];
    if (index < 232) {
        const int cube = index - 16;
        return rgb(cubeLevel(cube / 36), cubeLevel(cube / 6 % 6), cubeLevel(cube % 6));
    }
    const std::uint32_t grey = static_cast<std::uint32_t>(8 + (index > 255 ? 23 : index - 232) * 10);
    return rgb(grey, grey, grey);
}

CellColours cellColours(const CellAttributes &attributes, std::uint32_t defaultText,
                        std::uint32_t defaultBackground)
{
    const bool bold = (attributes.flags & ansi_flag::kBold) != 0;
    // Bold is the bright form of the eight colours (as xterm draws them by
    // default); any other colour keeps its value and gets the bold face.
    const bool brightens = (attributes.foreground & ansi_colour::kKindMask) == ansi_colour::kIndexed &&
                           (attributes.foreground & 0xFF) < 8;
    CellColours colours{colourOf(attributes.foreground, defaultText, bold),
                        colourOf(attributes.background, defaultBackground, false),
                        bold && !brightens, (attributes.flags & ansi_flag::kUnderline) != 0};
    if (attributes.flags & ansi_flag::kFaint)
        colours.text = blend(colours.text, colours.background);
    if (attributes.flags & ansi_flag::kInverse) {
        const std::uint32_t text = colours.text;
        colours.text = colours.background;
        colours.background = text;
    }
    return colours;
}
