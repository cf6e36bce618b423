#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs all tests.
#   tools/test.sh            normal build (build/default)
#   tools/test.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan, clang)
#   tools/test.sh tsan       ThreadSanitizer build of the modules that run threads (build/tsan)
# VY_JOBS=N runs N build and test jobs at once instead of one per processor.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
bash tools/install-deps.sh

# CI builds once from a cold compiler cache and throws the build away: it keeps no debug information
# but the line tables that sanitizer reports need, compiles each target's files as one (a unity
# build: ctest's UnityCheck.Targets keeps that possible), and runs each test program in one process.
# Warnings are the normal build's to judge.
extra=()
if [ "${CI:-}" = "true" ]; then
  extra+=(-DVY_TEST_PER_PROGRAM=ON -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0)
  case "$preset" in
    default) extra+=(-DVY_WERROR=ON -DVY_DEBUG_INFO=none) ;;
    *) extra+=(-DVY_DEBUG_INFO=lines) ;;
  esac
fi

# VY_JOBS: the build and test jobs, for people sharing a machine (one per processor by default).
jobs="${VY_JOBS:-$(nproc)}"
# ccache hits across checkouts in other folders (CI clones the tree afresh).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Three builds of several checkouts overflow ccache's default 5 GB, and a cold cache costs CI minutes.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A sanitizer report ends the program with a failing exit code rather than an abort, so that ctest
# can tell LeakSanitizer's own crash at exit (counted as skipped, see cmake/VyModules.cmake) apart.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}"

cmake --preset "$preset" "${extra[@]}" >/dev/null

if [ "$preset" != "tsan" ]; then
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --timeout 300
  exit 0
fi

# The modules whose code runs on more than one thread.
threaded=(
  test_core_base:engine/core/base
  test_core_save:engine/core/save
  test_core_engine:engine/core/engine
  test_framework_resource:framework/resource
  test_platform_dsound:platform/dsound
  test_framework_sound:framework/sound
  test_platform_video:platform/video
  test_platform_d3d9:platform/d3d9
  test_framework_graphics:framework/graphics
  test_core_resources:engine/core/resources
  test_core_media:engine/core/media
  test_script:engine/script
  test_content:engine/content
  test_content_builtins:engine/content/builtins
)
targets=()
for entry in "${threaded[@]}"; do
  if [ -d "tests/${entry#*:}" ]; then targets+=("${entry%%:*}"); fi
done
cmake --build --preset tsan -j "$jobs" --target "${targets[@]}"
# The programs run side by side, VY_JOBS at once, each into a log of its own; the logs are printed
# in the list's order once all have ended.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
for entry in "${threaded[@]}"; do
  name="${entry%%:*}" dir="${entry#*:}"
  [ -d "tests/$dir" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (if (cd "build/tsan/$dir" && "./$name" --gtest_brief=1) >"$logs/$name" 2>&1; then echo passed; else echo failed; fi \
    >"$logs/$name.result") &
done
wait
passed=0
failed=0
for entry in "${threaded[@]}"; do
  name="${entry%%:*}" dir="${entry#*:}"
  [ -d "tests/$dir" ] || continue
  echo "== $name"
  cat "$logs/$name"
  if [ "$(cat "$logs/$name.result")" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "tsan: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
