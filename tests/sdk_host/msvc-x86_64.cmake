# The Microsoft-style toolchain for 64-bit Windows (see msvc-toolchain.cmake).
set(SDK_HOST_ARCH x64)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-toolchain.cmake)
