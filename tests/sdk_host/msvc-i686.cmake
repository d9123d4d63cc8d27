# A Microsoft-style toolchain for 32-bit Windows, from LLVM: clang-cl and
# lld-link, as an SDK consumer on Windows would configure them. Microsoft's
# headers and C runtime are not on this machine: clang-cl compiles against
# MinGW's headers, which take the GNU dialect and the _X86_ mark, and
# programs bring their own entry and link no C runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
find_program(CMAKE_C_COMPILER NAMES clang-cl clang-cl-14 REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14)
set(CMAKE_C_FLAGS_INIT
    "--target=i686-pc-windows-msvc /clang:-fgnuc-version=4.2.1 /D_X86_ /GS- /Zl -imsvc /usr/i686-w64-mingw32/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "/nodefaultlib")
# Checks of the compiler link no program: there is no runtime to link.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Nor are the system's import libraries that CMake links by default; a
# program brings the few it needs.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No default system libraries")
