// The rules of a window's repaint damage.
#include "screen_damage.h"

namespace {

const std::uint32_t kAllRows = (std::uint32_t{1} << kScreenRows) - 1;

} // namespace

void damageRow(ScreenDamage *damage, int row)
{
    if (row >= 0 && row < kScreenRows)
        damage->rows |= std::uint32_t{1} << row;
}

void damageScroll(ScreenDamage *damage)
{
    if (damage->scrolled >= kScreenRows)
        return;
    ++damage->scrolled;
    damage->rows = (damage->rows >> 1) | (std::uint32_t{1} << kLastRow);
    // Past a whole screen nothing on it is worth moving.
    if (damage->scrolled == kScreenRows)
        damage->rows = kAllRows;
}

int rowsToMove(const ScreenDamage &damage)
{
    // When every row is drawn anyway, moving pixels first is wasted.
    return damage.rows == kAllRows ? 0 : damage.scrolled;
}
