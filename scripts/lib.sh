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
NATIVE_PACKAGES=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev)
