# shellcheck shell=bash
# installer_test.sh win64|win32: the installer's whole life on one kind of Windows, silent, as an
# administrator would run it: install making Vortigrid the current screen saver, the entry among
# the installed programs, the saver run from the setting, and the uninstall that takes it all back.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
arch=$1
use_prefix "$arch"
drive="$WINEPREFIX/drive_c"
system="$drive/windows/system32"
installed='C:\windows\system32\vortigrid.scr'
previous='C:\windows\system32\ssmarque.scr'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vortigrid'

set_saver "$previous"
prefix_files >"$scratch/$arch-files-before"
install /CURRENT

case "$arch" in
  win64) check "the x86-64 vortigrid.scr is in system32" cmp "$source/build/win64/vortigrid.scr" "$system/vortigrid.scr"
         check "nothing is in syswow64" test ! -e "$drive/windows/syswow64/vortigrid.scr"
         check "the entry is not in the 32-bit registry view" \
           bash -c "! wine reg query '$uninstall_key' /reg:32 >/dev/null 2>&1" ;;
  win32) check "the x86 vortigrid.scr is in system32" cmp "$source/build/win32/vortigrid.scr" "$system/vortigrid.scr" ;;
esac
expect_eq "installed programs: name" Vortigrid "$(reg_value "$uninstall_key" DisplayName)"
expect_eq "installed programs: version" "$version" "$(reg_value "$uninstall_key" DisplayVersion)"
expect_eq "installed programs: publisher" "The Vortigrid developers" "$(reg_value "$uninstall_key" Publisher)"
size_kb=$(( $(reg_value "$uninstall_key" EstimatedSize || echo 0) ))
scr_kb=$(( $(stat -c %s "$system/vortigrid.scr" 2>/dev/null || echo 0) / 1024 ))
check "installed programs: size ($size_kb KB) counts the screen saver ($scr_kb KB)" test "$size_kb" -gt "$scr_kb"
expect_eq "the current screen saver is the installed file" "$installed" "$(current_saver)"

# As Windows starts it: the program the setting names, with /s; any input ends it, with 0.
saver=$(current_saver)
"$native_wine" "$saver" /s </dev/null &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Screen Saver$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
check "the saver shows its window" test -n "$window"
if [ -n "$window" ]; then
  sleep 1
  geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  expect_eq "the saver covers the screen" 1024x768 "$geometry"
  import -window "$window" "$scratch/$arch-saver.png"
  check_lattice "the saver draws the lattice" "$scratch/$arch-saver.png"
fi
for _ in $(seq 10); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool mousemove 100 100 sleep 0.2 mousemove 600 500 sleep 0.3
done
status=0
if kill -0 "$pid" 2>/dev/null; then
  wineserver -k
  status="still running"
fi
wait "$pid" 2>/dev/null || [ "$status" != 0 ] || status=$?
expect_eq "the saver ends with 0 on input" 0 "$status"

uninstall
# The uninstaller removes a copy of itself from the temporary folder at the next start of Windows.
wine wineboot -r </dev/null
settle
prefix_files >"$scratch/$arch-files-after"
expect_eq "files added or removed in the prefix" "" \
  "$(comm -3 "$scratch/$arch-files-before" "$scratch/$arch-files-after" | tr -d '\t' | tr '\n' ' ')"
check "no key or value is left" test -z "$(grep -il vortigrid "$WINEPREFIX"/*.reg)"
expect_eq "the previous screen saver is back" "$previous" "$(current_saver)"
finish
