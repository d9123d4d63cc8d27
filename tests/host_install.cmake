# Installs the build tree into a fresh prefix, checks the prefix holds
# exactly what hosts need, then builds the sample host on its own against
# that prefix with find_package(zotta). With PEER_BUILD (the build of the
# other kind), installs that one into the same prefix as well and checks
# that consumers of each pointer size get their own DLL.
# Usage: cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DTOOLCHAIN=<file>
#              -DWORK=<scratch dir> -DARCH=x86|x64 [-DPEER_BUILD=<dir>]
#              -P host_install.cmake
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

include(${CMAKE_CURRENT_LIST_DIR}/sdk_checks.cmake)

sdk_run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# The files of one kind: 32-bit in bin/ and lib/, 64-bit in bin/x64/ and
# lib/x64/; the header and the package files serve both.
function(kind_files kind out)
    set(sub "")
    if(kind STREQUAL x64)
        set(sub /x64)
    endif()
    set(${out} bin${sub}/ZOTTA.dll bin${sub}/zottaterm.exe
        lib${sub}/libzotta.dll.a lib${sub}/zotta.def lib${sub}/zotta.lib PARENT_SCOPE)
endfunction()
set(common README.txt docs/API.md docs/PERFORMANCE.md include/zotta.h
    lib/cmake/zotta/zottaConfig.cmake lib/cmake/zotta/zottaConfigVersion.cmake)

function(check_tree)
    file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
    list(SORT installed)
    set(expected ${ARGN})
    list(SORT expected)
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
endfunction()

kind_files(${ARCH} own)
check_tree(${own} ${common})

# The .def names every export once with its ordinal, as the DLL exports
# it: decorated stdcall names for 32-bit, plain names for 64-bit.
if(ARCH STREQUAL x64)
    set(sub /x64)
    set(name_form "[A-Za-z][A-Za-z0-9]*")
else()
    set(sub "")
    set(name_form "_[A-Za-z][A-Za-z0-9]*@[0-9]+")
endif()
file(STRINGS ${prefix}/lib${sub}/zotta.def exports REGEX "^    ${name_form} @[0-9]+$")
list(LENGTH exports count)
if(NOT count EQUAL 59)
    message(FATAL_ERROR "lib${sub}/zotta.def lists ${count} exports, not 59")
endif()
file(READ ${prefix}/include/zotta.h header)
file(READ ${SOURCE}/include/zotta.h source_header)
if(NOT header STREQUAL source_header)
    message(FATAL_ERROR "include/zotta.h is not the source tree's header")
endif()

# A consumer that knows only the prefix. The cross toolchain confines
# package look-ups to its own root, so the package directory is named.
sdk_run(${CMAKE_COMMAND} -S ${SOURCE}/examples -B ${consumer}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dzotta_DIR=${prefix}/lib/cmake/zotta)
sdk_run(${CMAKE_COMMAND} --build ${consumer})
foreach(file zottaterm.exe ZOTTA.dll)
    if(NOT EXISTS ${consumer}/${file})
        message(FATAL_ERROR "the consumer build has no ${file}")
    endif()
endforeach()
file(READ ${consumer}/ZOTTA.dll copied HEX)
file(READ ${prefix}/bin${sub}/ZOTTA.dll original HEX)
if(NOT copied STREQUAL original)
    message(FATAL_ERROR "the consumer's ZOTTA.dll is not the installed one")
endif()
file(READ ${consumer}/CMakeCache.txt cache)
string(FIND "${cache}" "=${prefix}/lib/cmake/zotta\n" at)
if(at LESS 0)
    message(FATAL_ERROR "the consumer did not take zotta from the prefix")
endif()

# A consumer of the given pointer size that only looks the package up: it
# finds the DLL want (relative to the prefix), or none when want is empty.
# Package folders given after want are searched before the prefix's.
function(probe_consumer pointer_size want)
    set(dir ${WORK}/probe-${pointer_size})
    file(REMOVE_RECURSE ${dir})
    if(want)
        set(check "if(NOT zotta_DLL STREQUAL \"${prefix}/${want}\")\n"
            "  message(FATAL_ERROR \"found \${zotta_DLL}\")\nendif()\n")
    else()
        set(check "if(zotta_FOUND)\n  message(FATAL_ERROR \"found \${zotta_DLL}\")\nendif()\n")
    endif()
    file(WRITE ${dir}/CMakeLists.txt
        "cmake_minimum_required(VERSION 3.20)\nproject(probe NONE)\n"
        "set(CMAKE_SIZEOF_VOID_P ${pointer_size})\n"
        "find_package(zotta QUIET CONFIG PATHS ${ARGN} ${prefix}/lib/cmake/zotta NO_DEFAULT_PATH)\n"
        ${check})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "a consumer with ${pointer_size}-byte pointers, wanting "
            "'${want}':\n${out}")
    endif()
endfunction()

# A consumer of the other pointer size is turned down by the version file.
if(ARCH STREQUAL x64)
    probe_consumer(4 "")
else()
    probe_consumer(8 "")
endif()

# Both builds in one prefix: each pointer size gets its own files.
if(PEER_BUILD)
    sdk_run(${CMAKE_COMMAND} --install ${PEER_BUILD} --prefix ${prefix})
    kind_files(x86 narrow)
    kind_files(x64 wide)
    check_tree(${narrow} ${wide} ${common})
    probe_consumer(4 bin/ZOTTA.dll)
    probe_consumer(8 bin/x64/ZOTTA.dll)
    # A prefix with the other kind alone, searched first, is passed over.
    set(peer_only ${WORK}/peer-only)
    sdk_run(${CMAKE_COMMAND} --install ${PEER_BUILD} --prefix ${peer_only})
    if(ARCH STREQUAL x64)
        probe_consumer(8 bin/x64/ZOTTA.dll ${peer_only}/lib/cmake/zotta)
    else()
        probe_consumer(4 bin/ZOTTA.dll ${peer_only}/lib/cmake/zotta)
    endif()
endif()
message(STATUS "install tree complete; consumer built against ${prefix}")
