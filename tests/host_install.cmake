# Installs the build tree into a fresh prefix, checks the prefix holds
# exactly what hosts need, then builds the sample host on its own against
# that prefix with find_package(zotta).
# Usage: cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DTOOLCHAIN=<file>
#              -DWORK=<scratch dir> -P host_install.cmake
cmake_minimum_required(VERSION 3.20)
# A relative toolchain file names one under the build tree or, failing
# that, the source tree, as it did when the build tree was configured.
if(NOT IS_ABSOLUTE "${TOOLCHAIN}")
    if(EXISTS "${BUILD}/${TOOLCHAIN}")
        set(TOOLCHAIN "${BUILD}/${TOOLCHAIN}")
    else()
        set(TOOLCHAIN "${SOURCE}/${TOOLCHAIN}")
    endif()
endif()
set(prefix ${WORK}/prefix)
set(consumer ${WORK}/consumer)
file(REMOVE_RECURSE ${WORK})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "${line} failed:\n${out}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected
    bin/ZOTTA.dll bin/zottaterm.exe include/zotta.h
    lib/cmake/zotta/zottaConfig.cmake lib/cmake/zotta/zottaConfigVersion.cmake
    lib/libzotta.dll.a lib/zotta.def lib/zotta.lib)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " i "${installed}")
    string(REPLACE ";" "\n  " e "${expected}")
    message(FATAL_ERROR "install tree differs.\ninstalled:\n  ${i}\nexpected:\n  ${e}")
endif()
foreach(file IN LISTS expected)
    file(SIZE ${prefix}/${file} size)
    if(size EQUAL 0)
        message(FATAL_ERROR "${file} is empty")
    endif()
endforeach()

# The .def names every export once, undecorated, with its ordinal.
file(STRINGS ${prefix}/lib/zotta.def exports REGEX "^    [A-Za-z][A-Za-z0-9]*@[0-9]+ @[0-9]+$")
list(LENGTH exports count)
if(NOT count EQUAL 49)
    message(FATAL_ERROR "lib/zotta.def lists ${count} exports, not 49")
endif()
file(READ ${prefix}/include/zotta.h header)
file(READ ${SOURCE}/include/zotta.h source_header)
if(NOT header STREQUAL source_header)
    message(FATAL_ERROR "include/zotta.h is not the source tree's header")
endif()

# A consumer that knows only the prefix. The cross toolchain confines
# package look-ups to its own root, so the package directory is named.
run(${CMAKE_COMMAND} -S ${SOURCE}/examples -B ${consumer}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dzotta_DIR=${prefix}/lib/cmake/zotta)
run(${CMAKE_COMMAND} --build ${consumer})
foreach(file zottaterm.exe ZOTTA.dll)
    if(NOT EXISTS ${consumer}/${file})
        message(FATAL_ERROR "the consumer build has no ${file}")
    endif()
endforeach()
file(READ ${consumer}/ZOTTA.dll copied HEX)
file(READ ${prefix}/bin/ZOTTA.dll original HEX)
if(NOT copied STREQUAL original)
    message(FATAL_ERROR "the consumer's ZOTTA.dll is not the installed one")
endif()
file(READ ${consumer}/CMakeCache.txt cache)
string(FIND "${cache}" "=${prefix}/lib/cmake/zotta\n" at)
if(at LESS 0)
    message(FATAL_ERROR "the consumer did not take zotta from the prefix")
endif()

# A 64-bit consumer is turned down by the package's version file.
file(WRITE ${WORK}/wide/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.20)\nproject(wide NONE)\nset(CMAKE_SIZEOF_VOID_P 8)\n"
    "find_package(zotta QUIET CONFIG PATHS ${prefix}/lib/cmake/zotta NO_DEFAULT_PATH)\n"
    "if(zotta_FOUND)\n  message(FATAL_ERROR \"a 64-bit consumer found zotta\")\nendif()\n")
run(${CMAKE_COMMAND} -S ${WORK}/wide -B ${WORK}/wide/build)
message(STATUS "install tree complete; consumer built against ${prefix}")
