#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the tools need.
# Idempotent: packages already present are left alone. Runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the linker of every build (a fraction of the default one's time)
  lld
  # the asan preset: clang with libFuzzer and the sanitizer runtimes, llvm-symbolizer for reports
  clang clang-14 libclang-rt-14-dev llvm-14
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # compression and archives
  zlib1g-dev libminizip-dev
  # images
  libpng-dev libjpeg62-turbo-dev libsquish-dev
  # window, input, audio device, OpenGL (headless: Mesa llvmpipe through EGL)
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # pictures on the X11 clipboard and the desktop's bell (Xlib), and the X server their tests start
  libx11-dev xvfb
  # the desktop's bell sound outside X11 (the sound theme's "bell" event)
  libcanberra-dev
  # the login manager's suspend and resume signal on the system bus (sd-bus), and the private bus
  # its test starts
  libsystemd-dev dbus-daemon
  # pixel shaders
  glslang-dev glslang-tools libspirv-cross-c-shared-dev spirv-cross libmojoshader-dev
  # sound
  libogg-dev libvorbis-dev
  # video
  libtheora-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libyuv-dev ffmpeg
  # data formats
  libpugixml-dev nlohmann-json3-dev
  # tools: bitmap fonts from a free font
  libfreetype-dev fonts-dejavu-core
  # benchmark only: the script loop measured against Lua (the runtime never links it)
  liblua5.4-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
