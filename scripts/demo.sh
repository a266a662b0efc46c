#!/usr/bin/env bash
# Installs the demo product, Veltrona Brightline 7.0, into a fresh sandbox
# OS/2 machine with the real installer, then shows what the installation did.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
Usage: scripts/demo.sh [--unattended] [--machine DIR]

Builds build/demo/brightline-setup, makes a sandbox OS/2 machine (drives C:
and D:, Warp 4.5, a CONFIG.SYS) and runs the installer in it:
  - in a real window when DISPLAY is set: click through the wizard yourself;
  - otherwise, or with --unattended, played by demo/express.rsp (an Express
    installation that accepts every default and ends with "Reboot later").
The PCI bus is demo/pci/supported.pci (a display adapter the product drives).
Afterwards it prints the installed files, the install log's new section, the
CONFIG.SYS change, the desktop objects and what the setup command file did.

Options:
  --unattended   play demo/express.rsp even when a display is there
  --machine DIR  the sandbox folder (default build/demo-machine, made anew)
  -h, --help     this text
USAGE
}

unattended=0
machine=build/demo-machine
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --unattended) unattended=1; shift ;;
    --machine) machine="${2:?--machine needs a folder}"; shift 2 ;;
    *) echo "demo.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

# KX_BUILD_DIR: another build tree than build/ (developers keep their own).
build=${KX_BUILD_DIR:-build}
machine=$(realpath -m "$machine")

./scripts/setup.sh
echo "== Building the demo installer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target demo >/dev/null
installer=$(realpath "$build/demo/brightline-setup")

echo "== Making the sandbox machine $machine"
rm -rf "$machine"
settings=$(./scripts/make-sandbox.sh "$machine")
while IFS= read -r line; do export "${line%%=*}=$(eval "printf '%s' ${line#*=}")"; done <<<"$settings"
export OS2_PCI=$PWD/demo/pci/supported.pci
export OS2_PM_TRANSCRIPT=$machine.transcript
unset OS2_PM_SCRIPT OS2_PM OS2_LOADED_MODULES OS2_REBOOT
c_drive=$OS2_DRIVE_C
cp "$c_drive/CONFIG.SYS" "$machine.config-before"

if [ -n "${DISPLAY:-}" ] && [ "$unattended" = 0 ]; then
  echo "== Running the installer in a window: click your way through it"
  export OS2_PM=fltk
else
  echo "== Running the installer unattended with demo/express.rsp"
  export OS2_PM=script OS2_PM_SCRIPT=$PWD/demo/express.rsp
fi
status=0
(cd "$machine" && "$installer") || status=$?
echo "   the installer ended with exit code $status; pages it showed:"
sed 's/^/     /' "$OS2_PM_TRANSCRIPT"

log="$c_drive/OS2/INSTALL/KXINST.LOG"
if [ ! -f "$log" ]; then
  echo "== Nothing was installed (no install log)."
  exit "$status"
fi

echo "== Files installed (from the log's <FileInst> lines)"
files=$(grep -c '^<FileInst>' "$log" || true)
dirs=$(grep -c '^<NewDir>' "$log" || true)
echo "   $files files in $dirs new directories; the destination's top level:"
dest=$(grep -a '^<FileInst>,.*vxoption.exe' "$log" | tail -1 | tr -d '\r' | sed 's/^<FileInst>,//; s/\\[^\\]*$//')
if [ -n "$dest" ]; then
  # The log keeps the destination as it was typed; OS/2 names ignore letter
  # case, the sandbox's host names do not.
  dest_rel="${dest:0:1}/${dest:3}"
  glob_quoted() { printf '%s' "$1" | sed 's/[][*?\\]/\\&/g'; }
  dest_host=$(find "$machine" -ipath "$(glob_quoted "$machine")/$(glob_quoted "${dest_rel//\\//}")" -type d -print -quit)
  if [ -n "$dest_host" ]; then (cd "$dest_host" && ls -p | sed 's/^/     /'); else echo "     ($dest not found)"; fi
fi

echo "== The install log's new section (C:\\OS2\\INSTALL\\KXINST.LOG), file lines shortened"
tr -d '\r' <"$log" | awk '/^\[/{section=""} {section=section $0 "\n"} END{printf "%s", section}' |
  awk '/^<FileInst>/{n++; if (n<=3) print "     " $0; else if (n==4) print "     ..."; next} {print "     " $0}'

echo "== CONFIG.SYS change"
diff <(tr -d '\r' <"$machine.config-before") <(tr -d '\r' <"$c_drive/CONFIG.SYS") | sed 's/^/     /' || true
[ -f "$c_drive/CONFIG.QRX" ] && echo "     backup of the old file: C:\\CONFIG.QRX"

echo "== Desktop objects"
find "$c_drive/DESKTOP" -path '*Veltrona*' | sort | while IFS= read -r object; do
  echo "     ${object#"$c_drive/"}"
done

echo "== The setup command file's effect (disk\\SETUP.OUT)"
setup_out=$(find "$machine" -name SETUP.OUT | head -1)
if [ -n "$setup_out" ]; then sed 's/^/     /' "$setup_out"; else echo "     not run"; fi
exit "$status"
