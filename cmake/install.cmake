# What `cmake --install` puts into a prefix for host programs. A 32-bit
# build installs into bin/ and lib/, a 64-bit build into bin/x64/ and
# lib/x64/; both builds installed into one prefix make the SDK:
#   bin[/x64]/ZOTTA.dll, bin[/x64]/zottaterm.exe (the sample host)
#   lib[/x64]/libzotta.dll.a (MinGW), lib[/x64]/zotta.lib (Microsoft-style
#   linkers), lib[/x64]/zotta.def (the exports, as the DLL names them)
#   include/zotta.h, docs/ (API guide, performance figures), README.txt
#   lib/cmake/zotta/ (find_package(zotta) gives the target zotta::zotta,
#   for either kind of consumer)
# The ZIP of that tree is CPack's (tools/package).
set(ZOTTA_PACKAGE_DIR lib/cmake/zotta)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZOTTA_BIN_DIR bin/x64)
    set(ZOTTA_LIB_DIR lib/x64)
else()
    set(ZOTTA_BIN_DIR bin)
    set(ZOTTA_LIB_DIR lib)
endif()

# The DLL goes in by file: install(TARGETS) would add the import library
# the linker made, which carries other names than the two generated here.
install(FILES $<TARGET_FILE:ZOTTA> DESTINATION ${ZOTTA_BIN_DIR})
install(FILES ${ZOTTA_IMPLIB} ${ZOTTA_MSVC_LIB} DESTINATION ${ZOTTA_LIB_DIR})
install(FILES ${ZOTTA_MSVC_DEF} DESTINATION ${ZOTTA_LIB_DIR} RENAME zotta.def)
install(FILES ${CMAKE_SOURCE_DIR}/include/zotta.h DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/docs/API.md ${CMAKE_SOURCE_DIR}/docs/PERFORMANCE.md
    DESTINATION docs)
configure_file(${CMAKE_SOURCE_DIR}/cmake/sdk-readme.txt.in
    ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION .)
if(TARGET zottaterm)
    install(TARGETS zottaterm RUNTIME DESTINATION ${ZOTTA_BIN_DIR})
endif()

# The package file finds everything relative to itself, so the prefix can
# be moved or unpacked anywhere. It is the same file from either build.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/zottaConfig.cmake @ONLY CONTENT [=[
# zotta package: ZOTTA.dll @PROJECT_VERSION@ for Windows host programs,
# 32-bit (bin/, lib/) and 64-bit (bin/x64/, lib/x64/).
#   find_package(zotta REQUIRED)
#   target_link_libraries(myhost PRIVATE zotta::zotta)
# zotta::zotta brings the include directory of zotta.h and the import
# library of the consumer's kind that suits its linker (zotta.lib for
# Microsoft-style linkers, libzotta.dll.a for MinGW); its location is the
# DLL, which the host needs next to its .exe.
get_filename_component(_zotta_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_zotta_arch "/x64")
else()
    set(_zotta_arch "")
endif()
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_zotta_implib "${_zotta_prefix}/lib${_zotta_arch}/zotta.lib")
else()
    set(_zotta_implib "${_zotta_prefix}/lib${_zotta_arch}/libzotta.dll.a")
endif()
set(_zotta_dll "${_zotta_prefix}/bin${_zotta_arch}/ZOTTA.dll")
foreach(_zotta_file "${_zotta_dll}" "${_zotta_implib}" "${_zotta_prefix}/include/zotta.h")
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
unset(_zotta_dll)
unset(_zotta_implib)
unset(_zotta_arch)
unset(_zotta_prefix)
]=])
# The version file: a request for the same major version, not newer than
# this one, is met. Either kind of consumer is served, and turned down only
# when the prefix lacks the DLL of its kind (CMake's helper would turn down
# every consumer of the other kind than the build that wrote it).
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
    set(_zotta_dll "${CMAKE_CURRENT_LIST_DIR}/../../../bin/x64/ZOTTA.dll")
else()
    set(_zotta_dll "${CMAKE_CURRENT_LIST_DIR}/../../../bin/ZOTTA.dll")
endif()
if(NOT EXISTS "${_zotta_dll}")
    math(EXPR _zotta_bits "${CMAKE_SIZEOF_VOID_P} * 8")
    set(PACKAGE_VERSION "${PACKAGE_VERSION} (no ${_zotta_bits}-bit build)")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
    unset(_zotta_bits)
endif()
unset(_zotta_dll)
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
