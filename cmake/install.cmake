# What `cmake --install` puts into a prefix for host programs:
#   bin/ZOTTA.dll, bin/zottaterm.exe (the sample host)
#   lib/libzotta.dll.a (MinGW), lib/zotta.lib (Microsoft-style linkers),
#   lib/zotta.def (the exports both were made from)
#   include/zotta.h
#   lib/cmake/zotta/ (find_package(zotta) gives the target zotta::zotta)
# The 64-bit build puts its DLL, sample host and libraries into bin/x64/
# and lib/x64/ instead, and the same header and package files, so that
# both builds installed into one prefix serve 32-bit and 64-bit hosts.
include(CMakePackageConfigHelpers)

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
install(FILES ${ZOTTA_HOST_DEF} DESTINATION ${ZOTTA_LIBDIR} RENAME zotta.def)
install(FILES ${CMAKE_SOURCE_DIR}/include/zotta.h DESTINATION include)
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
# library that suits the linker (zotta.lib for MSVC, libzotta.dll.a else);
# its location is bin/ZOTTA.dll (bin/x64/ZOTTA.dll for a 64-bit consumer),
# which the host needs next to its .exe.
get_filename_component(_zotta_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_zotta_sub "/x64")
else()
    set(_zotta_sub "")
endif()
if(MSVC)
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
# the other way round), so that find_package looks on elsewhere.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/zottaBasicVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
file(READ ${CMAKE_BINARY_DIR}/package/zottaBasicVersion.cmake ZOTTA_BASIC_VERSION)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/zottaConfigVersion.cmake @ONLY CONTENT [=[
@ZOTTA_BASIC_VERSION@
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
