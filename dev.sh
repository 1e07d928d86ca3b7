#!/usr/bin/env bash
# The project's two commands (and a few for CI and developers):
#   ./dev.sh demo       install what is missing, build, make the quick-start report
#   ./dev.sh test       install what is missing, build, run every test
#   ./dev.sh quickstart install what is missing, build and start the quick-start window
#   ./dev.sh sanitize   the same tests in an ASan+UBSan build of its own (build-asan/),
#                       with the invariant checks (assert) on; then the tests
#                       that start threads under ThreadSanitizer (build-tsan/)
#   ./dev.sh build      install and build only
#   ./dev.sh format     format every tracked .cpp/.h file with clang-format
#   ./dev.sh format-check  fail when a tracked .cpp/.h file is not formatted (CI)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# Debian packages the build and the tests need (the JPEG, PNG and GIF
# libraries pictures are decoded with; LibreOffice's writer and
# poppler-utils for the interop test, which reads our reports back as PDF;
# the PostgreSQL server for the tests of that source, which start one of
# their own; clang-format for the format check; Qt 6 Widgets for the
# quick-start window, sqlite3 for its bundled sample database, Xvfb for
# its screenshot).
PACKAGES=(
  build-essential cmake pkg-config
  libicu-dev libsimdjson-dev
  libsqlite3-dev libpq-dev mdbtools-dev postgresql
  libjpeg-dev libpng-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-writer-nogui poppler-utils
  clang-format
  qt6-base-dev libgl-dev sqlite3 xvfb xauth
)

log() { printf '==> %s\n' "$*" >&2; }

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  log "installing missing Debian packages: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

# build DIR [CMAKE-OPTION ...] [-- TARGET ...]: configures DIR with the
# options, then builds the targets named, or everything.
build() {
  local dir=$1; shift
  local options=() targets=() target
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  if [ $# -gt 0 ]; then
    shift
    for target in "$@"; do targets+=(--target "$target"); done
  fi
  log "configuring and building in $dir/${*:+ (only $*)}"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$(jobs)" "${targets[@]}"
}

run_tests() {
  local dir=$1
  log "running every test in $dir/"
  ctest --test-dir "$dir" --output-on-failure -j"$(jobs)" --timeout 600
}

# The tracked C++ files, NUL-separated.
cxx_files() { git ls-files -z -- '*.cpp' '*.h'; }

format() {
  log "formatting every tracked .cpp/.h file"
  cxx_files | xargs -0 -r clang-format -i
}

format_check() {
  log "checking the format of every tracked .cpp/.h file"
  if ! cxx_files | xargs -0 -r clang-format --dry-run -Werror; then
    echo "dev.sh: the files above are not formatted as .clang-format says;" \
      "run ./dev.sh format and commit the result ($(clang-format --version))" >&2
    exit 1
  fi
}

# The bundled sample database, built from examples/quickstart/customers.sql.
SAMPLE_DB=build/examples/quickstart/customers.db

demo() {
  local out=out/DE_VIV_Quick_Start.doc
  mkdir -p out
  log "making the quick-start report from the bundled sample"
  # \u escapes for letters such as the n with acute accent that code page
  # 1252 lacks; values marked as US English, as the quick-start window does.
  ./build/cli/rtfreport --unicode --lang 1033 \
    -d "Customers=$SAMPLE_DB?table=Customers" \
    -v database_name=customers.db \
    -o "$out" examples/quickstart/QuickStart_template.rtf
  echo "$(pwd)/$out"
}

# Starts the window in out/quickstart/, where its report is written: with
# NWind.mdb there (linked from ../shared/data/ when that exists) it connects
# without asking, otherwise it connects to the bundled sample.
quickstart() {
  local dir=out/quickstart
  mkdir -p "$dir"
  cp examples/quickstart/QuickStart_template.rtf "$dir/"
  local args=()
  if [ -f ../shared/data/NWind.mdb ]; then
    ln -sf "$(cd ../shared/data && pwd)/NWind.mdb" "$dir/NWind.mdb"
  else
    rm -f "$dir/NWind.mdb"
    args=(--database "$(pwd)/$SAMPLE_DB")
  fi
  log "starting the quick-start window in $dir/"
  cd "$dir"
  exec ../../build/app/rtfreport-quickstart "${args[@]}"
}

cmd=${1:-}
case "$cmd" in
  demo)
    ensure_packages "${PACKAGES[@]}"
    # The tool only: the tests and benchmarks take most of the build time.
    build build -- rtfreport quickstart_sample
    demo
    ;;
  quickstart)
    ensure_packages "${PACKAGES[@]}"
    build build -- rtfreport-quickstart
    quickstart
    ;;
  test)
    ensure_packages "${PACKAGES[@]}"
    build build
    run_tests build
    ;;
  sanitize)
    ensure_packages "${PACKAGES[@]}"
    build build-asan -DRTFREPORT_SANITIZE=ON -DRTFREPORT_CHECKED=ON -DRTFREPORT_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    # The tests that start threads again under ThreadSanitizer, in a build of
    # their own: reports on several threads, the file stream's background
    # writer, the CSV loader that reads a file in two halves and the batch
    # mode's workers (the tool itself built with it).
    build build-tsan -DRTFREPORT_TSAN=ON -DRTFREPORT_BENCH=OFF -- \
      threads_test front_door_test stream_test csv_source_test rtfreport cli_batch_test
    log "running the thread tests in build-tsan/"
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    build-tsan/tests/threads_test
    build-tsan/tests/front_door_test --gtest_filter='*Thread*'
    build-tsan/tests/stream_test --gtest_filter='FileStream.*'
    build-tsan/tests/csv_source_test --gtest_filter='CsvSourceInTwoHalves.*'
    build-tsan/tests/cli_batch_test \
      --gtest_filter='Batch.EachReportIsTheSingleRunOverItsRecord:Batch.AFailingRecordDoesNotStopTheOthers'
    ;;
  build)
    ensure_packages "${PACKAGES[@]}"
    build build
    ;;
  format)
    ensure_packages clang-format
    format
    ;;
  format-check)
    ensure_packages clang-format
    format_check
    ;;
  *)
    echo "usage: ./dev.sh demo|test|quickstart|sanitize|build|format|format-check" >&2
    exit 2
    ;;
esac
