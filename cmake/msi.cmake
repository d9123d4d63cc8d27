# Writes zotta-<version>-windows.msi from an install tree, with wixl.
# The package installs the tree under Program Files in "ZOTTA <version>",
# or where INSTALLDIR= says; one component per file. Its upgrade code is
# fixed and every package is a product of its own (a new product code each
# time it is written: Windows Installer refuses a package whose product
# code is installed from another package), so that a newer version, or
# the same version packed again, removes the installed one first (major
# upgrade), and an older one refuses to replace a newer. wixl writes a
# major upgrade's version range without its upper end, and marks no
# property of its own secure; the Upgrade table is mended after it so that
# the range takes the same version too, and the Property table so that the
# properties the searches set reach the elevated part of an install.
# The install folder is remembered in the registry under a key of no
# version (Software\ZOTTA) and read back (RegistrySearch), so that an
# upgrade without INSTALLDIR= installs where the older version is, and an
# uninstall under Wine removes the files of a custom INSTALLDIR; an
# INSTALLDIR= given is kept aside before the search and put back after it.
# The folders above INSTALLDIR that the install makes are remembered there
# too and removed by the uninstall once empty (cmake/msi_folders.c, a
# custom action DLL built here with the 32-bit cross compiler, the kind
# that a package of no platform runs: one action finds them at install, a
# deferred one removes them, in the system's context as the standard
# actions do, after every standard action that removes files or folders);
# the install folder itself goes with a RemoveFolder. No action is a
# script, so that no install fails where the script engine is missing or
# blocked (error 2738). The uninstall entry's install location
# is set by a property action (type 51), since wixl takes no SetProperty;
# nor does it take Platform=, and it reads Source paths relative to where
# it runs: it runs in the tree.
# Usage: cmake -DTREE=<install tree> -DVERSION=<x.y> -DOUT=<file.msi>
#              [-DWORK=<scratch dir>] -P msi.cmake
cmake_minimum_required(VERSION 3.20)
find_program(WIXL NAMES wixl REQUIRED)
find_program(MSIINFO NAMES msiinfo REQUIRED)
find_program(MSIBUILD NAMES msibuild REQUIRED)
find_program(MINGW_CC NAMES i686-w64-mingw32-gcc REQUIRED)
if(NOT WORK)
    set(WORK ${OUT}.work)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(upgrade_code 7C3E9A41-5B2D-4E8F-9A61-2D4B8C0E5F17)
set(remember_key "Software\\ZOTTA")

# An MSI identifier for a path: letters, digits and underscores.
function(msi_id prefix path var)
    string(MAKE_C_IDENTIFIER "${path}" id)
    set(${var} "${prefix}_${id}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${TREE} ${TREE}/*)
list(SORT files)
if(NOT files)
    message(FATAL_ERROR "no files in ${TREE}")
endif()
set(dirs)
foreach(file IN LISTS files)
    get_filename_component(dir ${file} DIRECTORY)
    while(dir)
        list(APPEND dirs ${dir})
        get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
list(SORT dirs)

# <Directory> elements nested as the tree, each with its files' components.
# The folders go with their last file; none is listed in CreateFolder,
# which would make Wine keep it at uninstall.
function(msi_directory dir indent var)
    set(xml "")
    foreach(file IN LISTS files)
        get_filename_component(parent "${file}" DIRECTORY)
        if(parent STREQUAL dir)
            get_filename_component(name ${file} NAME)
            msi_id(c ${file} component)
            msi_id(f ${file} id)
            string(UUID guid NAMESPACE ${upgrade_code} NAME "${VERSION}/${file}" TYPE SHA1 UPPER)
            string(APPEND xml "${indent}<Component Id=\"${component}\" Guid=\"${guid}\">\n"
                "${indent}  <File Id=\"${id}\" Name=\"${name}\" Source=\"${file}\" KeyPath=\"yes\"/>\n"
                "${indent}</Component>\n")
        endif()
    endforeach()
    foreach(sub IN LISTS dirs)
        get_filename_component(parent "${sub}" DIRECTORY)
        if(parent STREQUAL dir)
            get_filename_component(name ${sub} NAME)
            msi_id(d ${sub} id)
            msi_directory("${sub}" "${indent}  " inner)
            string(APPEND xml "${indent}<Directory Id=\"${id}\" Name=\"${name}\">\n"
                "${inner}${indent}</Directory>\n")
        endif()
    endforeach()
    set(${var} "${xml}" PARENT_SCOPE)
endfunction()
msi_directory("" "          " tree_xml)

set(ids)
set(refs "")
foreach(file IN LISTS files)
    msi_id(c ${file} component)
    list(APPEND ids ${component})
    string(APPEND refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
foreach(dir IN LISTS dirs)
    msi_id(d ${dir} id)
    list(APPEND ids ${id})
endforeach()
list(LENGTH ids count)
list(REMOVE_DUPLICATES ids)
list(LENGTH ids unique)
if(NOT count EQUAL unique)
    message(FATAL_ERROR "two paths in ${TREE} map to one MSI identifier")
endif()
# The remembered folders' component has the same key path in every
# version, so it keeps one GUID.
string(UUID remember_guid NAMESPACE ${upgrade_code} NAME "InstallDir" TYPE SHA1 UPPER)
# The custom actions' DLL: its two entry points exported by their plain
# names (no "@4"), as the CustomAction table names them.
execute_process(COMMAND ${MINGW_CC} -std=c11 -O2 -Wall -Wextra -Werror -shared -s
        -static-libgcc -Wl,--kill-at -o ${WORK}/msi_folders.dll
        ${CMAKE_CURRENT_LIST_DIR}/msi_folders.c -lmsi
    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installer's custom actions did not build:\n${log}")
endif()
# wixl takes Source paths relative to the folder it runs in only.
file(RELATIVE_PATH folders_dll ${TREE} ${WORK}/msi_folders.dll)

file(WRITE ${WORK}/zotta.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"*\" Name=\"ZOTTA ${VERSION}\" Language=\"1033\"
           Version=\"${VERSION}\" Manufacturer=\"ZOTTA developers\" UpgradeCode=\"${upgrade_code}\">
    <Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"
             Description=\"ZOTTA ${VERSION} SDK\" Manufacturer=\"ZOTTA developers\"
             Comments=\"ZOTTA.dll, its import libraries, header, CMake package and guide\"/>
    <Media Id=\"1\" Cabinet=\"zotta.cab\" EmbedCab=\"yes\"/>
    <MajorUpgrade DowngradeErrorMessage=\"A newer version of ZOTTA is already installed.\"/>
    <Property Id=\"INSTALLDIR\">
      <RegistrySearch Id=\"RememberedInstallDir\" Root=\"HKLM\" Key=\"${remember_key}\"
                      Name=\"InstallDir\" Type=\"raw\"/>
    </Property>
    <Property Id=\"ZOTTA_MADE_FOLDERS\">
      <RegistrySearch Id=\"RememberedMadeFolders\" Root=\"HKLM\" Key=\"${remember_key}\"
                      Name=\"MadeFolders\" Type=\"raw\"/>
    </Property>
    <Binary Id=\"msi_folders_dll\" SourceFile=\"${folders_dll}\"/>
    <CustomAction Id=\"SetInstallLocation\" Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\"
                  Execute=\"immediate\" Impersonate=\"yes\"/>
    <CustomAction Id=\"FindMadeFolders\" BinaryKey=\"msi_folders_dll\" DllEntry=\"FindMadeFolders\"
                  Execute=\"immediate\" Return=\"check\"/>
    <CustomAction Id=\"SetRemoveMadeFolders\" Property=\"RemoveMadeFolders\" Value=\"[ZOTTA_MADE_FOLDERS]\"
                  Execute=\"immediate\"/>
    <CustomAction Id=\"RemoveMadeFolders\" BinaryKey=\"msi_folders_dll\" DllEntry=\"RemoveMadeFolders\"
                  Execute=\"deferred\" Impersonate=\"no\" Return=\"ignore\"/>
    <CustomAction Id=\"KeepGivenInstallDir\" Property=\"GivenInstallDir\" Value=\"[INSTALLDIR]\"
                  Execute=\"immediate\"/>
    <CustomAction Id=\"UseGivenInstallDir\" Property=\"INSTALLDIR\" Value=\"[GivenInstallDir]\"
                  Execute=\"immediate\"/>
    <InstallUISequence>
      <Custom Action=\"KeepGivenInstallDir\" Sequence=\"49\"/>
      <Custom Action=\"UseGivenInstallDir\" Sequence=\"51\">GivenInstallDir</Custom>
    </InstallUISequence>
    <InstallExecuteSequence>
      <Custom Action=\"KeepGivenInstallDir\" Sequence=\"49\"/>
      <Custom Action=\"UseGivenInstallDir\" Sequence=\"51\">GivenInstallDir</Custom>
      <Custom Action=\"SetInstallLocation\" Sequence=\"1001\"/>
      <Custom Action=\"FindMadeFolders\" Sequence=\"1002\">NOT Installed</Custom>
      <Custom Action=\"SetRemoveMadeFolders\" Sequence=\"1003\">REMOVE=\"ALL\"</Custom>
      <Custom Action=\"RemoveMadeFolders\" Sequence=\"6590\">REMOVE=\"ALL\"</Custom>
    </InstallExecuteSequence>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"ProgramFilesFolder\">
        <Directory Id=\"INSTALLDIR\" Name=\"ZOTTA ${VERSION}\">
          <Component Id=\"c_install_dir\" Guid=\"${remember_guid}\">
            <RegistryValue Root=\"HKLM\" Key=\"${remember_key}\" Name=\"InstallDir\" Type=\"string\"
                           Value=\"[INSTALLDIR]\" KeyPath=\"yes\"/>
            <RegistryValue Root=\"HKLM\" Key=\"${remember_key}\" Name=\"MadeFolders\" Type=\"string\"
                           Value=\"[ZOTTA_MADE_FOLDERS]\"/>
            <RemoveFolder Id=\"r_install_dir\" On=\"uninstall\"/>
          </Component>
${tree_xml}        </Directory>
      </Directory>
    </Directory>
    <Feature Id=\"Complete\" Title=\"ZOTTA ${VERSION}\" Level=\"1\">
      <ComponentRef Id=\"c_install_dir\"/>
${refs}    </Feature>
  </Product>
</Wix>
")

get_filename_component(out ${OUT} ABSOLUTE)
# wixl writes no folder for its output, and says nothing when it is missing.
get_filename_component(out_dir ${out} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(COMMAND ${WIXL} -o ${out} ${WORK}/zotta.wxs
    WORKING_DIRECTORY ${TREE} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wixl failed on ${WORK}/zotta.wxs:\n${log}")
endif()

# The major upgrade's range: up to this version, this version included
# (msidbUpgradeAttributesVersionMaxInclusive, 0x200), so that a package
# of the same version replaces the installed one.
execute_process(COMMAND ${MSIINFO} export ${out} Upgrade
    OUTPUT_FILE ${WORK}/Upgrade.idt RESULT_VARIABLE rc)
file(STRINGS ${WORK}/Upgrade.idt rows)
set(table "")
set(mended 0)
foreach(row IN LISTS rows)
    string(REPLACE "\r" "" row "${row}")
    string(REPLACE "\t" ";" fields "${row}")
    list(LENGTH fields count)
    if(count EQUAL 7)
        list(GET fields 6 action)
        list(GET fields 4 attributes)
        if(action STREQUAL "WIX_UPGRADE_DETECTED")
            math(EXPR attributes "${attributes} | 0x200")
            list(REMOVE_AT fields 4)
            list(INSERT fields 4 ${attributes})
            math(EXPR mended "${mended} + 1")
        endif()
    endif()
    string(REPLACE ";" "\t" row "${fields}")
    string(APPEND table "${row}\r\n")
endforeach()
if(NOT rc EQUAL 0 OR NOT mended EQUAL 1)
    message(FATAL_ERROR "no major upgrade row in the Upgrade table of ${out}")
endif()
file(WRITE ${WORK}/Upgrade.idt "${table}")
execute_process(COMMAND ${MSIBUILD} ${out} -i ${WORK}/Upgrade.idt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msibuild could not write the Upgrade table of ${out}")
endif()

# The properties that AppSearch sets are secure: an install with its user
# interface runs the search there, and passes only secure properties to
# the elevated part for a user who is not an administrator.
execute_process(COMMAND ${MSIINFO} export ${out} Property
    OUTPUT_FILE ${WORK}/Property.idt RESULT_VARIABLE rc)
file(READ ${WORK}/Property.idt table)
string(REGEX REPLACE "(\nSecureCustomProperties\t[^\r\n]+)" "\\1;INSTALLDIR;ZOTTA_MADE_FOLDERS"
    mended "${table}")
if(NOT rc EQUAL 0 OR mended STREQUAL table)
    message(FATAL_ERROR "no SecureCustomProperties in the Property table of ${out}")
endif()
file(WRITE ${WORK}/Property.idt "${mended}")
execute_process(COMMAND ${MSIBUILD} ${out} -i ${WORK}/Property.idt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msibuild could not write the Property table of ${out}")
endif()
string(REGEX MATCH "\nProductCode\t([^\r\n]+)" code_row "${mended}")
message(STATUS "${out}: ZOTTA ${VERSION}, product code ${CMAKE_MATCH_1}")
