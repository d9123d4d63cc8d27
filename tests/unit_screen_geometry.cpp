// Geometry of the grid without a window: the cells a paint covers, the
// scroll maxima and what each scroll code does to an offset.
#include <gtest/gtest.h>

#include "screen/screen_layout.h"

namespace {

TEST(PaintSpan, UpdateRectangleGivesRowsAndColumns)
{
    struct Case {
        const char *name;
        int left, top, right, bottom, scrollX, scrollY;
        CellSpan want;
    };
    // Cells of 6 x 11 pixels.
    const Case cases[] = {
        {"whole grid from the starting margin", 0, 0, 400, 300, -2, -2, {0, 19, 0, 39}},
        {"the two margin pixels belong to cell 0", 0, 0, 2, 2, -2, -2, {0, 0, 0, 0}},
        {"one cell at the margin", 2, 2, 8, 13, -2, -2, {0, 0, 0, 0}},
        {"its right neighbour", 8, 2, 14, 13, -2, -2, {0, 0, 1, 1}},
        {"a rectangle across cell edges", 7, 12, 9, 14, -2, -2, {0, 1, 0, 1}},
        {"scrolled view", 0, 0, 6, 11, 60, 110, {10, 10, 10, 10}},
        {"wholly right of the grid: column 39", 300, 20, 320, 40, 0, 0, {1, 3, 39, 39}},
        {"wholly below the grid: row 19", 10, 250, 20, 260, 0, 0, {19, 19, 1, 3}},
        {"empty rectangle draws no row", 10, 22, 20, 22, 0, 0, {2, 1, 1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CellSpan got = cellsToPaint(c.left, c.top, c.right, c.bottom, c.scrollX, c.scrollY, 6, 11);
        EXPECT_EQ(c.want.firstRow, got.firstRow);
        EXPECT_EQ(c.want.lastRow, got.lastRow);
        EXPECT_EQ(c.want.firstColumn, got.firstColumn);
        EXPECT_EQ(c.want.lastColumn, got.lastColumn);
    }
}

TEST(ScrollMaximum, GridLessClientNeverNegative)
{
    EXPECT_EQ(220, scrollMaximum(20 * 16, 100));
    EXPECT_EQ(0, scrollMaximum(320, 320));
    EXPECT_EQ(0, scrollMaximum(320, 1000));
}

TEST(ScrollCodes, ChangeIsLimitedToTheRange)
{
    struct Case {
        const char *name;
        int code, position, offset, maximum;
        bool acted;
        int change;
    };
    // Line 16, page 100, as a client 100 pixels high over 20 rows of 16.
    const Case cases[] = {
        {"SB_LINEUP from 0 stays", 0, 0, 0, 220, true, 0},
        {"SB_LINEUP", 0, 0, 50, 220, true, -16},
        {"SB_LINEDOWN", 1, 0, 50, 220, true, 16},
        {"SB_LINEDOWN from the margin", 1, 0, -2, 220, true, 16},
        {"SB_LINEDOWN at the bottom", 1, 0, 220, 220, true, 0},
        {"SB_PAGEUP stops at 0", 2, 0, 50, 220, true, -50},
        {"SB_PAGEDOWN from 150 stops at 220", 3, 0, 150, 220, true, 70},
        {"SB_THUMBPOSITION", 4, 77, 10, 220, true, 67},
        {"SB_THUMBPOSITION above the maximum", 4, 500, 10, 220, true, 210},
        {"SB_TOP", 6, 0, 120, 220, true, -120},
        {"SB_BOTTOM", 7, 0, 0, 220, true, 220},
        {"SB_BOTTOM from the margin", 7, 0, -2, 220, true, 222},
        {"maximum 0 ends the margin at 0", 1, 0, -2, 0, true, 2},
        {"SB_TOP from the margin", 6, 0, -2, 0, true, 2},
        {"SB_THUMBTRACK ignored", 5, 100, 10, 220, false, 0},
        {"SB_ENDSCROLL ignored", 8, 0, 10, 220, false, 0},
        {"unknown code ignored", 9, 0, 10, 220, false, 0},
        {"large code ignored", 0xFFFF, 0, 10, 220, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int change = 12345;
        EXPECT_EQ(c.acted, scrollChange(c.code, c.position, c.offset, c.maximum, 16, 100, &change));
        if (c.acted)
            EXPECT_EQ(c.change, change);
        else
            EXPECT_EQ(12345, change);
    }
}

} // namespace
