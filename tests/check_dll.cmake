cmake_minimum_required(VERSION 3.20)
# Checks the built ZOTTA.dll without running it: the export table holds
# exactly the 49 names, numbered 1 to 49 in the ASCII order of the decorated
# names, then the additions numbered from 50 in the order they were added,
# and the DLL imports only system DLLs. The 32-bit DLL exports the
# decorated names; the 64-bit DLL the plain ones, with the same ordinals.
# Usage: cmake -DOBJDUMP=... -DDLL=ZOTTA.dll -DARCH=x86|x64 -P check_dll.cmake
set(expected
    _RegisterTTYWindow@4 _ttyCreateTTYWindow@24 _ttyProcessTTYCharacter@8
    _ttyEnableTimer@8 _ttyGetTimer@4 _ttySetUseSharedMemFlag@4
    _ttySetSharedTTYhWnd@4 _ttyGetSharedTTYhWnd@0 _ttyGetSourceProcessId@0
    _ttyInsertDupedHandle@8 _ttyEnterMutex@4 _ttyExitMutex@0
    _ttyGetDllVersion@0 _ttyIsTTYWnd@4 _ttyOpenConnection@8
    _ttySetupConnection@4 _ttyCloseConnection@4 _ttyReadCommBlock@12
    _ttyReadCommByte@8 _ttyWriteCommByte@8 _ttyWriteCommBlock@12
    _ttyComStatInQue@4 _ttyComStatOutQue@4 _ttyFlushComm@8
    _ttyGetCommEventMask@8 _ttyReadCommLoop@12 _ttyNewReadCommLoop@12
    _ttyOldReadCommLoop@12 _ttyLLReadCommLoop@12 _ttyReadCommLoop2@20
    _ttyReadCommXBytes@16 _ttySerialSynch@4 _ttyGetBaudRate@4
    _ttySetBaudRate@8 _ttyGetPort@4 _ttySetPort@8 _ttyGetParity@4
    _ttySetParity@8 _ttyIsConnected@4 _ttyGetHostName@8 _ttySetHostName@8
    _ttyGetTCPIPPort@8 _ttySetTCPIPPort@8 _ttyCommToSocket@4
    _ttySocketToComm@4 _ttySocketRecv@12 _ttySocketListen@4
    _ttySocketAccept@8 _ttySocketChangeSettings@8)
list(LENGTH expected count)
if(NOT count EQUAL 49)
    message(FATAL_ERROR "the expected list has ${count} names")
endif()
list(SORT expected COMPARE STRING)
set(additions _ttySetDeviceName@8 _ttyGetDeviceName@12 _ttyListSerialPorts@8
    _ttySocketListenOn@8 _ttySetEmulation@8 _ttyGetEmulation@4 _ttySetHistorySize@8
    _ttyGetScreenText@16 _ttyStartLog@12 _ttyStopLog@4)
list(APPEND expected ${additions})
list(LENGTH expected total)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
if(ARCH STREQUAL x64)
    set(format pei-x86-64)
elseif(ARCH STREQUAL x86)
    set(format pei-i386)
else()
    message(FATAL_ERROR "ARCH must be x86 or x64, not '${ARCH}'")
endif()
if(NOT dump MATCHES "file format ${format}\n")
    message(FATAL_ERROR "${DLL} is not of the file format ${format}")
endif()

# Name table rows after "[Ordinal/Name Pointer] Table": "\t[   N] _Name@K",
# N being the ordinal less the ordinal base.
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" _ "${dump}")
set(base ${CMAKE_MATCH_1})
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
    message(FATAL_ERROR "no export name table in ${DLL}")
endif()
string(SUBSTRING "${dump}" ${at} -1 names)
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" rows "${names}")
set(found)
foreach(row IN LISTS rows)
    string(REGEX MATCH "\\[ *([0-9]+)\\] ([^ \n]+)" _ "${row}")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND found "${ordinal}=${CMAKE_MATCH_2}")
endforeach()
set(want)
set(ordinal 1)
foreach(name IN LISTS expected)
    if(ARCH STREQUAL x64)
        string(REGEX REPLACE "^_([A-Za-z0-9]+)@[0-9]+$" "\\1" name "${name}")
    endif()
    list(APPEND want "${ordinal}=${name}")
    math(EXPR ordinal "${ordinal} + 1")
endforeach()
list(SORT found COMPARE NATURAL)
if(NOT found STREQUAL want)
    string(REPLACE ";" "\n  " f "${found}")
    string(REPLACE ";" "\n  " w "${want}")
    message(FATAL_ERROR "export table differs.\nfound:\n  ${f}\nexpected:\n  ${w}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(allowed kernel32.dll user32.dll gdi32.dll wsock32.dll advapi32.dll msvcrt.dll)
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" dllname "${line}")
    string(TOLOWER "${dllname}" dllname)
    string(STRIP "${dllname}" dllname)
    if(NOT dllname IN_LIST allowed)
        message(FATAL_ERROR "ZOTTA.dll imports ${dllname}")
    endif()
endforeach()
message(STATUS "${ARCH}: ${total} exports in order; imports: ${imports}")
