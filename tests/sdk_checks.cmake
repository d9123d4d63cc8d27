# Checks shared by the scripts that test what SDK users get (include()d).

# sdk_run(command...): runs it; its output goes into the failure message.
function(sdk_run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "${line} failed (${rc}):\n${out}")
    endif()
endfunction()

# sdk_build_host(<source dir> <build dir> <toolchain> <sdk prefix>):
# configures and builds tests/sdk_host against the SDK in the prefix, with
# find_package(zotta) told the package folder only (cross toolchains
# confine package look-ups to their own root).
function(sdk_build_host source dir toolchain sdk)
    sdk_run(${CMAKE_COMMAND} -S ${source}/tests/sdk_host -B ${dir}
        -DCMAKE_TOOLCHAIN_FILE=${toolchain} -Dzotta_DIR=${sdk}/lib/cmake/zotta)
    sdk_run(${CMAKE_COMMAND} --build ${dir})
    file(READ ${dir}/CMakeCache.txt cache)
    string(FIND "${cache}" "=${sdk}/lib/cmake/zotta\n" at)
    if(at LESS 0)
        message(FATAL_ERROR "the host in ${dir} did not take zotta from ${sdk}")
    endif()
    foreach(file sdk_host.exe ZOTTA.dll)
        if(NOT EXISTS ${dir}/${file})
            message(FATAL_ERROR "the host build in ${dir} has no ${file}")
        endif()
    endforeach()
endfunction()

# sdk_run_host(<wine-run> <harness> <exe> [args...]): runs the host under
# Wine; it must pass every check.
function(sdk_run_host wine_run harness exe)
    execute_process(COMMAND ${wine_run} --harness ${harness} ${exe} ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "all checks passed")
        message(FATAL_ERROR "${exe} ${ARGN} failed (${rc}):\n${out}${err}")
    endif()
endfunction()

# sdk_readobj_names(<readobj> <option> <file> <prefix regex> <var>): the
# names that llvm-readobj <option> prints after the prefix, sorted.
function(sdk_readobj_names readobj option file prefix var)
    execute_process(COMMAND ${readobj} ${option} ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "llvm-readobj ${option} failed on ${file}")
    endif()
    # Only the import block of ZOTTA.dll counts in an import table.
    if(option STREQUAL "--coff-imports")
        string(REGEX MATCH "Import {\n  Name: ZOTTA.dll\n[^}]*}" dump "${dump}")
    endif()
    string(REGEX MATCHALL "${prefix}[^ \n]+" names "${dump}")
    list(TRANSFORM names REPLACE "^${prefix}" "")
    list(SORT names)
    set(${var} "${names}" PARENT_SCOPE)
endfunction()

# sdk_check_imports(<readobj> <exe> <dll>): what the program imports from
# ZOTTA.dll is exactly what the DLL exports, name for name: an import
# library with other decorations links cleanly but leaves the program
# importing names that the DLL lacks.
function(sdk_check_imports readobj exe dll)
    sdk_readobj_names(${readobj} --coff-imports ${exe} "\n  Symbol: " imported)
    sdk_readobj_names(${readobj} --coff-exports ${dll} "\n  Name: " exported)
    list(LENGTH exported count)
    if(NOT imported STREQUAL exported OR NOT count EQUAL 59)
        string(REPLACE ";" "\n  " i "${imported}")
        string(REPLACE ";" "\n  " e "${exported}")
        message(FATAL_ERROR "${exe} imports from ZOTTA.dll:\n  ${i}\nthe DLL exports:\n  ${e}")
    endif()
endfunction()
