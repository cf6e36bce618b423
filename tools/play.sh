#!/usr/bin/env bash
# Installs what the build needs, builds the runtime and the demo game, and plays it.
# With VY_INPUT_REPLAY naming a replay file (engine/replay/VyInputReplay.h), the replay plays the game.
set -euo pipefail
if [ -n "${VY_INPUT_REPLAY:-}" ]; then
  VY_INPUT_REPLAY="$(realpath "$VY_INPUT_REPLAY")"
  export VY_INPUT_REPLAY
fi
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
# ccache hits across checkouts in other folders, as in tools/test.sh.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default >/dev/null
# Only what playing needs: the runtime and the demo game (its pictures, sounds, fonts and packs);
# VY_JOBS build jobs, as in tools/test.sh (one per processor by default).
cmake --build --preset default -j "${VY_JOBS:-$(nproc)}" --target vyruntime vy_demo_game

cd build/default/games/demo
exec ../../app/vyruntime
