#!/usr/bin/env bash
# Fuzzes the targets of tests/fuzz with libFuzzer: builds the fuzz preset, makes the seed corpus from the
# shipped content, then runs each target for SECONDS.
# Usage: tests/fuzz/run.sh [--preset PRESET] SECONDS [TARGET...] [-- LIBFUZZER-OPTION...]
#   PRESET   fuzz (default) or ci-fuzz (warnings fatal)
#   TARGET   script, content, store or templates; default all four, one after the other
#   options  passed to every target, e.g. -- -fork=8 to run 8 processes at once
# What a run finds new is kept in build/PRESET/fuzz/corpus/TARGET, where the next run starts. An input
# that fails is written to build/PRESET/fuzz/artifacts/TARGET/, the run stops and the script exits 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

preset=fuzz
if [ "${1:-}" = --preset ]; then
  preset=$2
  shift 2
fi
if ! [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
seconds=$1
shift
targets=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  targets+=("$1")
  shift
done
[ "${1:-}" = -- ] && shift
[ ${#targets[@]} -eq 0 ] && targets=(script content store templates)

tools/deps.sh clang
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

work=$root/build/$preset/fuzz
# Each target makes its scratch folders in TMPDIR; whatever a crash leaves there goes with the run.
export TMPDIR=$work/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

# The content target's input is a scene, a NUL byte and a template: each shipped scene with a small
# template, and each shipped template spawned from a scene that also holds a copy of it.
seeds=$work/seeds/content
rm -rf "$seeds"
mkdir -p "$seeds"
for scene in content/scenes/*.json; do
  { cat "$scene"; printf '\0'; cat content/templates/Sun.json; } >"$seeds/scene-$(basename "$scene")"
done
while IFS= read -r template; do
  name=$(echo "${template#content/templates/}" | tr / -)
  { printf '{"kind": "scene", "objects": [{"template": "asset:templates/Fuzz.json", "name": "Copy"}]}\0'
    cat "$template"; } >"$seeds/template-$name"
done < <(find content/templates -name '*.json' | sort)

status=0
for target in "${targets[@]}"; do
  case "$target" in
    script) corpora=("$root/tests/fuzz/corpus/script" "$root/content/scripts") ;;
    content) corpora=("$root/tests/fuzz/corpus/content" "$seeds") ;;
    store) corpora=("$root/tests/fuzz/corpus/store") ;;
    templates) corpora=("$root/tests/fuzz/corpus/templates") ;;
    *) echo "tests/fuzz/run.sh: no fuzz target '$target' (script, content, store, templates)" >&2; exit 2 ;;
  esac
  mkdir -p "$work/corpus/$target" "$work/artifacts/$target"
  echo "fuzz: $target for $seconds s (log: $work/$target.log)"
  # The seed folders are only read; new inputs go to the first folder.
  if (cd "$work" && "$root/build/$preset/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=4096 -print_final_stats=1 -print_funcs=0 -artifact_prefix="$work/artifacts/$target/" \
        "$@" "$work/corpus/$target" "${corpora[@]}") >"$work/$target.log" 2>&1; then
    # One process ends with its stats; -fork=N with a line of totals per job.
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$work/$target.log" ||
      grep -E '^#[0-9]+: cov' "$work/$target.log" | tail -1 || true
  else
    status=1
    grep -vE '^(#|INFO:|\s+NEW_FUNC)' "$work/$target.log" | tail -60
    echo "fuzz: $target failed; the input is in $work/artifacts/$target/" >&2
  fi
done
exit $status
