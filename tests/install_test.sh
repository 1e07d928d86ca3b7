#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and builds against it, with
# <prefix>/include alone on the include path: examples/embedding (the full
# classes, <rtfreport/engine/report/vudoro.h>) and examples/frontdoor
# (<rtfreport/rtfreport.h>), each with the CMake package and with
# pkg-config. Every program of docs/embedding.md is run and its output
# checked; the version macros must be the project's; the installed tool
# must run.
#
# usage: install_test.sh SOURCE_DIR BUILD_DIR CONFIG CMAKE CXX LIBDIR [FLAGS]
#   LIBDIR  CMAKE_INSTALL_LIBDIR of the build, relative to the prefix
#   FLAGS   compiler and linker flags the example needs to link the build's
#           libraries (the sanitizer flags of an instrumented build)
set -euo pipefail
src=$1 build=$2 config=$3 cmake=$4 cxx=$5 libdir=$6 flags=${7:-}
example=$src/examples/embedding

work=$(mktemp -d "${TMPDIR:-/tmp}/rtfreport-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install_test: $*" >&2
  exit 1
}

# Runs a command quietly, showing its output when it fails.
quiet() {
  local log
  log=$(mktemp "$work/step.XXXXXX")
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "failed: $*"; }
}

# The report the example writes, read as text (control words and braces
# taken out): the variable, one line per record, and a total only a real
# scan adds up; no keyword left as typed (a typed backslash is "\\" in RTF).
check_report() {
  local report=$1 text line
  text=$(sed -E 's/\\[a-z]+-?[0-9]* ?//g; s/[{}]//g' "$report")
  for line in 'Customer balances' \
    'Alfreds Futterkiste (Berlin): 1200.50' \
    "Bon app' (Marseille): 310.25" \
    'Wolski Zajazd (Warszawa): 89.25' \
    'Total: 1600.00'; do
    grep -qxF -- "$line" <<<"$text" || fail "$report lacks the line '$line'; its text:"$'\n'"$text"
  done
  # shellcheck disable=SC1003  # two backslashes, not an escaped quote
  if grep -qF '\\' "$report"; then
    fail "$report still holds keywords:"$'\n'"$(cat "$report")"
  fi
}

quiet "$cmake" --install "$build" --config "$config" --prefix "$prefix"

# Every header an installed header includes is installed too, and all are
# included through the package's own folder, with <prefix>/include alone on
# the include path.
include_root=$prefix/include
while IFS= read -r included; do
  [ -f "$include_root/$included" ] || fail "an installed header includes $included, which is not installed"
done < <(grep -rhoE '^#include <rtfreport/[^>]+>' "$include_root/rtfreport" | sed -E 's/^#include <(.*)>$/\1/' | sort -u)
if grep -rnE '^#include "' "$include_root/rtfreport"; then
  fail "installed headers include others by a quoted path instead of <rtfreport/...>"
fi

# The version the installed headers and the .pc file give is the project's.
version=$(sed -nE 's/^project\(rtfreport VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in $src/CMakeLists.txt"
IFS=. read -r major minor patch <<<"$version"
# Through the front door's header, which must bring <rtfreport/version.h>.
cat >"$work/version_check.cpp" <<END
#include <rtfreport/rtfreport.h>
#include <string_view>
static_assert(RTFREPORT_VERSION_MAJOR == $major && RTFREPORT_VERSION_MINOR == $minor &&
              RTFREPORT_VERSION_PATCH == $patch, "the version macros are not $version");
static_assert(std::string_view(RTFREPORT_VERSION_STRING) == "$version");
static_assert(RTFREPORT_VERSION_NUMBER == $major * 10000 + $minor * 100 + $patch);
END
quiet "$cxx" -std=c++20 -fsyntax-only -I"$include_root" "$work/version_check.cpp"

[ -f "$prefix/share/man/man1/rtfreport.1" ] || fail "the man page is not installed"
out=$("$prefix/bin/rtfreport" --help 2>&1) || fail "rtfreport --help failed: $out"
grep -q '^usage: rtfreport' <<<"$out" || fail "rtfreport --help printed: $out"

# With CMake: find_package(rtfreport) must come from this prefix.
# The programs need no debug information of their own, and linking without
# it (the installed libraries have theirs) takes a good part less time.
nodebug=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--strip-debug)
quiet "$cmake" -S "$example" -B "$work/cmake-build" -DCMAKE_BUILD_TYPE="$config" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" "${nodebug[@]}"
grep -qx "rtfreport_DIR:PATH=$prefix/$libdir/cmake/rtfreport" "$work/cmake-build/CMakeCache.txt" ||
  fail "find_package(rtfreport) did not use $prefix"
quiet "$cmake" --build "$work/cmake-build" --parallel 2
"$work/cmake-build/embedding_example" >"$work/cmake-report.rtf" || fail "the CMake-built example failed"
check_report "$work/cmake-report.rtf"

# The other programs of docs/embedding.md, each run and its output checked.
run_example() {
  local name=$1
  shift
  "$work/cmake-build/$name" "$@" >"$work/$name.out" 2>"$work/$name.err" ||
    fail "$name failed: $(cat "$work/$name.err")"
}
expect() {
  local name=$1 text=$2
  grep -qF -- "$text" "$work/$name.out" "$work/$name.err" ||
    fail "$name: '$text' not in its output:"$'\n'"$(cat "$work/$name.out" "$work/$name.err")"
}
run_example files_example "$src/examples/letter/letter.rtf" "$src/examples/letter/customers.csv" \
  "$work/files.doc"
grep -qF 'Dear \lang1033 Ms Huber,' "$work/files.doc" || fail "files_example wrote no letter"
expect files_example 'the same report: yes'
run_example own_dataset_example
expect own_dataset_example 'Queso Cabrales: \lang0 21.00\par \lang0 Kalamata Olives: \lang0 7.45'
run_example functions_example
expect functions_example 'Gross: \lang0 120.00, at 7 %: \lang0 107.00'
expect functions_example 'Rating: {\cf1 ***}'
run_example events_example "$src/examples/catalogue/pictures/cheese.png"
expect events_example '{\pict\picscalex50\picscaley50'
expect events_example '\brdrs\brdrw30'
expect events_example 'Owing: \lang0 Alpine Provisions; \lang0 Bayview Grocers; \par'
expect events_example 'report finished'
run_example errors_example
expect errors_example 'EIllegalIFUse: Endif expected, but end of document found'
expect errors_example 'where: paragraph 2: \IF(1 > 0)\your order has shipped.'
run_example threads_example
for region in '1: \lang0 55' '2: \lang0 110' '3: \lang0 165' '4: \lang0 220'; do
  expect threads_example "Region \lang0 $region"
done

# The front door's example, with CMake: a template and a CSV file in, a
# report file out (the tax column is its own function's).
frontdoor=$src/examples/frontdoor
quiet "$cmake" -S "$frontdoor" -B "$work/frontdoor-build" -DCMAKE_BUILD_TYPE="$config" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" "${nodebug[@]}"
quiet "$cmake" --build "$work/frontdoor-build"
"$work/frontdoor-build/frontdoor_example" "$frontdoor/balances.rtf" "$frontdoor/customers.csv" \
  "$work/frontdoor-report.doc" || fail "the front door example failed"
check_report "$work/frontdoor-report.doc"
grep -qF '1920.00' "$work/frontdoor-report.doc" || fail "the front door report lacks the taxed total"

# With pkg-config, as the example's README shows it.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
pc_flags=$(pkg-config --cflags --libs rtfreport) || fail "pkg-config does not know rtfreport"
[ "$(realpath "$(pkg-config --variable=prefix rtfreport)")" = "$(realpath "$prefix")" ] ||
  fail "rtfreport.pc does not point into $prefix"
[ "$(pkg-config --modversion rtfreport)" = "$version" ] ||
  fail "rtfreport.pc gives version $(pkg-config --modversion rtfreport), not $version"
# The package's only include folder is <prefix>/include (the .pc file
# names it relative to its own folder).
pc_includes=()
for flag in $(pkg-config --cflags-only-I rtfreport); do
  dir=$(realpath -m "${flag#-I}")
  case $dir in "$(realpath "$prefix")"/*) pc_includes+=("$dir") ;; esac
done
[ "${pc_includes[*]}" = "$(realpath "$include_root")" ] ||
  fail "rtfreport.pc gives the include folders '${pc_includes[*]}' in the prefix, not $include_root alone"
# Both programs at once: the full classes' and the front door's. Linked
# without debug information, as the CMake builds above, to save time.
# shellcheck disable=SC2086  # both hold several words
quiet "$cxx" -std=c++20 $flags "$example/example.cpp" -o "$work/pc-example" $pc_flags \
  -Wl,--strip-debug &
full_classes=$!
# shellcheck disable=SC2086
quiet "$cxx" -std=c++20 $flags "$frontdoor/main.cpp" -o "$work/pc-frontdoor" $pc_flags \
  -Wl,--strip-debug &
front_door=$!
wait "$full_classes" || exit 1
wait "$front_door" || exit 1
"$work/pc-example" "$work/pc-report.rtf" || fail "the pkg-config-built example failed"
check_report "$work/pc-report.rtf"
"$work/pc-frontdoor" "$frontdoor/balances.rtf" "$frontdoor/customers.csv" "$work/pc-frontdoor.doc" ||
  fail "the pkg-config-built front door example failed"
check_report "$work/pc-frontdoor.doc"
grep -qF '1920.00' "$work/pc-frontdoor.doc" || fail "the pkg-config-built front door report lacks the taxed total"

echo "install_test: installed into a temporary prefix; the full classes' and the front door's examples built with CMake and with pkg-config wrote their reports"
