# A host linked as with Microsoft's tools: the build is installed into a
# fresh prefix, tests/sdk_host is configured against it with find_package
# and a Microsoft-style toolchain (clang-cl and lld-link at CMake's default
# link settings, which ask for safe exception handlers), and linked with
# zotta.lib. The names it imports from ZOTTA.dll must be exactly the DLL's
# exports; then it runs under Wine, with a window and a serial round trip.
# Usage: cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir>
#              -DTOOLCHAIN=<tests/sdk_host/msvc-*.cmake> -DKIND_DIR=|/x64
#              -DWINE_RUN=<tools/wine-run> -DHARNESS=<harness dir>
#              -DREADOBJ=<llvm-readobj> -P host_msvc_link.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/sdk_checks.cmake)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
set(host ${WORK}/host)

sdk_run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
sdk_build_host(${SOURCE} ${host} ${TOOLCHAIN} ${prefix})

# The package gave the Microsoft-style linker zotta.lib, and nothing turned
# the safe exception handlers off.
file(READ ${host}/CMakeFiles/sdk_host.dir/link.txt link)
string(FIND "${link}" "${prefix}/lib${KIND_DIR}/zotta.lib" at)
if(at LESS 0)
    message(FATAL_ERROR "the host was not linked with ${prefix}/lib${KIND_DIR}/zotta.lib:\n${link}")
endif()
if(link MATCHES "[/-][sS][aA][fF][eE][sS][eE][hH]:[nN][oO]")
    message(FATAL_ERROR "the link turns safe exception handlers off:\n${link}")
endif()

sdk_check_imports(${READOBJ} ${host}/sdk_host.exe ${prefix}/bin${KIND_DIR}/ZOTTA.dll)
sdk_run_host(${WINE_RUN} ${HARNESS} ${host}/sdk_host.exe line)
message(STATUS "linked with zotta.lib by lld-link; 59 imports match the exports; ran")
