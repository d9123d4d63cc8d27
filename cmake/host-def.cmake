# Writes the .def that dlltool turns into import libraries: the export list
# of zotta.def with the leading underscore taken off each name (dlltool's
# --add-stdcall-underscore puts it back) and without the internal aliases.
# Usage: cmake -DIN=zotta.def -DOUT=zotta-host.def -P host-def.cmake
file(STRINGS ${IN} lines)
set(out "LIBRARY ZOTTA.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+_([A-Za-z0-9_]+@[0-9]+)[ \t]*=[^@]*@[0-9]+[ \t]+(@[0-9]+)")
        string(APPEND out "    ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    endif()
endforeach()
file(WRITE ${OUT} "${out}")
