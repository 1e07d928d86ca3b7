#!/usr/bin/env bash
# The engine's layers as the build enforces them: a layer's sources see only
# the include roots of the layers it links, so a header of a higher layer is
# not found. For each layer: one header of its own and of the layer below
# compiles, one of the layer above does not.
#
#   layering_test.sh BUILD_DIR CXX
set -uo pipefail
build=$1
cxx=$2
layers=$build/layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# compiles WANT NAME HEADER ROOT...: WANT is "ok" or "missing"
compiles() {
  local want=$1 name=$2 header=$3
  shift 3
  local flags=() root
  for root in "$@"; do flags+=(-I"$layers/$root"); done
  printf '#include <rtfreport/%s>\n' "$header" >"$work/$name.cpp"
  if "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$work/$name.cpp" 2>"$work/$name.err"; then
    got=ok
  elif grep -q "rtfreport/$header: No such file" "$work/$name.err"; then
    got=missing
  else
    got=other
  fi
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: including $header from roots $* gave '$got', expected '$want'"
    sed 's/^/    /' "$work/$name.err" | head -n 5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

core=(rtfengine_core rtfplatform)
expr=(rtfengine_expr "${core[@]}")
render=(rtfengine_render "${expr[@]}")
template=(rtfengine_template "${render[@]}")
run=(rtfengine_run "${template[@]}")

compiles ok core_sees_core engine/core/command_stream.h "${core[@]}"
compiles missing core_above engine/expr/expr_evaluator.h "${core[@]}"
compiles ok expr_sees_core engine/expr/expr_evaluator.h "${expr[@]}"
compiles missing expr_above engine/report/vudoro.h "${expr[@]}"
compiles ok render_sees_expr engine/render/value_writer.h "${render[@]}"
compiles missing render_above engine/template/template_reader.h "${render[@]}"
compiles ok template_sees_render engine/template/compile_pass.h "${template[@]}"
compiles missing template_above engine/run/execute_pass.h "${template[@]}"
compiles ok run_sees_template engine/run/execute_pass.h "${run[@]}"
compiles missing run_above engine/report/qvbasereport.h "${run[@]}"
compiles missing platform_above engine/core/conscom.h rtfplatform
# The data sources are a library the engine does not link, nor they it.
compiles missing sources_engine engine/core/conscom.h rtfsources rtfplatform

[ "$failures" -eq 0 ] || exit 1
