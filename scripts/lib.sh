# Shared by the project's scripts: installing what is missing, and a few messages.
# shellcheck shell=bash

# Prints a step's title, so that a long run shows where it is.
step() { printf '\n== %s\n' "$*"; }

# require_packages PKG...: installs the Debian packages that are missing. As
# root it runs apt-get; otherwise it prints the exact command and stops.
# A package named NAME:i386 needs the i386 architecture, which is added first.
require_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local need_i386=no
  case " ${missing[*]}" in *:i386*) need_i386=yes ;; esac
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    if [ "$need_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    else
      echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    fi
    exit 1
  fi
  if [ "$need_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  step "Installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The packages that the native build and its tests need.
# dpkg-dev builds the Debian package of veltoma-cli, man-db and groff-base show its manual page;
# python3, chromium, fonts-ipafont-mincho and poppler-utils test its manuscript page.
NATIVE_PACKAGES=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev dpkg-dev man-db groff-base
  python3 chromium fonts-ipafont-mincho poppler-utils)

# What veltoma-bench needs beyond the native build for its technical text: the Japanese manual
# pages and man to format them (dd, wc and iconv come with every Debian system). The benchmark
# is run by hand; without these it skips that text, saying why.
BENCH_PACKAGES=(manpages-ja man-db)

# What the page needs beyond the native build: emscripten (with its Node.js) to build it, and
# chromium to test it in, wabt for the check that the portable module holds no SIMD; the test's
# playwright-core comes from npm (tests/web/package-lock.json).
WEB_PACKAGES=(emscripten chromium nodejs wabt)

# What the editor stage needs beyond the native build: Neovim as a real client of veltoma-lsp,
# and Node.js for the VS Code extension's test and vsce (from npm, editors/vscode/package-lock.json).
EDITOR_PACKAGES=(neovim nodejs)

# The packages that the Windows build and its tests under Wine need.
WIN32_PACKAGES=(g++-mingw-w64-i686 wine wine32:i386 xvfb xdotool x11-utils fonts-ipafont-gothic
  locales python3-xlib imagemagick file)

# start_xvfb: starts a private X server on a free display, exports DISPLAY,
# and stops it (and Wine's server) when the script ends.
start_xvfb() {
  local fifo display
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
  trap 'stop_xvfb' EXIT
}

stop_xvfb() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}

# start_wine_server: sets the prefix up and keeps one Wine server with its
# services running for WINEPREFIX, detached from this script's output. Without
# it each test would start its own, whose services keep the test's output
# open for seconds after the test has ended.
start_wine_server() {
  scripts/wine-env wineboot </dev/null >/dev/null 2>&1
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1
  scripts/wine-env wineboot </dev/null >/dev/null 2>&1
}
