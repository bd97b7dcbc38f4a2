# shellcheck shell=bash
# installer_wizard_test.sh win64|win32: the installer as most users take it, its wizard clicked
# through page by page, and its uninstaller's wizard likewise; on 64-bit Windows a 32-bit
# installer whose every step must still reach the 64-bit system folder.
#   1. "Set as screen saver" left ticked, the finish page's offer to open the settings declined;
#      the saver that the setting names started as the settings start one, in all three modes.
#   2. "Set as screen saver" unticked, the offer taken: the settings are asked to open with the
#      installed file chosen, by the system's own rundll32 (a stand-in here that writes down its
#      command line, since Wine has no screen saver settings).
#   3. (win32) On the Windows 9x family the installer says to take the zip, and installs nothing.
. "$(dirname "$0")/lib.sh"
arch=$1
use_prefix "$arch"
drive="$WINEPREFIX/drive_c"
system="$drive/windows/system32"
wow="$drive/windows/syswow64"
installed='C:\windows\system32\vortigrid.scr'
previous='C:\windows\system32\ssmarque.scr'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vortigrid'
title="Vortigrid $version"

# The user's hands, built for the prefix's own side, as the settings dialog of that Windows is.
work="$scratch/wizard-$arch"
mkdir -p "$work"
read -r -a warnings <<<"${VORTIGRID_WARNING_FLAGS:-}"
build_user() { # build_user COMPILER OUT
  "$1" "${warnings[@]}" -O1 -s -static -o "$2" "$source/tests/package/windows_user.cpp" -lgdi32
}
build_user i686-w64-mingw32-g++-posix "$work/user32.exe"
if [ "$arch" = win64 ]; then
  build_user x86_64-w64-mingw32-g++-posix "$work/user64.exe"
  user_exe="$work/user64.exe" scr="$source/build/win64/vortigrid.scr"
else
  user_exe="$work/user32.exe" scr="$source/build/win32/vortigrid.scr"
fi
user() { "$native_wine" "$user_exe" "$@" </dev/null; }

# rundll32 stand-ins: the system's own in system32, a 32-bit one in syswow64 that must not run.
export RECORD_TO="$work/rundll32.log"
# Wine prefers its own rundll32 to a file of that name in the system folder unless told.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rundll32.exe=n"
stand_ins=("$system/rundll32.exe:$user_exe")
[ "$arch" = win64 ] && stand_ins+=("$wow/rundll32.exe:$work/user32.exe")
for stand_in in "${stand_ins[@]}"; do
  cp "${stand_in%%:*}" "$work/$(basename "$(dirname "${stand_in%%:*}")")-rundll32.exe"
  cp "${stand_in#*:}" "${stand_in%%:*}"
done
restore_rundll32() {
  for stand_in in "${stand_ins[@]}"; do
    cp "$work/$(basename "$(dirname "${stand_in%%:*}")")-rundll32.exe" "${stand_in%%:*}"
  done
}

# wizard WHAT COMMAND STEP...: starts COMMAND (no switch) and takes its pages with STEPs; or in
# parts: wizard_start COMMAND, take WHAT STEP... (as often as needed), wizard_end WHAT.
wizard_start() {
  wine "$1" </dev/null &
  wizard_pid=$!
}
take() {
  local status=0
  user "${@:2}" >"$work/steps.log" || status=$?
  check "$1: the pages were taken" test "$status" -eq 0
  [ "$status" -eq 0 ] || sed 's/^/  /' "$work/steps.log"
}
wizard_end() {
  local status=0
  wait "$wizard_pid" || status=$?
  expect_eq "$1: it ends with 0" 0 "$status"
}
wizard() {
  wizard_start "$2"
  take "$1" "${@:3}"
  wizard_end "$1"
}
install_steps() { # install_steps CHOICES...: steps=(the pages after the licence to the finish
  steps=("wait:Choose Components" "$@" "click:&Install" "wait:Completing $title Setup")
}
first_steps=("wait:Welcome to $title Setup" "click:&Next >" "wait:License Agreement" "click:I &Agree")
# picture WHAT GEOMETRY: the part GEOMETRY (WxH+X+Y) of the wizard's window shows the lattice.
picture() {
  local window
  window=$(xdotool search --onlyvisible --name "^$title Setup" | head -n 1)
  import -window "$window" -crop "$2" "$work/picture.png"
  check_lattice "$1" "$work/picture.png"
}
uninstaller() { # the command that the installed-programs entry names, without its quotes
  local command
  command=$(reg_value "$uninstall_key" UninstallString) || return 1
  command=${command#\"}
  echo "${command%\"}"
}
wizard_uninstall() {
  local command
  command=$(uninstaller) || { fail "$1: an uninstaller is registered"; return; }
  wizard "$1: uninstall" "$command" "wait:Uninstall $title" "click:&Uninstall" \
    "wait:Uninstallation Complete" "click:&Close"
  # The uninstaller ran as a copy of itself, which the wizard's own process does not wait for.
  settle
}
in_right_folder_only() { # in_right_folder_only WHAT
  check "$1: the $arch vortigrid.scr is in system32" cmp "$scr" "$system/vortigrid.scr"
  if [ "$arch" = win64 ]; then
    check "$1: nothing is in syswow64" test ! -e "$wow/vortigrid.scr"
  fi
}
windows_file() { # windows_file PATH: where a C:\windows\system32 path is in the native view
  local path=${1//\\//}
  echo "$drive/${path#[Cc]:/}"
}
left_behind() { # left_behind WHAT
  prefix_files >"$work/files-after"
  expect_eq "$1: files added or removed in the prefix" "" \
    "$(comm -3 "$work/files-before" "$work/files-after" | tr -d '\t' | tr '\n' ' ')"
  check "$1: no key or value is left" test -z "$(grep -il vortigrid "$WINEPREFIX"/*.reg)"
}

set_saver "$previous"
prefix_files >"$work/files-before"

what="ticked, offer declined"
rm -f "$RECORD_TO"
install_steps
wizard_start "$setup"
# Where the pictures are in the window (1024 x 768 screen, Wine's default 96 dpi): the side
# picture fills the left of the welcome page, the header's is at the right of the other pages.
take "$what: welcome" "wait:Welcome to $title Setup"
picture "$what: the welcome page shows the lattice beside its text" 140x240+20+60
take "$what: licence" "click:&Next >" "wait:License Agreement"
picture "$what: the header shows the lattice" 140x40+420+30
take "$what" "click:I &Agree" "${steps[@]}" "click:Open the screen saver settings" "click:&Finish"
wizard_end "$what"
in_right_folder_only "$what"
saver=$(current_saver)
expect_eq "$what: the current screen saver is the installed file" "$installed" "$saver"
check "$what: the file the setting names exists" test -f "$(windows_file "$saver")"
expect_eq "$what: installed programs show its icon" "$installed,0" "$(reg_value "$uninstall_key" DisplayIcon)"
check "$what: nothing was run at the finish" test ! -e "$RECORD_TO"
for mode in s p c; do
  check "$what: the saver started with /$mode runs and ends with 0" user "saver:$mode:$saver"
done
wizard_uninstall "$what"
left_behind "$what"
expect_eq "$what: the previous screen saver is back" "$previous" "$(current_saver)"

what="unticked, offer taken"
rm -f "$RECORD_TO"
install_steps tree:2
wizard "$what" "$setup" "${first_steps[@]}" "${steps[@]}" "click:Open the screen saver settings" "click:&Finish"
in_right_folder_only "$what"
expect_eq "$what: the setting is untouched" "$previous" "$(current_saver)"
expect_eq "$what: the settings open with the installed file chosen, by the system's rundll32" \
  "${arch#win}-bit \"C:\\windows\\system32\\rundll32.exe\" desk.cpl,InstallScreenSaver $installed" \
  "$(tr -d '\r' <"$RECORD_TO" 2>/dev/null)"
wizard_uninstall "$what"
restore_rundll32
# The uninstaller's copy in the temporary folder goes at the next start of Windows.
wine wineboot -r </dev/null
settle
left_behind "$what"
expect_eq "$what: the setting is still the previous one" "$previous" "$(current_saver)"

if [ "$arch" = win32 ]; then
  what="on Windows 98"
  appdefaults="HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup")"
  wine reg add "$appdefaults" /v Version /t REG_SZ /d win98 /f >/dev/null
  status=0
  wine "$setup" </dev/null &
  pid=$!
  check "$what: the installer says to take the zip" user "wait:This installer needs Windows NT*" "click:OK"
  wait "$pid" || status=$?
  settle
  expect_eq "$what: it ends with 2, installing nothing" 2 "$status"
  check "$what: no file" test ! -e "$system/vortigrid.scr"
  wine reg delete "$appdefaults" /f >/dev/null
  settle
  left_behind "$what"
fi
finish
