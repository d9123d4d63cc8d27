cmake_minimum_required(VERSION 3.20)
# Checks zotta.lib without linking: every member but the three that close
# the import descriptor is a short import of ZOTTA.dll, by name (name type
# "name"), and together they import exactly the DLL's exports. Nothing of
# the build's paths is inside, and lld-link makes the same bytes again
# from the installed .def in another folder.
# Usage: cmake -DREADOBJ=... -DLLD_LINK=... -DMACHINE=x86|x64 -DLIB=zotta.lib
#              -DDEF=zotta.def -DDLL=ZOTTA.dll -DBUILD=<build dir>
#              -DSOURCE=<source dir> -DWORK=<scratch dir> -P check_implib.cmake
include(${CMAKE_CURRENT_LIST_DIR}/sdk_checks.cmake)

execute_process(COMMAND ${READOBJ} ${LIB} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-readobj failed on ${LIB}")
endif()
string(REGEX MATCHALL "File: [^\n]+\nFormat: [^\n]+" members "${dump}")
set(imports 0)
set(objects 0)
foreach(member IN LISTS members)
    if(member MATCHES "^File: ZOTTA.dll\nFormat: COFF-import-file$")
        math(EXPR imports "${imports} + 1")
    elseif(member MATCHES "^File: [^\n]*\\(ZOTTA.dll\\)\nFormat: COFF-(i386|x86-64)$")
        math(EXPR objects "${objects} + 1")
    else()
        message(FATAL_ERROR "${LIB} holds a member that is no import of ZOTTA.dll:\n${member}")
    endif()
endforeach()
if(NOT imports EQUAL 59 OR NOT objects EQUAL 3)
    message(FATAL_ERROR "${LIB}: ${imports} short imports and ${objects} objects, not 59 and 3")
endif()

string(REGEX MATCHALL "Name type: [^\n]+" types "${dump}")
list(REMOVE_DUPLICATES types)
if(NOT types STREQUAL "Name type: name")
    message(FATAL_ERROR "${LIB} has the name types ${types}, not only \"name\"")
endif()
sdk_readobj_names(${READOBJ} "" ${LIB} "\nSymbol: __imp_" named)
sdk_readobj_names(${READOBJ} --coff-exports ${DLL} "\n  Name: " exported)
if(NOT named STREQUAL exported)
    string(REPLACE ";" "\n  " n "${named}")
    message(FATAL_ERROR "${LIB} imports other names than the DLL exports:\n  ${n}")
endif()

file(READ ${LIB} bytes HEX)
foreach(path ${BUILD} ${SOURCE})
    string(HEX "${path}" hex)
    string(FIND "${bytes}" "${hex}" at)
    if(NOT at LESS 0)
        message(FATAL_ERROR "${LIB} holds the path ${path}")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(COPY ${DEF} DESTINATION ${WORK}/elsewhere)
get_filename_component(def_name ${DEF} NAME)
sdk_run(${LLD_LINK} /machine:${MACHINE} /def:${WORK}/elsewhere/${def_name} /implib:${WORK}/again.lib)
file(SHA256 ${LIB} built)
file(SHA256 ${WORK}/again.lib again)
if(NOT built STREQUAL again)
    message(FATAL_ERROR "lld-link made other bytes from the same list in another folder")
endif()
message(STATUS "59 short imports by name of the DLL's exports; reproducible")
