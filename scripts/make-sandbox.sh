#!/usr/bin/env bash
# Makes a sandbox OS/2 machine in a folder: drive folders C and D, the boot
# drive's OS2\INSTALL\SYSLEVEL.OS2 for a chosen version and FixPak, and a
# CONFIG.SYS. Prints the OS2_* settings that point the platform layer at it,
# one NAME=value a line (values shell-quoted), e.g.
#   eval "export $(scripts/make-sandbox.sh /tmp/machine | tr '\n' ' ')"
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: make-sandbox.sh DIR [--version X.Y] [--fixpak N] [--boot LETTER] [--no-syslevel]

Makes a sandbox OS/2 machine below DIR (created when missing):
  DIR/C, DIR/D              the drive folders
  BOOT:\OS2\INSTALL\SYSLEVEL.OS2  operating-system level file (real layout)
  BOOT:\CONFIG.SYS          a plain Warp CONFIG.SYS with CR LF line ends
and prints the settings for the platform layer:
  OS2_DRIVE_C=...  OS2_DRIVE_D=...  OS2_BOOT_DRIVE=...

Options:
  --version X.Y   operating-system version: 2.1, 3.0 (Warp 3), 4.0 (Warp 4),
                  4.5 (Warp 4.5, the default); the level byte is 0xXY
  --fixpak N      FixPak number written in the CSD level (default 0)
  --boot LETTER   boot drive C (default) or D
  --no-syslevel   leave SYSLEVEL.OS2 out (the installer's check then passes)
  -h, --help      this text
Existing files in DIR are kept; SYSLEVEL.OS2 and CONFIG.SYS are written anew.
USAGE
}

dir=""
version="4.5"
fixpak=0
boot="C"
syslevel=1
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --version) version="${2:?--version needs a value}"; shift 2 ;;
    --fixpak) fixpak="${2:?--fixpak needs a value}"; shift 2 ;;
    --boot) boot="${2:?--boot needs a value}"; shift 2 ;;
    --no-syslevel) syslevel=0; shift ;;
    -*) echo "make-sandbox.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *)
      if [ -n "$dir" ]; then echo "make-sandbox.sh: only one folder, please (see --help)" >&2; exit 2; fi
      dir="$1"; shift ;;
  esac
done
[ -n "$dir" ] || { usage >&2; exit 2; }
if ! [[ "$version" =~ ^([0-9])\.([0-9])$ ]]; then
  echo "make-sandbox.sh: --version must be X.Y with one digit each, e.g. 4.0 (got '$version')" >&2; exit 2
fi
level_byte=$(( BASH_REMATCH[1] * 16 + BASH_REMATCH[2] ))
if ! [[ "$fixpak" =~ ^[0-9]{1,3}$ ]]; then
  echo "make-sandbox.sh: --fixpak must be a number from 0 to 999 (got '$fixpak')" >&2; exit 2
fi
boot="${boot^^}"
case "$boot" in C|D) ;; *) echo "make-sandbox.sh: --boot must be C or D (got '$boot')" >&2; exit 2 ;; esac

mkdir -p "$dir/C" "$dir/D"
root=$(cd "$dir" && pwd -P)
bootdir="$root/$boot"
mkdir -p "$bootdir/OS2/INSTALL" "$bootdir/OS2/DLL" "$bootdir/OS2/BOOT"

# Writes COUNT zero bytes.
zeros() { head -c "$1" /dev/zero; }
# Writes TEXT padded with zero bytes to WIDTH.
padded() { printf '%s' "$1"; zeros $(( $2 - ${#1} )); }

if [ "$syslevel" = 1 ]; then
  # File header, 37 bytes: 0xFFFF, "SYSLEVEL", reserved, format version 1,
  # reserved, and at offset 33 the little-endian offset of the data record.
  # Data record, 128 bytes: system id, edition, version byte (offset 3),
  # modification level, date, current CSD level (offset 7, 8 characters with
  # the FixPak number from the fifth), previous CSD level, system name,
  # component id, refresh level, padding.
  csd=$(printf 'XR%02X%03d_' "$level_byte" "$fixpak")
  {
    printf '\xff\xff'; printf 'SYSLEVEL'; zeros 4; printf '\x01\x00'; zeros 17; printf '\x25\x00\x00\x00'
    printf '\x00\x10'; printf '\x00'; printf "\\x$(printf '%02x' "$level_byte")"; printf '\x00'; zeros 2
    printf '%s' "$csd"; printf '%s' "$csd"
    padded "OS/2 Base Operating System" 80
    padded "562260100" 9
    zeros 16
  } > "$bootdir/OS2/INSTALL/SYSLEVEL.OS2"
else
  rm -f "$bootdir/OS2/INSTALL/SYSLEVEL.OS2"
fi

b="$boot"
printf '%s\r\n' \
  "IFS=$b:\\OS2\\HPFS.IFS /CACHE:2048 /CRECL:4 /AUTOCHECK:$b" \
  "PROTSHELL=$b:\\OS2\\PMSHELL.EXE" \
  "SET USER_INI=$b:\\OS2\\OS2.INI" \
  "SET SYSTEM_INI=$b:\\OS2\\OS2SYS.INI" \
  "SET OS2_SHELL=$b:\\OS2\\CMD.EXE" \
  "SET RUNWORKPLACE=$b:\\OS2\\PMSHELL.EXE" \
  "SET COMSPEC=$b:\\OS2\\CMD.EXE" \
  "LIBPATH=.;$b:\\OS2\\DLL;$b:\\OS2\\MDOS;$b:\\;" \
  "SET PATH=$b:\\OS2;$b:\\OS2\\SYSTEM;$b:\\OS2\\MDOS\\WINOS2;$b:\\OS2\\INSTALL;$b:\\;$b:\\OS2\\MDOS;$b:\\OS2\\APPS;" \
  "SET DPATH=$b:\\OS2;$b:\\OS2\\SYSTEM;$b:\\OS2\\MDOS\\WINOS2;$b:\\OS2\\INSTALL;$b:\\;$b:\\OS2\\BITMAP;$b:\\OS2\\MDOS;$b:\\OS2\\APPS;" \
  "SET HELP=$b:\\OS2\\HELP;$b:\\OS2\\HELP\\TUTORIAL;" \
  "BUFFERS=90" \
  "DISKCACHE=D,LW" \
  "MEMMAN=SWAP,PROTECT" \
  "SWAPPATH=$b:\\OS2\\SYSTEM 2048 4096" \
  "BREAK=OFF" \
  "THREADS=256" \
  "PRIORITY_DISK_IO=YES" \
  "FILES=20" \
  "BASEDEV=IBMKBD.SYS" \
  "BASEDEV=IBM1FLPY.ADD" \
  "BASEDEV=IBMIDECD.FLT" \
  "BASEDEV=IBM1S506.ADD" \
  "BASEDEV=OS2DASD.DMD" \
  "DEVICE=$b:\\OS2\\BOOT\\TESTCFG.SYS" \
  "DEVICE=$b:\\OS2\\BOOT\\DOS.SYS" \
  "DEVICE=$b:\\OS2\\BOOT\\PMDD.SYS" \
  "REM SET DELDIR=$b:\\DELETE,512;" \
  "SET VIDEO_DEVICES=VIO_SVGA" \
  "SET VIO_SVGA=DEVICE(BVHVGA,BVHSVGA)" \
  "DEVICE=$b:\\OS2\\BOOT\\VSVGA.SYS" \
  > "$bootdir/CONFIG.SYS"

printf 'OS2_DRIVE_C=%q\n' "$root/C"
printf 'OS2_DRIVE_D=%q\n' "$root/D"
printf 'OS2_BOOT_DRIVE=%s\n' "$boot"
