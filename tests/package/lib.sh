# shellcheck shell=bash
# Shared by the package tests: checks that say what they expected, the release files, and
# scratch Wine prefixes. Each test sources it, makes its checks and ends with `finish`.
# shellcheck disable=SC2034  # what is set here is used by the tests that source it
set -euo pipefail
source=$VORTIGRID_SOURCE
dist=$VORTIGRID_DIST
scratch=$VORTIGRID_SCRATCH
mkdir -p "$scratch"
version=$(cat "$source/build/native/vortigrid-version")
# The names of the release files, for the tests that source this.
# shellcheck disable=SC2034
zip="$dist/vortigrid-$version-windows.zip"
setup="$dist/vortigrid-$version-setup.exe"
# shellcheck disable=SC2034
deb="$dist/vortigrid_${version}_amd64.deb"
# shellcheck disable=SC2034
web="$dist/vortigrid-$version-web.zip"
# shellcheck disable=SC2034
render_deb="$dist/vortigrid-render_${version}_amd64.deb"
# shellcheck disable=SC2034
wayland_deb="$dist/vortigrid-wayland_${version}_amd64.deb"
# shellcheck disable=SC2034
term_deb="$dist/vortigrid-term_${version}_amd64.deb"
failures=0

pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
check() { # check WHAT COMMAND...: COMMAND must succeed
  if "${@:2}"; then pass "$1"; else fail "$1"; fi
}
expect_eq() { # expect_eq WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}
finish() {
  if [ "$failures" -eq 0 ]; then echo "all checks passed"; else echo "$failures checks failed"; exit 1; fi
}

# check_lattice WHAT IMAGE: the picture shows the lattice: more than 2 % of its pixels lit, but
# not nine tenths of them. A window that nothing was drawn into is black, or grey under Wine.
check_lattice() {
  local lit total
  lit=$(lit_pixels "$2")
  total=$(identify -format '%[fx:w*h]' "$2")
  check "$1 ($lit of $total pixels lit)" test "$lit" -gt $((total / 50)) -a "$lit" -lt $((total * 9 / 10))
}

lit_pixels() {
  convert "$1" -depth 8 rgb:- | od -An -v -tu1 -w3 | awk '$1 + $2 + $3 > 60' | wc -l
}

# photograph_drawn WINDOW FILE: photographs the X window WINDOW into FILE once it shows the lattice
# (as check_lattice counts it), or for the last time after 30 s. A busy machine may take its time
# over the first frames; check_lattice then gives the verdict on the last photograph.
photograph_drawn() {
  local lit total
  for _ in $(seq 60); do
    if import -window "$1" "$2" 2>/dev/null; then
      lit=$(lit_pixels "$2")
      total=$(identify -format '%[fx:w*h]' "$2")
      [ "$lit" -gt $((total / 50)) ] && [ "$lit" -lt $((total * 9 / 10)) ] && return 0
    fi
    sleep 0.5
  done
  return 1
}

# use_prefix win64|win32: a Wine prefix of that architecture, made once per test run. One that a
# failed run left with an installation in it is made again.
use_prefix() {
  export WINEPREFIX="$scratch/prefix-$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  # With Wine's 32-bit side installed, `wine` is the 32-bit loader, which looks up a path in
  # system32 in syswow64, as any 32-bit program would: 64-bit Windows starts its screen saver
  # from a 64-bit program, so the 64-bit loader does here. The installed-programs entry of 64-bit
  # Windows is in the registry's 64-bit view.
  # shellcheck disable=SC2034 # native_wine is for the tests that source this
  if [ "$1" = win32 ]; then
    export WINEARCH=win32
    native_wine=wine native_view=
  else
    unset WINEARCH
    native_wine=/usr/lib/wine/wine64 native_view=/reg:64
  fi
  if [ -d "$WINEPREFIX" ] && grep -qil vortigrid "$WINEPREFIX"/*.reg 2>/dev/null; then
    rm -rf "$WINEPREFIX"
  fi
  "$source/scripts/wine-prefix" "$WINEPREFIX"
  trap 'wineserver -k 2>/dev/null || true' EXIT
}

# prefix_files: every file and folder of the prefix's drive but the temporary ones.
prefix_files() { (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -print | sort); }

# settle: waits until every program in the prefix has ended (an uninstaller hands over to a copy
# of itself and returns at once), and the registry is written out.
settle() { wineserver -w; }

# reg_value KEY NAME: prints the value's data (in the native view); fails when there is none.
reg_value() {
  wine reg query "$1" /v "$2" ${native_view:+"$native_view"} 2>/dev/null | tr -d '\r' |
    awk -F '    ' -v name="$2" '$2 == name { print $4; found = 1 } END { exit !found }'
}
set_saver() { # set_saver PATH|"": the user's current screen saver, or none
  if [ -n "$1" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /t REG_SZ /d "$1" /f >/dev/null
  else
    wine reg delete 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  fi
}
current_saver() { reg_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE || true; }

install() { # install [OPTIONS...]: the installer, silent; its exit code must be 0
  local status=0
  wine "$setup" /S "$@" </dev/null || status=$?
  settle
  expect_eq "setup.exe /S $* ends with 0" 0 "$status"
}
uninstall() { # uninstall: what the installed-programs entry names, silent, as "Uninstall" runs it
  local command status=0
  command=$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vortigrid' \
                      UninstallString) || { fail "an uninstaller is registered"; return; }
  command=${command#\"}
  wine "${command%\"}" /S </dev/null || status=$?
  settle
  expect_eq "the uninstaller ends with 0" 0 "$status"
}
