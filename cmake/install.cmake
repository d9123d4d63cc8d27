# What `cmake --install` puts into a prefix for host programs:
#   bin/ZOTTA.dll, bin/zottaterm.exe (the sample host)
#   lib/libzotta.dll.a (MinGW), lib/zotta.lib (Microsoft-style linkers),
#   lib/zotta.def (the exports, as the DLL names them)
#   include/zotta.h, docs/ (API guide, performance figures), README.txt
#   lib/cmake/zotta/ (find_package(zotta) gives the target zotta::zotta)
# The 64-bit build puts its DLL, sample host and libraries into bin/x64/
# and lib/x64/ instead, and the same header, documents and package files,
# so that both builds installed into one prefix serve 32-bit and 64-bit
# hosts. The ZIP of that tree is CPack's (tools/package).

set(ZOTTA_PACKAGE_DIR lib/cmake/zotta)
if(ZOTTA_ARCH STREQUAL x64)
    set(ZOTTA_BINDIR bin/x64)
    set(ZOTTA_LIBDIR lib/x64)
else()
    set(ZOTTA_BINDIR bin)
    set(ZOTTA_LIBDIR lib)
endif()

# The DLL goes in by file: install(TARGETS) would add the import library
# the linker made, which carries other names than the two generated here.
install(FILES $<TARGET_FILE:ZOTTA> DESTINATION ${ZOTTA_BINDIR})
install(FILES ${ZOTTA_IMPLIB} ${ZOTTA_MSVC_LIB} DESTINATION ${ZOTTA_LIBDIR})
install(FILES ${ZOTTA_MSVC_DEF} DESTINATION ${ZOTTA_LIBDIR} RENAME zotta.def)
install(FILES ${CMAKE_SOURCE_DIR}/include/zotta.h DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/docs/API.md ${CMAKE_SOURCE_DIR}/docs/PERFORMANCE.md
    DESTINATION docs)
configure_file(${CMAKE_SOURCE_DIR}/cmake/sdk-readme.txt.in
    ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)
if(TARGET zottaterm)
    install(TARGETS zottaterm RUNTIME DESTINATION ${ZOTTA_BINDIR})
endif()

# The package files find everything relative to themselves, so the prefix
# can be moved or unpacked anywhere. Both builds write the same two files:
# they pick the files of the consumer's pointer size.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/zottaConfig.cmake @ONLY CONTENT [=[
# zotta package: ZOTTA.dll @PROJECT_VERSION@ for 32-bit and 64-bit Windows
# host programs.
#   find_package(zotta REQUIRED)
#   target_link_libraries(myhost PRIVATE zotta::zotta)
# zotta::zotta brings the include directory of zotta.h and the import
# library that suits the linker (zotta.lib for Microsoft-style linkers,
# libzotta.dll.a for MinGW);
# its location is bin/ZOTTA.dll (bin/x64/ZOTTA.dll for a 64-bit consumer),
# which the host needs next to its .exe.
get_filename_component(_zotta_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_zotta_sub "/x64")
else()
    set(_zotta_sub "")
endif()
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_zotta_implib "${_zotta_prefix}/lib${_zotta_sub}/zotta.lib")
else()
    set(_zotta_implib "${_zotta_prefix}/lib${_zotta_sub}/libzotta.dll.a")
endif()
set(_zotta_dll "${_zotta_prefix}/bin${_zotta_sub}/ZOTTA.dll")
foreach(_zotta_file "${_zotta_dll}" "${_zotta_implib}"
        "${_zotta_prefix}/include/zotta.h")
    if(NOT EXISTS "${_zotta_file}")
        set(zotta_FOUND FALSE)
        set(zotta_NOT_FOUND_MESSAGE "zotta: ${_zotta_file} is missing")
        return()
    endif()
endforeach()
if(NOT TARGET zotta::zotta)
    add_library(zotta::zotta SHARED IMPORTED)
    set_target_properties(zotta::zotta PROPERTIES
        IMPORTED_LOCATION "${_zotta_dll}"
        IMPORTED_IMPLIB "${_zotta_implib}"
        INTERFACE_INCLUDE_DIRECTORIES "${_zotta_prefix}/include")
endif()
set(zotta_DLL "${_zotta_dll}")
unset(_zotta_file)
unset(_zotta_implib)
unset(_zotta_dll)
unset(_zotta_sub)
unset(_zotta_prefix)
]=])
# The version file turns down a consumer whose pointer size has no DLL in
# the prefix (a 64-bit consumer of a prefix with only the 32-bit build, and
# the other way round), so that find_package looks on elsewhere. A request
# for the same major version, not newer than this one, is met. (CMake's
# helper cannot serve here: with ARCH_INDEPENDENT its file returns before
# any check that follows it.)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/zottaConfigVersion.cmake @ONLY CONTENT [=[
set(PACKAGE_VERSION "@PROJECT_VERSION@")
set(PACKAGE_VERSION_COMPATIBLE FALSE)
if(NOT PACKAGE_FIND_VERSION OR (PACKAGE_FIND_VERSION_MAJOR EQUAL @PROJECT_VERSION_MAJOR@
        AND PACKAGE_FIND_VERSION VERSION_LESS_EQUAL PACKAGE_VERSION))
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_zotta_kind 64-bit)
    set(_zotta_dll "${CMAKE_CURRENT_LIST_DIR}/../../../bin/x64/ZOTTA.dll")
else()
    set(_zotta_kind 32-bit)
    set(_zotta_dll "${CMAKE_CURRENT_LIST_DIR}/../../../bin/ZOTTA.dll")
endif()
if(NOT EXISTS "${_zotta_dll}")
    set(PACKAGE_VERSION "${PACKAGE_VERSION} (no ${_zotta_kind} build)")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
unset(_zotta_dll)
unset(_zotta_kind)
]=])
install(FILES ${CMAKE_BINARY_DIR}/package/zottaConfig.cmake
    ${CMAKE_BINARY_DIR}/package/zottaConfigVersion.cmake
    DESTINATION ${ZOTTA_PACKAGE_DIR})

# zotta-<version>-windows.zip: the install tree under one top folder. A
# 64-bit build tree joins it through CPACK_INSTALL_CMAKE_PROJECTS (set by
# tools/package).
set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zotta)
set(CPACK_PACKAGE_VENDOR "ZOTTA developers")
set(CPACK_PACKAGE_FILE_NAME zotta-${PROJECT_VERSION}-windows)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
