# What `cmake --install` puts into a prefix for host programs:
#   bin/ZOTTA.dll, bin/zottaterm.exe (the sample host)
#   lib/libzotta.dll.a (MinGW), lib/zotta.lib (Microsoft-style linkers),
#   lib/zotta.def (the exports both were made from)
#   include/zotta.h
#   lib/cmake/zotta/ (find_package(zotta) gives the target zotta::zotta)
include(CMakePackageConfigHelpers)

set(ZOTTA_PACKAGE_DIR lib/cmake/zotta)

# The DLL goes in by file: install(TARGETS) would add the import library
# the linker made, which carries other names than the two generated here.
install(FILES $<TARGET_FILE:ZOTTA> DESTINATION bin)
install(FILES ${ZOTTA_IMPLIB} ${ZOTTA_MSVC_LIB} DESTINATION lib)
install(FILES ${ZOTTA_HOST_DEF} DESTINATION lib RENAME zotta.def)
install(FILES ${CMAKE_SOURCE_DIR}/include/zotta.h DESTINATION include)
if(TARGET zottaterm)
    install(TARGETS zottaterm RUNTIME DESTINATION bin)
endif()

# The package file finds everything relative to itself, so the prefix can
# be moved or unpacked anywhere.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/zottaConfig.cmake @ONLY CONTENT [=[
# zotta package: ZOTTA.dll @PROJECT_VERSION@ for 32-bit Windows host programs.
#   find_package(zotta REQUIRED)
#   target_link_libraries(myhost PRIVATE zotta::zotta)
# zotta::zotta brings the include directory of zotta.h and the import
# library that suits the linker (zotta.lib for MSVC, libzotta.dll.a else);
# its location is bin/ZOTTA.dll, which the host needs next to its .exe.
get_filename_component(_zotta_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(MSVC)
    set(_zotta_implib "${_zotta_prefix}/lib/zotta.lib")
else()
    set(_zotta_implib "${_zotta_prefix}/lib/libzotta.dll.a")
endif()
foreach(_zotta_file "${_zotta_prefix}/bin/ZOTTA.dll" "${_zotta_implib}"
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
        IMPORTED_LOCATION "${_zotta_prefix}/bin/ZOTTA.dll"
        IMPORTED_IMPLIB "${_zotta_implib}"
        INTERFACE_INCLUDE_DIRECTORIES "${_zotta_prefix}/include")
endif()
set(zotta_DLL "${_zotta_prefix}/bin/ZOTTA.dll")
unset(_zotta_file)
unset(_zotta_implib)
unset(_zotta_prefix)
]=])
# The DLL is 32-bit: the version file turns down a 64-bit consumer.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/zottaConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/zottaConfig.cmake
    ${CMAKE_BINARY_DIR}/package/zottaConfigVersion.cmake
    DESTINATION ${ZOTTA_PACKAGE_DIR})
