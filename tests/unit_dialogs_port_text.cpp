// The port number typed into the Internet Settings dialog, as the record
// stores it.
#include <gtest/gtest.h>

#include "dialogs/port_text.h"

namespace {

struct PortCase {
    const char *text;
    unsigned expected;
};

TEST(PortText, ConvertsLikeADecimalNumberCutTo16Bits)
{
    const PortCase cases[] = {
        {"12", 12},
        {"65535", 65535},
        {"65536", 0},
        {"70000", 4464},          // 70000 - 65536
        {"-1", 65535},
        {"+23", 23},
        {"  \t 80", 80},          // leading blanks are skipped
        {"abc", 0},
        {"", 0},
        {"23abc", 23},            // digits up to the first non-digit
        {"2 3", 2},
        {"--5", 0},               // only one sign
        {"- 5", 0},               // no blank after the sign
        {"4294967296", 0},        // 2^32: no overflow trap, low bits kept
        {"9999999999999999999", 0xFFFF & static_cast<unsigned>(9999999999999999999ull)},
    };
    for (const PortCase &c : cases)
        EXPECT_EQ(c.expected, portFromText(c.text)) << "text \"" << c.text << "\"";
}

} // namespace
