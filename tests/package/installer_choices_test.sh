# shellcheck shell=bash
# installer_choices_test.sh: whose choice the current screen saver is, through installs and
# uninstalls (64-bit Windows; the setting is the same on both kinds).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
use_prefix win64
installed='C:\windows\system32\vortigrid.scr'
previous='C:\windows\system32\ssmarque.scr'
other='C:\windows\system32\other.scr'

# case BEFORE "INSTALLS" CHOSEN_AFTERWARDS EXPECTED_AFTER_UNINSTALL
cases=(
  "$previous|/CURRENT||$previous"               # the usual way: the previous choice comes back
  "|/CURRENT||"                                 # there was none: there is none again
  "$previous|/CURRENT|$other|$other"            # the user chose another since: it stays
  "$previous|-||$previous"                      # not asked to: the setting is never touched
  "$previous|/CURRENT /CURRENT||$previous"      # installed twice: the first choice is the one kept
  "$previous|-|$installed|"                     # chosen by hand: no choice names a removed file
)
for case in "${cases[@]}"; do
  IFS='|' read -r before installs chosen expected <<<"$case"
  name="before '${before:-none}', installs ${installs}, chosen '${chosen:-nothing}'"
  set_saver "$before"
  for options in $installs; do
    [ "$options" = - ] && options=
    # shellcheck disable=SC2086 # a case's options are words
    install $options
  done
  [ "$installs" = - ] && expect_eq "$name: the setting is untouched" "$before" "$(current_saver)"
  [ -n "$chosen" ] && set_saver "$chosen"
  uninstall
  expect_eq "$name: after the uninstall" "$expected" "$(current_saver)"
done
finish
