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
#   ./dev.sh fuzz [SECONDS]  build the libFuzzer targets (clang, build-fuzz/) and fuzz them all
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
  libreoffice-writer-nogui poppler-utils abiword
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

# The fuzz targets (fuzz/README.md), each with its dictionary and the
# longest input the fuzzer makes for it.
FUZZ_TARGETS=(run_template keyword expression format_function frtf_merge picture csv json
  command_stream rtf_lexer)
declare -A FUZZ_DICT=([run_template]=rtf [keyword]=rtf [expression]=expression
  [format_function]=expression [frtf_merge]=rtf [picture]=picture [csv]=csv [json]=json
  [command_stream]=command_stream [rtf_lexer]=rtf)
declare -A FUZZ_MAX_LEN=([run_template]=65536 [keyword]=4096 [expression]=2048
  [format_function]=2048 [frtf_merge]=65536 [picture]=65536 [csv]=16384 [json]=16384
  [command_stream]=4096 [rtf_lexer]=16384)

# seed TARGET PREFIX FILE...: copies each file into the target's seed folder
# with the target's first byte (its options) in front.
seed() {
  local target=$1 prefix=$2 file n=0; shift 2
  local dir=build-fuzz/seeds/$target
  mkdir -p "$dir"
  for file in "$@"; do
    [ -f "$file" ] || continue
    { printf "$prefix"; cat "$file"; } >"$dir/$(basename "$(dirname "$file")")_$((n++))"
  done
}

# The seed corpora, made afresh at each run from the shared corpus (never
# copied into the repository), the golden tests and the examples.
make_seeds() {
  rm -rf build-fuzz/seeds
  local shared=() golden=(tests/golden/*/template.rtf examples/*/*.rtf)
  if [ -d ../shared/corpus ]; then
    shared=(../shared/corpus/rtf/*.rtf ../shared/corpus/rtf-malformed/*)
  else
    log "../shared/corpus is absent: seeding from the repository only"
  fi
  # Templates and fragments: the default options (qoGraphicsBinary,
  # qoDotAsColon) in front of a template, none in front of a fragment.
  seed run_template '\x0a' "${golden[@]}" "${shared[@]}"
  seed frtf_merge '\x00' "${golden[@]}" "${shared[@]}"
  seed rtf_lexer '\x02' "${golden[@]}" "${shared[@]}"
  # Keywords as they stand in the golden templates, with their delimiters
  # (typed backslashes, "\\" in RTF) for the cleaner, without them after.
  local keywords=build-fuzz/seeds/keywords.txt
  grep -ohE '\\\\([^\\]|\\[^\\]){1,200}\\\\' "${golden[@]}" | sort -u >"$keywords" || true
  local line n=0
  mkdir -p build-fuzz/seeds/{keyword,expression,format_function}
  while IFS= read -r line; do
    line=${line:2:${#line}-4}
    printf '\x00%s' "$line" >"build-fuzz/seeds/keyword/k$n"
    printf '\x02%s' "$line" >"build-fuzz/seeds/expression/k$n"
    printf '\x00%s' "$line" >"build-fuzz/seeds/format_function/k$n"
    n=$((n + 1))
  done <"$keywords"
  seed csv '\x80' tests/golden/*/*.csv examples/*/*.csv
  seed json '' tests/golden/*/*.json examples/*/*.json
  mkdir -p build-fuzz/seeds/picture build-fuzz/seeds/command_stream
  # The smallest GIF and PNG, and the repository's screenshots.
  { printf '\x00'; echo R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw== | base64 -d; } \
    >build-fuzz/seeds/picture/gif
  { printf '\x00'; echo iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg== | base64 -d; } \
    >build-fuzz/seeds/picture/png
  seed picture '\x00' docs/*.png
  # A stream of cmStart and cmEnd.
  printf '\xf1\xd8\xff\xff\x01\0\0\0\x04\0\0\0\0\0\0\0\xf0\xd8\xff\xff\x01\0\0\0\x04\0\0\0\x10\0\0\0' \
    >build-fuzz/seeds/command_stream/start_end
}

# fuzz SECONDS: every target in turn for its share of SECONDS, one process
# at a time, under ASan and UBSan. New inputs go to build-fuzz/corpus/T/,
# findings to build-fuzz/findings/T/; each target's last lines go to
# build-fuzz/logs/T.log.
fuzz() {
  local seconds=$1 target
  local each=$((seconds / ${#FUZZ_TARGETS[@]}))
  [ "$each" -ge 1 ] || each=1
  make_seeds
  local failed=()
  for target in "${FUZZ_TARGETS[@]}"; do
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target" build-fuzz/logs
    local dirs=("corpus/$target" "seeds/$target")
    [ -d "fuzz/corpus/$target" ] && dirs+=("../fuzz/corpus/$target")
    log "fuzzing $target for ${each}s"
    # In build-fuzz/: picture files a template names are looked for in the
    # working folder.
    if ! (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 "fuzz/${target}_fuzzer" \
      -max_total_time="$each" -max_len="${FUZZ_MAX_LEN[$target]}" -timeout=10 \
      -rss_limit_mb=2560 -print_final_stats=1 -dict="../fuzz/${FUZZ_DICT[$target]}.dict" \
      -artifact_prefix="findings/$target/" "${dirs[@]}" >"logs/$target.log" 2>&1); then
      failed+=("$target")
    fi
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' \
      "build-fuzz/logs/$target.log" || true
  done
  if [ ${#failed[@]} -gt 0 ]; then
    log "findings in: ${failed[*]} (inputs in build-fuzz/findings/, logs in build-fuzz/logs/)"
    return 1
  fi
  log "no findings"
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
  fuzz)
    # clang and its runtime libraries give libFuzzer (libclang_rt.fuzzer).
    ensure_packages "${PACKAGES[@]}" clang libclang-rt-14-dev
    fuzz_targets=()
    for t in "${FUZZ_TARGETS[@]}"; do fuzz_targets+=("${t}_fuzzer"); done
    CXX=clang++ build build-fuzz -DRTFREPORT_FUZZ=ON -DRTFREPORT_TESTS=OFF -DRTFREPORT_BENCH=OFF \
      -DRTFREPORT_APP=OFF -- "${fuzz_targets[@]}"
    fuzz "${2:-600}"
    ;;
  *)
    echo "usage: ./dev.sh demo|test|quickstart|sanitize|build|format|format-check|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
