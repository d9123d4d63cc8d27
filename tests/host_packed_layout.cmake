# Hosts that pack their structures tighter include zotta.h: for each way of
# packing, host_packed_layout.c (the documented offsets and size as
# compile-time checks) is compiled with the build's MinGW compiler and with
# clang-cl, the Microsoft-style compiler. Where the header's packing holds,
# the record keeps its layout; where a compiler ignores it, the header must
# refuse to compile rather than give the host another record.
# Usage: cmake -DCC=<MinGW C compiler> -DCLANG_CL=<clang-cl> -DARCH=x86|x64
#              -DSOURCE=<source dir> -P host_packed_layout.cmake
cmake_minimum_required(VERSION 3.20)

set(file ${SOURCE}/tests/host_packed_layout.c)
set(guard ZOTTA_TtyState_has_the_documented_layout)
if(ARCH STREQUAL x64)
    set(msvc_target --target=x86_64-pc-windows-msvc /D_AMD64_ -imsvc /usr/x86_64-w64-mingw32/include)
    # clang-cl honours the header's packing under /Zp1 in 64-bit code only.
    set(zp1_outcome layout)
else()
    set(msvc_target --target=i686-pc-windows-msvc /D_X86_ -imsvc /usr/i686-w64-mingw32/include)
    set(zp1_outcome refused)
endif()
set(gcc ${CC} -fsyntax-only -Wall -Wextra -DWIN32_LEAN_AND_MEAN
    -I${SOURCE}/include -I${SOURCE}/src)
set(msvc ${CLANG_CL} ${msvc_target} /clang:-fgnuc-version=4.2.1 /Zs /W4 /DWIN32_LEAN_AND_MEAN
    -I${SOURCE}/include -I${SOURCE}/src)

# name, outcome (layout: compiles, so every check held; refused: stopped by
# the header's own check), command.
set(failures)
function(variant name outcome)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(outcome STREQUAL layout AND rc EQUAL 0)
        message(STATUS "${name}: the documented layout")
    elseif(outcome STREQUAL refused AND NOT rc EQUAL 0 AND out MATCHES "${guard}")
        message(STATUS "${name}: refused by the header")
    else()
        message(STATUS "${name}: expected ${outcome}, got exit ${rc}:\n${out}")
        set(failures "${failures} ${name}" PARENT_SCOPE)
    endif()
endfunction()

variant("MinGW, default packing" layout ${gcc} ${file})
variant("MinGW, #pragma pack(1) open" layout ${gcc} -DHOST_PRAGMA_PACK ${file})
# GCC ignores every packing pragma under -fpack-struct, the system headers'
# own too.
variant("MinGW, -fpack-struct" refused ${gcc} -fpack-struct -Wno-pragmas
        -DHOST_PACKED_BY_OPTION ${file})
variant("clang-cl, default packing" layout ${msvc} -- ${file})
variant("clang-cl, #pragma pack(1) open" layout ${msvc} /DHOST_PRAGMA_PACK -- ${file})
variant("clang-cl, /Zp1" ${zp1_outcome} ${msvc} /Zp1 /DHOST_PACKED_BY_OPTION -- ${file})

if(failures)
    message(FATAL_ERROR "packing variants that went wrong:${failures}")
endif()
message(STATUS "every way of packing gives the documented layout or is refused")
