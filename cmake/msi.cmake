# Writes zotta-<version>-windows.msi from an install tree, with wixl.
# The package installs the tree under Program Files in "ZOTTA <version>",
# or where INSTALLDIR= says; one component per file. Its product code is
# derived from the version, its upgrade code is fixed: a newer version
# removes an older one first (major upgrade), and an older one refuses to
# replace a newer.
# Windows Installer under Wine removes the files of a custom INSTALLDIR at
# uninstall only when INSTALLDIR is known again: the folder is remembered
# in the registry and read back (RegistrySearch), with a RemoveFolder for
# the install folder itself. The uninstall entry's install location is set
# by a property action (type 51), since wixl takes no SetProperty; nor does
# it take Platform=, and it reads Source paths relative to where it runs:
# it runs in the tree.
# Usage: cmake -DTREE=<install tree> -DVERSION=<x.y> -DOUT=<file.msi>
#              [-DWORK=<scratch dir>] -P msi.cmake
cmake_minimum_required(VERSION 3.20)
find_program(WIXL NAMES wixl REQUIRED)
if(NOT WORK)
    set(WORK ${OUT}.work)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(upgrade_code 7C3E9A41-5B2D-4E8F-9A61-2D4B8C0E5F17)
string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${VERSION}" TYPE SHA1 UPPER)
set(remember_key "Software\\ZOTTA\\${VERSION}")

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
string(UUID remember_guid NAMESPACE ${upgrade_code} NAME "${VERSION}/InstallDir" TYPE SHA1 UPPER)

file(WRITE ${WORK}/zotta.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${product_code}\" Name=\"ZOTTA ${VERSION}\" Language=\"1033\"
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
    <CustomAction Id=\"SetInstallLocation\" Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\"
                  Execute=\"immediate\" Impersonate=\"yes\"/>
    <InstallExecuteSequence>
      <Custom Action=\"SetInstallLocation\" Sequence=\"1001\"/>
    </InstallExecuteSequence>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"ProgramFilesFolder\">
        <Directory Id=\"INSTALLDIR\" Name=\"ZOTTA ${VERSION}\">
          <Component Id=\"c_install_dir\" Guid=\"${remember_guid}\">
            <RegistryValue Root=\"HKLM\" Key=\"${remember_key}\" Name=\"InstallDir\" Type=\"string\"
                           Value=\"[INSTALLDIR]\" KeyPath=\"yes\"/>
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
execute_process(COMMAND ${WIXL} -o ${out} ${WORK}/zotta.wxs
    WORKING_DIRECTORY ${TREE} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wixl failed on ${WORK}/zotta.wxs:\n${log}")
endif()
message(STATUS "${out}: ZOTTA ${VERSION}, product code {${product_code}}")
