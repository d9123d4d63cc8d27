// The TCP port as typed into the Internet Settings dialog. A plain
// function, so the conversion rules can be tested without a dialog.
#pragma once

#include <cstdint>

// Converts text as a decimal number: leading white space is skipped, one
// optional sign is taken, then digits up to the first character that is not
// a digit; no digits give 0. The port keeps the low 16 bits, so "70000"
// gives 4464 and "-1" gives 65535.
std::uint16_t portFromText(const char *text);
