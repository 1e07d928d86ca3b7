#!/usr/bin/env bash
# Times rtfreport against the template engines a user would otherwise pick,
# on the shared customer-list workload, and against `cat` writing the same
# bytes. Not part of the tests.
#
#   bench/compare.sh [-b BUILD_DIR] [-r REPETITIONS] [N ...]
#
#   N            customers per report (default 100000); several sizes allowed
#   -r           runs of each tool per size (default 5); medians are printed
#   -b           the build folder holding cli/rtfreport (default build/)
#
# Each size: the data is generated with ../shared/bench/gen_data.py (never
# copied into the repository), then every repetition runs, in turn,
#   rtfreport   whole process: typed CSV loaded, template compiled, run, written
#   jinja2      bench/compare/render_jinja.py: JSON loaded, template compiled, rendered, written
#   jinja2lean  ../shared/bench/peers/jinja2_rtf.py: the same report written lean with
#               Jinja2 (one translate table, the total summed once), read from there
#   handlebars  bench/compare/render_handlebars.js: the same with node (it
#               renders into one string, as its API does, so sizes near a
#               million customers can exceed node's longest string)
#   cat         cat of rtfreport's output into a new file
# so that a busy moment of the machine hits every tool alike. The first run
# of each size also checks that the reports are the same bytes. rtfreport
# fills bench/compare/customers.rtf, the shared template with the scan's
# keywords moved to the ends of the lines around the row, so that its text
# between the rows is the lean formulation's; jinja2 and handlebars write
# that layout too. The lean formulation writes its values without the
# \langN prefix rtfreport puts before every value and its hexadecimal
# escapes in lower case: its report is compared with those two differences
# taken out, and the check says so.
#
# Installs what is missing: Debian's python3-jinja2 (and nodejs, npm), and
# handlebars from npm into BUILD_DIR/compare/ (never into the repository).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$repo/bench/compare
build=$repo/build
reps=5
sizes=()

die() { printf 'compare.sh: %s\n' "$*" >&2; exit 1; }
log() { printf '==> %s\n' "$*" >&2; }

while [ $# -gt 0 ]; do
  case $1 in
    -r) [ $# -ge 2 ] || die "-r needs a number"; reps=$2; shift 2 ;;
    -b) [ $# -ge 2 ] || die "-b needs a folder"; build=$(cd "$2" 2>/dev/null && pwd) || die "no folder $2"; shift 2 ;;
    -h|--help) sed -n '2,32p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1 (see --help)" ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
[[ $reps =~ ^[1-9][0-9]*$ ]] || die "-r: '$reps' is not a positive number"
for n in "${sizes[@]}"; do [[ $n =~ ^[1-9][0-9]*$ ]] || die "'$n' is not a number of customers"; done

shared=$repo/../shared/bench
rtfreport=$build/cli/rtfreport
work=$build/compare
[ -f "$shared/gen_data.py" ] || die "$shared/gen_data.py not found (the shared folder lies beside the repository)"
[ -x "$rtfreport" ] || die "$rtfreport not found: build first (./dev.sh build, or pass -b BUILD_DIR)"

# --- What the other tools need --------------------------------------------------
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt_install() {
  log "installing Debian packages: $*"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}
# Debian's own Python, where python3-jinja2 goes (not a python3 of a virtual
# environment or of pyenv that may come first on PATH).
python=/usr/bin/python3
[ -x $python ] && $python -c 'import jinja2' 2>/dev/null || apt_install python3 python3-jinja2
$python -c 'import jinja2' || die "jinja2 still cannot be imported by $python"
command -v node >/dev/null && command -v npm >/dev/null || apt_install nodejs npm
mkdir -p "$work"
if [ ! -f "$work/node_modules/handlebars/package.json" ]; then
  log "installing handlebars from npm into $work/node_modules"
  npm install --silent --no-audit --no-fund --prefix "$work" handlebars >/dev/null
fi
export NODE_PATH=$work/node_modules
have_time=0
[ -x /usr/bin/time ] && have_time=1

# --- Measuring ------------------------------------------------------------------
tools=(rtfreport jinja2 jinja2lean handlebars cat)

# command_for TOOL N OUT: sets cmd (the command line) and stdout (where its
# standard output goes) for one run of TOOL on N customers writing OUT.
command_for() {
  local data=$work/data/customers_$2
  stdout=/dev/null
  case $1 in
    # --lang 0: the peers mark their values with \lang0, as the tool did
    # before its values took the locale's language.
    rtfreport) cmd=("$rtfreport" --locale en_US --lang 0 --true Yes --false No -d "C=$data.typed.csv"
                    -o "$3" "$here/customers.rtf") ;;
    jinja2) cmd=("$python" "$here/render_jinja.py" "$data.json" "$3") ;;
    jinja2lean) cmd=("$python" "$shared/peers/jinja2_rtf.py" "$data.json" "$3") ;;
    handlebars) cmd=(node "$here/render_handlebars.js" "$data.json" "$3") ;;
    cat) cmd=(cat "$work/out/rtfreport_$2.rtf"); stdout=$3 ;;
  esac
}

# timed TOOL N: runs it once and prints "MICROSECONDS PEAK_KIB" (peak 0
# without /usr/bin/time).
timed() {
  local out=$work/out/$1_$2.rtf rss=$work/out/$1.rss t0 t1 cmd stdout
  command_for "$1" "$2" "$out"
  rm -f "$out"
  echo 0 >"$rss"
  t0=$(date +%s%N)
  if [ $have_time -eq 1 ]; then
    /usr/bin/time -f %M -o "$rss" "${cmd[@]}" >"$stdout" || die "$1 failed on $2 customers"
  else
    "${cmd[@]}" >"$stdout" || die "$1 failed on $2 customers"
  fi
  t1=$(date +%s%N)
  printf '%s %s\n' "$(( (t1 - t0) / 1000 ))" "$(tail -n 1 "$rss")"
}

# The report without what the lean formulation writes otherwise: the
# "\lang0 " before each value, upper-case hexadecimal escapes.
lean_form() {
  sed -e 's/\\lang0 //g' -e "s/\\\\'\\([0-9A-F]\\)\\([0-9A-F]\\)/\\\\'\\L\\1\\2/g" "$1"
}

check_same() {
  local n=$1 ref=$work/out/rtfreport_$1.rtf t
  for t in jinja2 jinja2lean handlebars; do
    if cmp -s "$ref" "$work/out/${t}_$n.rtf"; then
      log "$t wrote the same bytes as rtfreport ($(stat -c %s "$ref") bytes)"
    elif [ $t = jinja2lean ] && cmp -s <(lean_form "$ref") "$work/out/${t}_$n.rtf"; then
      log "$t wrote the same bytes as rtfreport but for the \\lang0 prefixes and the case of hex escapes"
    else
      log "WARNING: $t's report differs from rtfreport's:"
      diff <(tr '\\' '\n' <"$ref") <(tr '\\' '\n' <"$work/out/${t}_$n.rtf") | head -n 6 >&2 || true
    fi
  done
}

mkdir -p "$work/data" "$work/out"
printf '\nmachine: %s, %s cores, %s RAM\n' "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)" \
  "$(nproc)" "$(free -h | awk '/^Mem:/ { print $2 }')"
printf 'repetitions: %s (alternating), times are medians of whole processes\n' "$reps"
for n in "${sizes[@]}"; do
  if [ ! -f "$work/data/customers_$n.json" ] || [ ! -f "$work/data/customers_$n.typed.csv" ]; then
    log "generating $n customers"
    "$python" "$shared/gen_data.py" "$n" "$work/data" >/dev/null
  fi
  declare -A times=() peaks=()
  for ((r = 1; r <= reps; r++)); do
    for t in "${tools[@]}"; do
      result=$(timed "$t" "$n")
      read -r us kib <<<"$result"
      times[$t]+="$us "
      peaks[$t]=$kib
    done
    if [ "$r" -eq 1 ]; then check_same "$n"; fi
  done
  bytes=$(stat -c %s "$work/out/rtfreport_$n.rtf")
  printf '\n%s customers, report %s bytes\n' "$n" "$bytes"
  for t in "${tools[@]}"; do
    printf '%s %s %s\n' "$t" "${peaks[$t]}" "${times[$t]}"
  done | awk -v n="$n" '
    function median(a, k,   i, j, x) {  # sorts a[1..k] in place
      for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
      return (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    {
      tool[NR] = $1; peak[NR] = $2; runs[NR] = ""
      for (i = 3; i <= NF; i++) { v[i - 2] = $i; runs[NR] = runs[NR] sprintf("%s%.3f", i > 3 ? " " : "", $i / 1e6) }
      med[NR] = median(v, NF - 2) / 1e6
    }
    END {
      printf "%-11s %9s %13s %9s %12s  %s\n", "tool", "median s", "customers/s", "peak MB", "vs rtfreport", "runs (s)"
      for (i = 1; i <= NR; i++)
        printf "%-11s %9.3f %13.0f %9.1f %11.2fx  %s\n", tool[i], med[i], n / med[i], peak[i] / 1024, med[i] / med[1], runs[i]
      printf "rtfreport: %.1fx faster than jinja2, %.1fx faster than lean jinja2, %.1fx faster than handlebars, %.1fx the time of cat\n", med[2] / med[1], med[3] / med[1], med[4] / med[1], med[1] / med[5]
    }'
  unset times peaks
done
