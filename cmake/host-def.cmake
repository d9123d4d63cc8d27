# Writes a .def derived from zotta.def, the one list of exports, without
# its internal aliases:
#   default          the list for dlltool's 32-bit import libraries: each
#                    name without its leading underscore
#                    (--add-stdcall-underscore puts it back);
#   -DDECORATED=ON   the 32-bit list for Microsoft-style librarians
#                    (lld-link /def, lib /def): each name as the DLL exports
#                    it, "_name@bytes", which they take as decorated and
#                    import by that very name;
#   -DPLAIN=ON       the list of the 64-bit DLL and its import libraries: the
#                    plain names (x86-64 has no stdcall decoration), each with
#                    the ordinal it has in the 32-bit DLL.
# Usage: cmake -DIN=zotta.def -DOUT=out.def [-DDECORATED=ON|-DPLAIN=ON] -P host-def.cmake
file(STRINGS ${IN} lines)
set(out "LIBRARY ZOTTA.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+_(([A-Za-z0-9_]+)@[0-9]+)[ \t]*=[^@]*@[0-9]+[ \t]+(@[0-9]+)")
        if(PLAIN)
            string(APPEND out "    ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}\n")
        elseif(DECORATED)
            string(APPEND out "    _${CMAKE_MATCH_1} ${CMAKE_MATCH_3}\n")
        else()
            string(APPEND out "    ${CMAKE_MATCH_1} ${CMAKE_MATCH_3}\n")
        endif()
    endif()
endforeach()
file(WRITE ${OUT} "${out}")
