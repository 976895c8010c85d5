#!/usr/bin/env bash
# Unpacks the codec tests' photographs from Debian's python3-skimage package
# into a cache folder: only the six image files, not the package (whose full
# install would pull in a large Python stack). Safe to run concurrently and
# again: it returns at once when the cache is complete.
set -euo pipefail

cache=${1:?usage: fetch-test-photos.sh CACHE_FOLDER}
files=(astronaut.png chelsea.png coffee.png rocket.jpg hubble_deep_field.jpg logo.png)
inside=./usr/lib/python3/dist-packages/skimage/data

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

complete() {
  for f in "${files[@]}"; do
    [ -s "$cache/$f" ] || return 1
  done
}
complete && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
download() { (cd "$work" && apt-get download -q python3-skimage >/dev/null 2>"$work/apt.log"); }
if ! download; then
  # A machine whose package lists were never fetched knows no such package yet.
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq >/dev/null
    download || { cat "$work/apt.log" >&2; exit 1; }
  else
    cat "$work/apt.log" >&2
    exit 1
  fi
fi
deb=$(ls "$work"/python3-skimage_*.deb)
members=()
for f in "${files[@]}"; do members+=("$inside/$f"); done
mkdir -p "$work/x"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/x" "${members[@]}"
for f in "${files[@]}"; do
  cp "$work/x/$inside/$f" "$cache/$f.part"
  mv "$cache/$f.part" "$cache/$f"
done
