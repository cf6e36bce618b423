#!/usr/bin/env bash
# Measures what CI costs on a new machine: .ci/run in a fresh clone of the committed tree (HEAD), in
# a temporary folder, on the first CORES cores only, with the compiler cache and the shader cache
# cold. Prints each step's wall-clock and CPU time and the total; the whole log is kept when a
# step fails.
#   tools/ci-cost.sh [CORES]     (2 when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

cores="${1:-2}"
work="$(mktemp -d)"
git clone --quiet --no-local . "$work/tree"
git -C "$work/tree" checkout --quiet --detach "$(git rev-parse HEAD)"

echo "ci-cost: $(git rev-parse --short HEAD) on cores 0-$((cores - 1)), cold caches, in $work"
export CCACHE_DISABLE=1 XDG_CACHE_HOME="$work/cache"
if taskset -c "0-$((cores - 1))" bash "$work/tree/.ci/run" >"$work/log" 2>&1; then
  grep '^ci: ' "$work/log"
  rm -rf "$work"
else
  grep '^ci: ' "$work/log" || true
  tail -40 "$work/log"
  echo "ci-cost: .ci/run failed; its log is $work/log" >&2
  exit 1
fi
