#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fuzzers and the
# benchmarks need, and the desktop's document opener (xdg-open) through which
# the program's help shows the manual. Safe to run again: it only installs
# what is missing, and asks apt nothing when nothing is.
#
# Every way it can fail ends in one line on stderr that names the packages and
# what to run, and a non-zero status, so `make run` never stops without a word.
# It needs only bash and the package tools (dpkg-query, apt-get, id, sudo), which
# lets its test run it against stand-ins of those alone.
set -uo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  clang libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libgl-dev libgl1-mesa-dri libglu1-mesa-dev mesa-utils
  xvfb xauth x11-utils libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  glslang-dev glslang-tools spirv-tools
  libtinyxml2-dev libpugixml-dev libb64-dev libstb-dev libastcenc-dev
  libegl-dev libsquish-dev
  locales fonts-dejavu-core
  xdg-utils
)

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

# Which of the packages dpkg counts as installed. One question for all of them,
# since `make run` asks every time. dpkg-query exits 1 whenever any package is
# unknown to it (as every one is on a fresh machine) but still lists the others,
# so its status says nothing here; only what it prints counts.
installed_packages() {
  local name want flag status
  dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    while read -r name want flag status; do
      if [ "$status" = installed ]; then echo "$name"; fi
    done
  return 0
}

missing_packages() {
  local have p
  have=$'\n'$(installed_packages)$'\n'
  for p in "${packages[@]}"; do
    case "$have" in *$'\n'"$p"$'\n'*) ;; *) echo "$p" ;; esac
  done
}

command -v dpkg-query >/dev/null 2>&1 ||
  fail "dpkg-query not found: this script is for Debian; install these packages by hand: ${packages[*]}"

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

command -v apt-get >/dev/null 2>&1 ||
  fail "apt-get not found; install these packages by hand: ${missing[*]}"

sudo=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 ||
    fail "missing ${missing[*]}; neither root nor sudo here: as root, run apt-get install ${missing[*]}"
  if [ -t 0 ]; then
    # Someone is there to type sudo's password: it is asked for once, here, so
    # that a wrong one ends in the line below and not in apt's failures.
    sudo true ||
      fail "sudo did not run apt-get (no password given, or this user may not use sudo), so nothing was installed; missing: ${missing[*]}; run: sudo apt-get install ${missing[*]}"
  else
    # No one can type a password (a run started from an IDE): only a sudo that
    # needs none (one remembered from before, or NOPASSWD) can install.
    sudo -n true >/dev/null 2>&1 ||
      fail "sudo could not run here without asking for a password and there is no terminal to type it in, so nothing was installed; missing: ${missing[*]}; in a terminal, run: sudo apt-get install ${missing[*]}"
  fi
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A failed update leaves the old lists, which often still serve; the install
# says whether they did.
"${sudo[@]}" apt-get update -qq ||
  echo "install-deps: apt-get update failed; trying the package lists already here" >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
  fail "apt-get could not install ${missing[*]}; run: ${sudo[*]:+${sudo[*]} }apt-get install ${missing[*]}"

# apt-get can succeed without installing what was asked for (a package held
# back, a name its lists lack under another release): check.
mapfile -t still < <(missing_packages)
if [ ${#still[@]} -ne 0 ]; then
  fail "still not installed after apt-get: ${still[*]}; run: ${sudo[*]:+${sudo[*]} }apt-get install ${still[*]}"
fi
