#!/usr/bin/env bash
# Wall time of an unattended Express installation of the demo into a fresh
# sandbox machine against tar -xzf of the same package files into a fresh
# folder, and against tar -xf of the uncompressed files (the cost of writing
# the files alone), measured alternately in one run. Prints the medians and,
# last, install_vs_tar=X install_vs_untar=Y (median installation over median
# tar).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
Usage: bench/install-vs-tar.sh [--runs N] [--build DIR]

  --runs N     measured runs of each (default 9, at least 3)
  --build DIR  build tree holding demo/brightline-setup (default build; it is
               built there when missing)
USAGE
}

runs=9
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --runs) runs="${2:?--runs needs a number}"; shift 2 ;;
    --build) build="${2:?--build needs a folder}"; shift 2 ;;
    *) echo "install-vs-tar.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 3 ] || { echo "install-vs-tar.sh: --runs must be 3 or more" >&2; exit 2; }

if [ ! -x "$build/demo/brightline-setup" ] || [ ! -x "$build/kxpack" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target demo kxpack installer-stub >/dev/null
fi
package=$(realpath "$build/demo/files/main")
script=$PWD/demo/express.rsp
pci=$PWD/demo/pci/supported.pci

work=$(mktemp -d /tmp/kx-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The installer as it would ship: the same demo description packed behind
# the stub without its debugging sections. The installer searches its own
# file for the payload several times, so a build tree's stub with debug
# information would be measured mostly for that search.
strip -o "$work/stub" "$build/installer-stub"
"$build/kxpack" build "$build/demo/brightline.kxp" -o "$work/brightline-setup" --stub "$work/stub" --quiet
installer=$work/brightline-setup
echo "installer: $(( $(stat -c %s "$installer") / 1024 )) KiB (stripped stub of $(( $(stat -c %s "$work/stub") / 1024 )) KiB and the payload)"
tar -czf "$work/main.tgz" -C "$package" .
tar -cf "$work/main.tar" -C "$package" .
echo "package: $(tar -tzf "$work/main.tgz" | grep -vc '/$') files in $(du -k "$work/main.tgz" | cut -f1) KiB (tar.gz)"

now() { date +%s%N; }

install_once() {
  local machine=$work/machine
  rm -rf "$machine"
  ./scripts/make-sandbox.sh "$machine" >/dev/null
  local start end
  start=$(now)
  (cd "$machine" && env -u DISPLAY OS2_DRIVE_C="$machine/C" OS2_DRIVE_D="$machine/D" OS2_BOOT_DRIVE=C \
      OS2_PM=script OS2_PM_SCRIPT="$script" OS2_PCI="$pci" HOME="$machine" "$installer" >/dev/null 2>&1)
  end=$(now)
  [ -f "$machine/C/QRX/vxoption.exe" ] || { echo "install-vs-tar.sh: the installation failed" >&2; exit 1; }
  echo $(( (end - start) / 1000 ))
}

# tar_once FLAGS ARCHIVE
tar_once() {
  local target=$work/tar
  rm -rf "$target"
  mkdir -p "$target"
  local start end
  start=$(now)
  tar "$1" "$2" -C "$target"
  end=$(now)
  echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{v[NR]=$1} END{if (NR%2) print v[(NR+1)/2]; else print int((v[NR/2]+v[NR/2+1])/2)}'; }

# One warm-up of each, then alternate so that both see the same machine load.
install_once >/dev/null
tar_once -xzf "$work/main.tgz" >/dev/null
tar_once -xf "$work/main.tar" >/dev/null
ours=() theirs=() plain=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(install_once)")
  theirs+=("$(tar_once -xzf "$work/main.tgz")")
  plain+=("$(tar_once -xf "$work/main.tar")")
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
tar_median=$(printf '%s\n' "${theirs[@]}" | median)
untar_median=$(printf '%s\n' "${plain[@]}" | median)
echo "install: median ${ours_median} us over $runs runs (${ours[*]})"
echo "tar -xzf: median ${tar_median} us over $runs runs (${theirs[*]})"
echo "tar -xf (uncompressed): median ${untar_median} us over $runs runs (${plain[*]})"
awk -v a="$ours_median" -v b="$tar_median" -v c="$untar_median" \
  'BEGIN{printf "install_vs_tar=%.2f install_vs_untar=%.2f\n", a / b, a / c}'
