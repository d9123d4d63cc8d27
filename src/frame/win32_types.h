// The Windows integer types that the Win32-free rules are written in. A
// Windows build takes them from the platform's headers; the native build
// (sanitizers and fuzzers on the build machine) gets the same widths, so
// the rules compile there unchanged.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::uint32_t DWORD;
typedef int BOOL;
#define TRUE 1
#define FALSE 0
#define INFINITE 0xFFFFFFFFu
#endif
