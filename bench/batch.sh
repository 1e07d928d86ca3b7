#!/usr/bin/env bash
# Times a batch: the Access sample's 830 orders as invoices (examples/invoices/,
# each with its customer, lines and products, master-detail), one file per
# order with `rtfreport --each`, on one worker and on every core, and prints
# invoices per second and the speed-up. Not part of the tests.
#
#   bench/batch.sh [-b BUILD_DIR] [-r REPETITIONS] [-j JOBS]
#
#   -b   the build folder holding cli/rtfreport (default build/)
#   -r   runs of each (default 5); the best is kept, as a busy moment of the
#        machine only ever slows a run down
#   -j   the worker count of the second column (default: the cores, nproc)
#
# Each run is the whole process: the four tables read from the .mdb, the
# names checked, the template compiled, the invoices written into a fresh
# folder ("whole"). The time to read the data and start (the same command
# with --check, which writes nothing) is measured apart; taken off, it
# leaves the rate of the reports alone ("reports"). CPU seconds (user + system) are
# shown too: on a machine shared with other work they show the cost per
# invoice even when the wall clock does not.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build
reps=5
jobs=$(nproc)

die() { printf 'batch.sh: %s\n' "$*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case $1 in
    -b) [ $# -ge 2 ] || die "-b needs a folder"; build=$(cd "$2" && pwd); shift 2 ;;
    -r) [ $# -ge 2 ] || die "-r needs a number"; reps=$2; shift 2 ;;
    -j) [ $# -ge 2 ] || die "-j needs a number"; jobs=$2; shift 2 ;;
    *) die "unknown argument $1" ;;
  esac
done

tool=$build/cli/rtfreport
mdb=$repo/../shared/data/NWind.mdb
[ -x "$tool" ] || die "$tool is missing: build it (cmake --build build --target rtfreport)"
[ -f "$mdb" ] || die "$mdb is missing: the benchmark reads the Access sample from ../shared"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

data=(--locale en_US
  -d "Orders=$mdb?table=Orders"
  -d "Customer=$mdb?table=Customers&master=Orders&link=CustomerID"
  -d "Lines=$mdb?table=Order Details&master=Orders&link=OrderID"
  -d "Product=$mdb?table=Products&master=Lines&link=ProductID")
template=$repo/examples/invoices/invoice.rtf

# run ARGS...: prints "WALL CPU" in seconds for one run of the tool.
run() {
  rm -rf "$out/invoices"
  /usr/bin/time -f '%e %U %S' -o "$out/time" "$tool" "${data[@]}" "$@" "$template"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$out/time"
}

# best ARGS...: the run of least wall time among the repetitions.
best() {
  local i
  for ((i = 0; i < reps; i++)); do run "$@"; done | sort -n | head -1
}

read -r load_wall load_cpu < <(best --check)
read -r one_wall one_cpu < <(best --each Orders --jobs 1 -o "$out/invoices/{OrderID}.doc")
count=$(find "$out/invoices" -name '*.doc' | wc -l)
[ "$count" -eq 830 ] || die "expected 830 invoices, found $count"
read -r all_wall all_cpu < <(best --each Orders --jobs "$jobs" -o "$out/invoices/{OrderID}.doc")

awk -v n=830 -v jobs="$jobs" -v lw="$load_wall" -v lc="$load_cpu" \
  -v w1="$one_wall" -v c1="$one_cpu" -v wn="$all_wall" -v cn="$all_cpu" '
  function rate(wall) { return wall > lw ? n / (wall - lw) : 0 }
  BEGIN {
    printf "the Access sample, 830 invoices, best of %s runs (load and start: %.2f s wall, %.2f s CPU)\n", '"$reps"', lw, lc
    printf "%-6s %8s %8s %18s %18s %20s\n", "jobs", "wall s", "CPU s", "invoices/s whole", "invoices/s reports", "CPU ms per invoice"
    printf "%-6s %8.2f %8.2f %18.0f %18.0f %20.3f\n", 1, w1, c1, n / w1, rate(w1), (c1 - lc) * 1000 / n
    printf "%-6s %8.2f %8.2f %18.0f %18.0f %20.3f\n", jobs, wn, cn, n / wn, rate(wn), (cn - lc) * 1000 / n
    printf "speed-up of %s jobs over 1: %.2f whole process, %.2f reports alone\n", jobs, w1 / wn, (rate(w1) > 0 && rate(wn) > 0) ? rate(wn) / rate(w1) : 0
  }'
