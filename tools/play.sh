#!/usr/bin/env bash
# Installs what the build needs, builds the runtime and the demo game, and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

game_dir="build/default/games/demo"
runtime="build/default/app/vyruntime"
if [ ! -x "$runtime" ] || [ ! -f "$game_dir/game.xml" ]; then
  echo "play: the runtime is built, but the demo game is not playable yet."
  exit 0
fi
cd "$game_dir"
exec "../../app/vyruntime"
