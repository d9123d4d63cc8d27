#!/bin/bash
# The SDK packages used as a Windows developer uses them, under Wine:
#   - tools/package makes the ZIP and the MSI of the build;
#   - the ZIP holds the install tree, every version string is the build's;
#   - the MSI installs silently into Program Files and into a folder with
#     spaces; each time the files and the uninstall entry are checked, a host
#     is configured with CMake against the installed package, built and run,
#     and a silent uninstall leaves no file, folder or registry key of it;
#   - it installs into a folder two levels below one that does not exist,
#     named with ";" in it, and the uninstall removes every folder the
#     install made;
#   - every install and removal runs without a script engine (Wine's
#     JScript and VBScript are off for msiexec), as where one is missing
#     or blocked;
#   - an older version is replaced by the newer one in the older one's
#     folder (one entry left), and the older one does not replace the
#     newer; the same files packed again, and a rebuild of the same
#     version, each replace it (the rebuild with its own files); an
#     upgrade given INSTALLDIR moves there;
#   - tools/package refuses a 64-bit build of another version;
#   - the unpacked ZIP serves a MinGW and a Microsoft-style host.
# The hosts run without windows (tests/sdk_host/sdk_host.c).
#   tests/host_sdk_packages.sh SOURCE_DIR BUILD_DIR WORK_DIR HARNESS_DIR [X64_BUILD_DIR]
set -euo pipefail
source_dir=$1
build=$2
work=$3
harness=$4
build64=${5:-$build-x64}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# Each Wine program is named on the test's output as it starts, whatever
# its caller does with the program's own output, so that a run that
# stops shows where. The program does not get that output: a process it
# starts may outlive it (Wine's desktop process does), and CTest waits
# for every holder of the test's output to let go.
exec 3>&1
wine_run() {
    echo "$(date +%T) ${1##*/} ${*:2}" >&3
    "$source_dir/tools/wine-run" --harness "$harness" "$@" 3>&-
}
# Wine's own installer and registry tools load nothing of the library's:
# they run on the plain heap, the hosts on the checking one.
wine_tool() {
    ZOTTA_HEAP_CHECK=0 wine_run "$@"
}
# reg.exe's lines end in CR LF.
reg_query() {
    wine_tool reg query "$@" 2>/dev/null | tr -d '\r'
}
reg_value() {
    reg_query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

rm -rf "$work"
mkdir -p "$work"
"$source_dir/tools/package" --no-build --build-dir "$build" --x64-build-dir "$build64" \
    --out "$work/out" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=zotta-$version-windows
zip=$work/out/$name.zip
msi=$work/out/$name.msi
[ "$(ls "$work/out")" = "$(printf '%s\n' "$name.msi" "$name.zip")" ] ||
    fail "the output folder holds $(ls "$work/out" | tr '\n' ' ')"

# A 64-bit tree of another version is refused, and nothing is written.
other=$work/other-x64
mkdir -p "$other/bin"
: >"$other/bin/ZOTTA.dll"
: >"$other/cmake_install.cmake"
echo 'set(CPACK_PACKAGE_VERSION "0.9")' >"$other/CPackConfig.cmake"
if "$source_dir/tools/package" --no-build --build-dir "$build" --x64-build-dir "$other" \
    --out "$work/mixed" >"$work/mixed.log" 2>&1; then
    fail "tools/package took a 64-bit tree of version 0.9 beside $version"
fi
grep -qF "version 0.9" "$work/mixed.log" || fail "tools/package did not say why: $(cat "$work/mixed.log")"
[ -z "$(ls -A "$work/mixed" 2>/dev/null)" ] || fail "tools/package wrote $(ls "$work/mixed")"

# ---- The ZIP: the install tree under one folder ----
mkdir -p "$work/zip"
(cd "$work/zip" && unzip -q "$zip")
tree=$work/zip/$name
[ "$(ls "$work/zip")" = "$name" ] || fail "the ZIP's top level is $(ls "$work/zip")"
(cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/zip-files"
expected="README.txt bin/ZOTTA.dll bin/zottaterm.exe docs/API.md docs/PERFORMANCE.md
include/zotta.h lib/cmake/zotta/zottaConfig.cmake lib/cmake/zotta/zottaConfigVersion.cmake
lib/libzotta.dll.a lib/zotta.def lib/zotta.lib"
kinds=bin/ZOTTA.dll
if [ -d "$tree/bin/x64" ]; then
    expected="$expected bin/x64/ZOTTA.dll bin/x64/zottaterm.exe
lib/x64/libzotta.dll.a lib/x64/zotta.def lib/x64/zotta.lib"
    kinds="$kinds bin/x64/ZOTTA.dll"
fi
echo $expected | tr ' ' '\n' | LC_ALL=C sort >"$work/expected-files"
diff -u "$work/expected-files" "$work/zip-files" >&2 || fail "the ZIP's files differ"

# ---- One version everywhere ----
for dll in $kinds; do
    # VS_FIXEDFILEINFO's file and product versions and the two strings.
    python3 - "$tree/$dll" "$version" <<'EOF' || fail "VERSIONINFO of $dll is not $version"
import struct, sys
data = open(sys.argv[1], "rb").read()
major, minor = (int(x) for x in sys.argv[2].split(".")[:2])
at = data.find(struct.pack("<I", 0xFEEF04BD))
fixed = struct.unpack("<6I", data[at:at + 24])
ok = at >= 0 and fixed[2] == fixed[4] == (major << 16 | minor) and fixed[3] == fixed[5] == 0
for key in ("FileVersion", "ProductVersion"):
    tag = (key + "\0").encode("utf-16-le")
    start = data.find(tag) + len(tag)
    start += start % 4  # values start on a 32-bit boundary
    text = data[start:data.find(b"\0\0", start) + 1].decode("utf-16-le")
    ok = ok and text == sys.argv[2]
sys.exit(0 if ok else 1)
EOF
done
grep -q "^set(PACKAGE_VERSION \"$version\")$" "$tree/lib/cmake/zotta/zottaConfigVersion.cmake" ||
    fail "the CMake package's version is not $version"
msiinfo export "$msi" Property | tr -d '\r' >"$work/msi-properties"
property() {
    sed -n "s/^$1\t//p" "$work/msi-properties"
}
[ "$(property ProductVersion)" = "$version" ] || fail "ProductVersion is $(property ProductVersion)"
[ "$(property ProductName)" = "ZOTTA $version" ] || fail "ProductName is $(property ProductName)"
product_code=$(property ProductCode)
upgrade_code=$(property UpgradeCode)
# What the searches find reaches the elevated part of an install that ran
# them in its user interface (Wine runs every install in one process).
for searched in INSTALLDIR ZOTTA_MADE_FOLDERS; do
    echo ";$(property SecureCustomProperties);" | grep -qF ";$searched;" ||
        fail "$searched is not a secure property"
done

# ---- Hosts built against a tree ----
# host_against <tree> <build dir> <toolchain> [bin/x64]: find_package(zotta)
# in that tree, build, run with the DLL of its kind.
host_against() {
    cmake -S "$source_dir/tests/sdk_host" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$3" \
        -Dzotta_DIR="$1/lib/cmake/zotta" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "configure $2"; }
    cmake --build "$2" >>"$2.log" 2>&1 || { cat "$2.log" >&2; fail "build $2"; }
    grep -qF "=$1/lib/cmake/zotta" "$2/CMakeCache.txt" || fail "$2 did not take zotta from $1"
    cmp -s "$2/ZOTTA.dll" "$1/${4:-bin}/ZOTTA.dll" || fail "$2 runs another ZOTTA.dll than $1's"
    wine_run "$2/sdk_host.exe" >"$2.out" 2>&1 || true
    grep -q "all checks passed" "$2.out" || { cat "$2.out" >&2; fail "the host in $2"; }
    ! grep -q ":err:heap:" "$2.out" || { cat "$2.out" >&2; fail "the host in $2 damaged its heap"; }
}
mingw=$source_dir/cmake/mingw-i686.cmake
host_against "$tree" "$work/zip-host-mingw" "$mingw"
host_against "$tree" "$work/zip-host-msvc" "$source_dir/tests/sdk_host/msvc-i686.cmake"
if [ -d "$tree/bin/x64" ]; then
    host_against "$tree" "$work/zip-host-mingw64" "$source_dir/cmake/mingw-x86_64.cmake" bin/x64
    host_against "$tree" "$work/zip-host-msvc64" "$source_dir/tests/sdk_host/msvc-x86_64.cmake" bin/x64
fi

# ---- The MSI ----
. "$harness/env"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
installer_cache=$WINEPREFIX/drive_c/windows/Installer

# A GUID as Windows Installer's registry keys spell it.
packed() {
    local g=${1//[\{\}-]/} out="" i
    out=$(echo "${g:0:8}" | rev)$(echo "${g:8:4}" | rev)$(echo "${g:12:4}" | rev)
    for i in 16 18 20 22 24 26 28 30; do
        out=$out${g:$((i + 1)):1}${g:$i:1}
    done
    echo "$out"
}
# The uninstall entries named "ZOTTA ...", one key a line.
uninstall_entries() {
    reg_query "$uninstall_key" /s | awk '
        /^HKEY_/ { key = $0 }
        /^ +DisplayName +REG_SZ +ZOTTA / { print key }'
}
# check_installed <version> <product code> <windows folder>: files, entry.
check_installed() {
    local dir key
    dir=$(readlink -f "$(wine_tool winepath -u "$3" 2>/dev/null | tr -d "\r")")
    (cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed-files"
    diff -u "$work/zip-files" "$work/installed-files" >&2 || fail "the files in $3 differ from the ZIP's"
    key="$uninstall_key\\$2"
    [ "$(reg_value "$key" DisplayName)" = "ZOTTA $1" ] || fail "no uninstall entry $key"
    [ "$(reg_value "$key" DisplayVersion)" = "$1" ] || fail "the entry's version is not $1"
    [ "$(reg_value "$key" InstallLocation)" = "$3\\" ] ||
        fail "the entry's install location is $(reg_value "$key" InstallLocation), not $3\\"
    [ "$(uninstall_entries | wc -l)" = 1 ] || fail "more than one uninstall entry of ZOTTA"
    installed_dir=$dir
}
# check_gone <windows folder> <product code>...: no file, folder or key left.
check_gone() {
    local dir=$1 code
    shift
    [ ! -e "$dir" ] || fail "$dir is left: $(find "$dir" | head -5)"
    [ -z "$(uninstall_entries)" ] || fail "an uninstall entry is left: $(uninstall_entries)"
    ls "$installer_cache" 2>/dev/null | diff -q "$work/cache-before" - >/dev/null ||
        fail "the installer cache keeps a package"
    wine_tool regedit /E "$work/software.reg" 'HKEY_LOCAL_MACHINE\Software'
    wine_tool regedit /E "$work/user.reg" 'HKEY_CURRENT_USER\Software'
    cat "$work/software.reg" "$work/user.reg" | iconv -f utf-16 -t utf-8 >"$work/registry"
    for code in "$@" "$upgrade_code"; do
        code=${code//[\{\}]/}
        ! grep -qiF -e "$code" -e "$(packed "$code")" "$work/registry" ||
            fail "the registry keeps $code: $(grep -iF -e "$code" -e "$(packed "$code")" "$work/registry" | head -3)"
    done
    # The package's own key and names (not any path that happens to hold
    # the word, as a build folder may).
    local own=(-e '\Software\ZOTTA]' -e '\Software\ZOTTA\' -e '\Wow6432Node\ZOTTA' -e '"ZOTTA ')
    ! grep -qF "${own[@]}" "$work/registry" ||
        fail "the registry keeps $(grep -F "${own[@]}" "$work/registry" | head -3)"
}

program_files=$(wine_tool cmd /c 'echo %ProgramFiles%' 2>/dev/null | tr -d '\r')
# What a failed run may have left in the harness's prefix goes first.
for key in $(uninstall_entries); do
    wine_tool msiexec /x "${key##*\\}" /qn || true
done
program_files_unix=$(readlink -f "$(wine_tool winepath -u "$program_files" 2>/dev/null | tr -d '\r')")
# Folders two levels below one that does not exist; the ";" in their
# names is no separator.
made_dir='C:\SDK;Kits\New;Dir\ZOTTA'
made_top_unix="$WINEPREFIX/drive_c/SDK;Kits"
rm -rf "$WINEPREFIX/drive_c/Dev Kits" "$made_top_unix" "$program_files_unix/ZOTTA "*
wine_tool reg delete 'HKLM\Software\ZOTTA' /f >/dev/null 2>&1 || true
# No script engine for Windows Installer from here on (Wine's per-program
# DLL overrides; the custom action server is msiexec too).
script_off='HKCU\Software\Wine\AppDefaults\msiexec.exe\DllOverrides'
for engine in jscript vbscript; do
    wine_tool reg add "$script_off" /v "$engine" /t REG_SZ /d "" /f >/dev/null ||
        fail "could not turn $engine off for msiexec"
done
trap 'wine_tool reg delete "${script_off%\\DllOverrides}" /f >/dev/null 2>&1 || true' EXIT
ls "$installer_cache" 2>/dev/null >"$work/cache-before" || true

default_dir="$program_files\\ZOTTA $version"
wine_tool msiexec /i "$msi" /qn || fail "msiexec /i into the default folder"
check_installed "$version" "$product_code" "$default_dir"
host_against "$installed_dir" "$work/installed-host" "$mingw"
wine_tool msiexec /x "$msi" /qn || fail "msiexec /x"
check_gone "$installed_dir" "$product_code"

# A folder with spaces inside one that the user made.
mkdir -p "$WINEPREFIX/drive_c/Dev Kits"
custom_dir='C:\Dev Kits\ZOTTA SDK'
wine_tool msiexec /i "$msi" /qn "INSTALLDIR=$custom_dir" || fail "msiexec /i INSTALLDIR=$custom_dir"
check_installed "$version" "$product_code" "$custom_dir"
host_against "$installed_dir" "$work/custom-host" "$mingw"
wine_tool msiexec /x "$msi" /qn || fail "msiexec /x of $custom_dir"
check_gone "$installed_dir" "$product_code"
[ -z "$(ls -A "$WINEPREFIX/drive_c/Dev Kits")" ] || fail "C:\\Dev Kits is not empty"
rmdir "$WINEPREFIX/drive_c/Dev Kits"

# A folder two levels below one that does not exist: the uninstall takes
# the folders the install made, the top one included.
wine_tool msiexec /i "$msi" /qn "INSTALLDIR=$made_dir" || fail "msiexec /i INSTALLDIR=$made_dir"
check_installed "$version" "$product_code" "$made_dir"
wine_tool msiexec /x "$msi" /qn || fail "msiexec /x of $made_dir"
check_gone "$installed_dir" "$product_code"
[ ! -e "$made_top_unix" ] || fail "the uninstall left $(find "$made_top_unix" | head -3)"

# ---- Upgrades ----
# The same tree as an older version, packed again as this version, and as
# a rebuild of this version whose README differs.
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
if [ "$minor" -gt 0 ]; then older=$major.$((minor - 1)); else older=$((major - 1)).99; fi
older_msi=$work/zotta-$older-windows.msi
cmake -DTREE="$tree" -DVERSION="$older" -DOUT="$older_msi" \
    -DWORK="$work/older-msi" -P "$source_dir/cmake/msi.cmake" >/dev/null
repacked_msi=$work/repacked/$name.msi
cmake -DTREE="$tree" -DVERSION="$version" -DOUT="$repacked_msi" \
    -DWORK="$work/repacked-msi" -P "$source_dir/cmake/msi.cmake" >/dev/null
rebuilt_tree=$work/rebuilt/$name
mkdir -p "$work/rebuilt"
cp -a "$tree" "$rebuilt_tree"
echo "Rebuilt." >>"$rebuilt_tree/README.txt"
rebuilt_msi=$work/rebuilt/$name.msi
cmake -DTREE="$rebuilt_tree" -DVERSION="$version" -DOUT="$rebuilt_msi" \
    -DWORK="$work/rebuilt-msi" -P "$source_dir/cmake/msi.cmake" >/dev/null
code_of() {
    msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'
}
older_code=$(code_of "$older_msi")
repacked_code=$(code_of "$repacked_msi")
rebuilt_code=$(code_of "$rebuilt_msi")
# Windows Installer refuses a package of an installed product code that
# is not the installed package (Wine takes it for the installed one):
# each package is a product of its own.
[ "$(printf '%s\n' "$product_code" "$repacked_code" "$rebuilt_code" | sort -u | wc -l)" = 3 ] ||
    fail "two packages have one product code: $product_code $repacked_code $rebuilt_code"
# readme_is <tree>: the installed README is that tree's.
readme_is() {
    cmp -s "$installed_dir/README.txt" "$1/README.txt" || fail "the installed README is not that of $1"
}

# The older version in a folder of its own; the newer one, given no
# INSTALLDIR, goes into that folder.
wine_tool msiexec /i "$older_msi" /qn "INSTALLDIR=$made_dir" || fail "msiexec /i of $older"
check_installed "$older" "$older_code" "$made_dir"
wine_tool msiexec /i "$msi" /qn || fail "msiexec /i of $version over $older"
check_installed "$version" "$product_code" "$made_dir"
! reg_query "$uninstall_key\\$older_code" | grep -q DisplayName || fail "the entry of $older is left"
if wine_tool msiexec /i "$older_msi" /qn; then
    fail "$older was installed over $version"
fi
check_installed "$version" "$product_code" "$made_dir"
# The same files packed again replace the first build: one entry.
wine_tool msiexec /i "$repacked_msi" /qn || fail "msiexec /i of $version packed again"
check_installed "$version" "$repacked_code" "$made_dir"
# The rebuild replaces that: one entry, its own files.
wine_tool msiexec /i "$rebuilt_msi" /qn || fail "msiexec /i of the rebuilt $version"
check_installed "$version" "$rebuilt_code" "$made_dir"
readme_is "$rebuilt_tree"
# Given INSTALLDIR, an upgrade moves: the first build over the rebuild, into
# a folder with spaces; the old folder goes with the folders made for it.
mkdir -p "$WINEPREFIX/drive_c/Dev Kits"
wine_tool msiexec /i "$msi" /qn "INSTALLDIR=$custom_dir" || fail "msiexec /i of $version into $custom_dir"
check_installed "$version" "$product_code" "$custom_dir"
readme_is "$tree"
[ ! -e "$made_top_unix" ] || fail "the move left $(find "$made_top_unix" | head -3)"
wine_tool msiexec /x "$msi" /qn || fail "msiexec /x after the upgrades"
check_gone "$installed_dir" "$product_code" "$older_code" "$repacked_code" "$rebuilt_code"
[ -z "$(ls -A "$WINEPREFIX/drive_c/Dev Kits")" ] || fail "C:\\Dev Kits is not empty"
rmdir "$WINEPREFIX/drive_c/Dev Kits"
echo "ZIP and MSI of ZOTTA $version checked"
