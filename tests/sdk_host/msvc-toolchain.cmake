# A Microsoft-style toolchain for Windows, from LLVM: clang-cl and lld-link,
# as an SDK consumer on Windows would configure them; included by
# msvc-i686.cmake and msvc-x86_64.cmake, which set SDK_HOST_ARCH (x86, x64).
# Microsoft's headers and C runtime are not on this machine: clang-cl
# compiles against MinGW's headers, which take the GNU dialect and the
# architecture's mark (_X86_, _AMD64_), and programs bring their own entry
# and link no C runtime.
set(CMAKE_SYSTEM_NAME Windows)
if(SDK_HOST_ARCH STREQUAL x64)
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
    set(sdk_host_target "--target=x86_64-pc-windows-msvc /D_AMD64_")
    set(sdk_host_headers /usr/x86_64-w64-mingw32/include)
else()
    set(CMAKE_SYSTEM_PROCESSOR X86)
    set(sdk_host_target "--target=i686-pc-windows-msvc /D_X86_")
    set(sdk_host_headers /usr/i686-w64-mingw32/include)
endif()
find_program(CMAKE_C_COMPILER NAMES clang-cl clang-cl-14 REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14)
set(CMAKE_C_FLAGS_INIT
    "${sdk_host_target} /clang:-fgnuc-version=4.2.1 /GS- /Zl -imsvc ${sdk_host_headers}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "/nodefaultlib")
# Checks of the compiler link no program: there is no runtime to link.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Nor are the system's import libraries that CMake links by default; a
# program brings the few it needs.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No default system libraries")
