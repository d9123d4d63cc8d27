# Tests of what host programs pick up: a C host linked with the MinGW
# import library, the sample host's command line, the API document's
# example, the install tree with a find_package consumer, and the demo.
# Included by tests/CMakeLists.txt, which sets WINE_RUN and HARNESS.

# A host in C that includes only zotta.h: serial and TCP round trips.
add_executable(host_c_roundtrip ${CMAKE_CURRENT_SOURCE_DIR}/host_c_roundtrip.c)
target_compile_definitions(host_c_roundtrip PRIVATE WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0501)
target_compile_options(host_c_roundtrip PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(host_c_roundtrip PRIVATE zotta::zotta wsock32 user32 kernel32)
target_link_options(host_c_roundtrip PRIVATE -static-libgcc)
add_dependencies(host_c_roundtrip zotta_implib)
set_target_properties(host_c_roundtrip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME host_c_roundtrip COMMAND ${WINE_RUN} $<TARGET_FILE:host_c_roundtrip>)
set_tests_properties(host_c_roundtrip PROPERTIES
    FIXTURES_REQUIRED harness RESOURCE_LOCK "desktop;serial" TIMEOUT 120
    PASS_REGULAR_EXPRESSION "all checks passed")

# Hosts that pack their structures tighter (#pragma pack(1), -fpack-struct,
# /Zp1) see the record as documented, or cannot compile against it.
find_program(CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
add_test(NAME host_packed_layout
    COMMAND ${CMAKE_COMMAND} -DCC=${CMAKE_C_COMPILER} -DCLANG_CL=${CLANG_CL} -DARCH=${ZOTTA_ARCH}
            -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/host_packed_layout.cmake)
set_tests_properties(host_packed_layout PROPERTIES TIMEOUT 120)

# The sample host's command line and its words for a terminal's state,
# without windows.
add_executable(host_options ${CMAKE_CURRENT_SOURCE_DIR}/host_options.cpp
    ${CMAKE_SOURCE_DIR}/examples/zottaterm_options.c ${CMAKE_SOURCE_DIR}/examples/zottaterm_state.c
    ${GTEST_SRC}/googletest/src/gtest_main.cc)
target_include_directories(host_options PRIVATE ${CMAKE_SOURCE_DIR}/examples)
target_compile_options(host_options PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(host_options PRIVATE gtest_zotta)
target_link_options(host_options PRIVATE ${TEST_LINK_OPTIONS})
set_target_properties(host_options PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME host_options COMMAND ${WINE_RUN} $<TARGET_FILE:host_options>)
set_tests_properties(host_options PROPERTIES FIXTURES_REQUIRED harness TIMEOUT 120)

# The minimal host of docs/API.md, taken out of the document so that the
# text shown to readers is the text that compiles and runs.
set(API_DOC ${CMAKE_SOURCE_DIR}/docs/API.md)
set(API_EXAMPLE ${CMAKE_CURRENT_BINARY_DIR}/api_example.c)
add_custom_command(OUTPUT ${API_EXAMPLE}
    COMMAND ${CMAKE_COMMAND} -DDOC=${API_DOC} -DOUT=${API_EXAMPLE}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/host_api_example.cmake
    DEPENDS ${API_DOC} ${CMAKE_CURRENT_SOURCE_DIR}/host_api_example.cmake
    COMMENT "The C example of docs/API.md")
add_executable(host_api_example WIN32 ${API_EXAMPLE})
target_compile_definitions(host_api_example PRIVATE WIN32_LEAN_AND_MEAN)
target_compile_options(host_api_example PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(host_api_example PRIVATE zotta::zotta user32 kernel32)
target_link_options(host_api_example PRIVATE -static-libgcc)
add_dependencies(host_api_example zotta_implib)
set_target_properties(host_api_example PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# serial_minimal_host_test runs it beside itself.
add_dependencies(serial_minimal_host_test host_api_example)

# The sample host's own messages for bad arguments, through the real exe.
add_test(NAME host_zottaterm_cli
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host_zottaterm_cli.sh
            ${CMAKE_SOURCE_DIR}/tools/wine-run ${HARNESS} $<TARGET_FILE:zottaterm>)
set_tests_properties(host_zottaterm_cli PROPERTIES FIXTURES_REQUIRED harness RESOURCE_LOCK desktop TIMEOUT 120)

# cmake --install into a prefix, its layout, and the sample host built on
# its own against that prefix with find_package(zotta).
add_test(NAME host_install
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
            -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DWORK=${CMAKE_BINARY_DIR}/host-install
            -DARCH=${ZOTTA_ARCH} -DPEER_BUILD=${ZOTTA_PEER_BUILD}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/host_install.cmake)
set_tests_properties(host_install PROPERTIES TIMEOUT 300)

# The README's demo on the harness's COM1 line; its picture is checked.
add_test(NAME host_demo
    COMMAND ${CMAKE_SOURCE_DIR}/tools/demo --build-dir ${CMAKE_BINARY_DIR} --no-build
            --harness ${HARNESS} --out ${CMAKE_BINARY_DIR}/demo/zottaterm.png --check)
set_tests_properties(host_demo PROPERTIES
    FIXTURES_REQUIRED harness RESOURCE_LOCK "desktop;serial" TIMEOUT 180)

# The sample host run as a user meets it and driven from another process:
# the listen loop, the states in its titles and status bar, its menu (read
# by a probe DLL loaded into it) and its serial line on COM2.
add_library(host_menu_probe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/host_menu_probe.c)
target_compile_options(host_menu_probe PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(host_menu_probe PRIVATE user32 kernel32)
target_link_options(host_menu_probe PRIVATE -static-libgcc)
set_target_properties(host_menu_probe PROPERTIES PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_executable(host_zottaterm ${CMAKE_CURRENT_SOURCE_DIR}/host_zottaterm.cpp)
target_include_directories(host_zottaterm PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(host_zottaterm PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(host_zottaterm PRIVATE test_support zotta::zotta comctl32)
target_link_options(host_zottaterm PRIVATE ${TEST_LINK_OPTIONS})
add_dependencies(host_zottaterm zottaterm host_menu_probe zotta_implib)
set_target_properties(host_zottaterm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME host_zottaterm
    COMMAND ${WINE_RUN} $<TARGET_FILE:host_zottaterm> $<TARGET_FILE:zottaterm>
            $<TARGET_FILE:host_menu_probe>)
set_tests_properties(host_zottaterm PROPERTIES
    FIXTURES_REQUIRED harness RESOURCE_LOCK "desktop;serial" TIMEOUT 300)

# The install tree used from a Microsoft-style toolchain of the build's kind
# (the 64-bit files are in bin/x64 and lib/x64): find_package picks
# zotta.lib, lld-link links it at CMake's default settings, the host imports
# exactly the DLL's exports and runs with a window and a serial round trip.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(sdk_msvc_toolchain msvc-x86_64.cmake)
    set(sdk_kind_dir /x64)
else()
    set(sdk_msvc_toolchain msvc-i686.cmake)
    set(sdk_kind_dir "")
endif()
add_test(NAME host_msvc_link
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
            -DWORK=${CMAKE_BINARY_DIR}/host-msvc-link -DREADOBJ=${LLVM_READOBJ}
            -DTOOLCHAIN=${CMAKE_CURRENT_SOURCE_DIR}/sdk_host/${sdk_msvc_toolchain}
            "-DKIND_DIR=${sdk_kind_dir}"
            -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run -DHARNESS=${HARNESS}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/host_msvc_link.cmake)
set_tests_properties(host_msvc_link PROPERTIES
    FIXTURES_REQUIRED harness RESOURCE_LOCK "desktop;serial" TIMEOUT 300)

# The ZIP and the MSI of tools/package, installed, used and removed under
# Wine as a Windows developer would. Its hosts make no windows. The
# packages come from the 32-bit build, with the 64-bit build beside it
# when that one is built. Wine's installer and registry tools run on the
# plain heap (on the checking one the test took about four minutes); it
# takes about a minute in a full run, much of it exporting the registry.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_test(NAME host_sdk_packages
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host_sdk_packages.sh ${CMAKE_SOURCE_DIR}
                ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/sdk-packages ${HARNESS}
                ${ZOTTA_PEER_BUILD})
    set_tests_properties(host_sdk_packages PROPERTIES
        FIXTURES_REQUIRED harness TIMEOUT 300 PASS_REGULAR_EXPRESSION "ZIP and MSI of ZOTTA [0-9.]+ checked")
endif()
