#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs all tests.
#   tools/test.sh            normal build (build/default)
#   tools/test.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan)
#   tools/test.sh tsan       ThreadSanitizer build (build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
bash tools/install-deps.sh

extra=()
if [ "${CI:-}" = "true" ]; then
  extra+=(-DVY_WERROR=ON)
fi

jobs="$(nproc)"
# ccache hits across checkouts in other folders (CI clones the tree afresh).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}"
ctest --preset "$preset" -j "$jobs" --timeout 300
