# The Microsoft-style toolchain for 32-bit Windows (see msvc-toolchain.cmake).
set(SDK_HOST_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-toolchain.cmake)
