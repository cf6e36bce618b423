#!/usr/bin/env bash
# Builds the libFuzzer targets (in the asan build: clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer, build/asan) and runs them, each from the seed inputs that fuzz_seeds makes.
#   tools/fuzz.sh TARGET SECONDS   fuzzes one target (e.g. fuzz_picture_gif) for SECONDS seconds
#   tools/fuzz.sh all SECONDS      fuzzes every target in turn
#   tools/fuzz.sh list             names the targets
#   tools/fuzz.sh ci               every target over its seeds, then a short random run with a fixed
#                                  seed (what CI runs; a crash, a sanitizer report or a leak fails it)
# Inputs a run finds are kept in build/asan/corpus/TARGET and used again by the next run; a
# failing input is written to build/asan/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
if [ -z "$mode" ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
seconds="${2:-60}"

bash tools/install-deps.sh >/dev/null
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

build=build/asan
cmake --preset fuzz >/dev/null
mapfile -t targets < "$build/fuzz_targets.txt"
if [ "$mode" = "list" ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi

run=()
case "$mode" in
  all | ci) run=("${targets[@]}") ;;
  *)
    if ! printf '%s\n' "${targets[@]}" | grep -qx "$mode"; then
      echo "fuzz: no target '$mode' (tools/fuzz.sh list names them)" >&2
      exit 2
    fi
    run=("$mode")
    ;;
esac

# VY_JOBS: the build jobs and the runs side by side (one per processor by default).
jobs="${VY_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs" --target fuzz_seeds "${run[@]}"
seeds="$PWD/$build/seeds"
rm -rf "$seeds"
if ! seeding="$("$build/fuzz/fuzz_seeds" "$seeds" "$PWD" 2>&1)"; then
  printf '%s\n' "$seeding" >&2
  echo "fuzz: fuzz_seeds failed" >&2
  exit 1
fi
mkdir -p "$build/crashes"

common=(-close_fd_mask=2 -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$PWD/$build/crashes/")

# fuzz_one TARGET LOG: one target's run, its output written to LOG.
fuzz_one() {
  local target="$1" binary corpus options
  binary="$PWD/$(find "$build" -name "$target" -type f -perm -u+x | head -1)"
  corpus="$PWD/$build/corpus/$target"
  options=("${common[@]}" -max_total_time="$seconds")
  if [ "$mode" = "ci" ]; then
    # A fresh corpus and a fixed seed: the same inputs on every run of the same code.
    corpus="$PWD/$build/ci-corpus/$target"
    rm -rf "$corpus"
    options=("${common[@]}" -seed=1 -runs=4000 -max_total_time=8)
  fi
  mkdir -p "$corpus" "$seeds/$target"
  "$binary" "${options[@]}" "$corpus" "$seeds/$target" >"$2" 2>&1
}

# Each run is one process on one core: they run side by side, VY_JOBS at once, and their results
# are printed in the list's order once all have ended.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# A target run by hand from some folder with relative paths must read its seeds from there and
# keep what it finds there (each target works in a game folder of its own): CI runs one so first.
if [ "$mode" = "ci" ]; then
  target=fuzz_configuration
  binary="$PWD/$(find "$build" -name "$target" -type f -perm -u+x | head -1)"
  mkdir -p "$logs/by-hand/corpus" "$logs/by-hand/seeds"
  cp "$seeds/$target/"* "$logs/by-hand/seeds/"
  if ! (cd "$logs/by-hand" && "$binary" -seed=1 -runs=200 corpus seeds) >"$logs/by-hand.log" 2>&1 ||
    [ -z "$(ls -A "$logs/by-hand/corpus")" ]; then
    tail -20 "$logs/by-hand.log"
    echo "fuzz: $target run with relative paths did not keep its inputs in ./corpus" >&2
    exit 1
  fi
  echo "== relative paths: $(ls "$logs/by-hand/corpus" | wc -l) inputs kept in ./corpus"
fi
for target in "${run[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (if fuzz_one "$target" "$logs/$target"; then echo passed; else echo failed; fi >"$logs/$target.result") &
done
wait
passed=0
failed=0
for target in "${run[@]}"; do
  echo "== $target"
  if [ "$(cat "$logs/$target.result")" = passed ]; then
    grep -E "^Done|INITED" "$logs/$target" | tail -2
    passed=$((passed + 1))
  else
    tail -80 "$logs/$target"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
