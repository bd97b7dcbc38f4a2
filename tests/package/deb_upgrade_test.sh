# shellcheck shell=bash
# deb_upgrade_test.sh: the four packages installed and removed with dpkg -i, in a scratch root
# with a dpkg database of its own. It knows, from this machine, the packages they depend on (so
# that their libraries count as there) and nothing else: a fresh install; the upgrade from release
# 1.0.0's single package (tests/package/fixtures), whose /usr/bin/vortigrid-render passes to
# vortigrid-render; and removal, which leaves no file. dpkg never installs what a package only
# recommends or suggests, so neither daemon is installed here.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
old_deb="$source/tests/package/fixtures/vortigrid_1.0.0_amd64.deb"
root="$scratch/dpkg-root"

# The packages the five depend on, as this machine has them (amd64: Wine's i386 twins too).
dependencies=$(for package in "$old_deb" "$deb" "$render_deb" "$wayland_deb" "$term_deb"; do dpkg-deb -f "$package" Depends; done |
  tr ',' '\n' | sed -E 's/^ *([^ (]+).*/\1:amd64/' | LC_ALL=C sort -u)
new_root() {
  rm -rf "$root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/available"
  # shellcheck disable=SC2086 # one name a word
  dpkg-query --status $dependencies >"$root/var/lib/dpkg/status"
  # Their files are this machine's, not the root's: empty lists.
  # shellcheck disable=SC2086
  for name in $(dpkg-query --show --showformat '${binary:Package}\n' $dependencies); do
    : >"$root/var/lib/dpkg/info/$name.list"
  done
}
in_root() { dpkg --root="$root" "$@"; }
state() { # state PACKAGE: "VERSION STATUS", or "absent" when dpkg has it as not installed
  in_root --status "$1" 2>/dev/null |
    awk '$1 == "Status:" { s = $4 } $1 == "Version:" { v = $2 } END { print (s && s != "not-installed" ? v " " s : "absent") }'
}
refused() { ! in_root "$@" >/dev/null 2>&1; }
owner() { in_root --search "$1" 2>/dev/null | sed 's/: .*//'; }
run_dpkg() { # run_dpkg WHAT ARGS...: dpkg in the root must end with 0 and not warn
  local out status=0
  out=$(in_root "${@:2}" 2>&1) || status=$?
  check "$1$(grep -iE 'error|warning' <<<"$out" | head -n 3 | sed 's/^/; /' | tr '\n' ' ')" \
    test "$status" -eq 0 -a -z "$(grep -iE 'error|warning' <<<"$out")"
}
files_left() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o -type f -print | LC_ALL=C sort | tr '\n' ' '); }

check "the fixture is release 1.0.0's package" test "$(dpkg-deb -f "$old_deb" Version)" = 1.0.0

# Fresh: the screen saver alone, then the renderer beside it; each removed on its own.
new_root
run_dpkg "vortigrid installs alone" -i "$deb"
expect_eq "vortigrid installed" "$version installed" "$(state vortigrid)"
check "no renderer comes with it" test ! -e "$root/usr/bin/vortigrid-render"
run_dpkg "vortigrid-render installs beside it" -i "$render_deb"
expect_eq "the installed hack runs" "vortigrid $version" \
  "$("$root/usr/libexec/xscreensaver/vortigrid" --version)"
run_dpkg "vortigrid is removed" --purge vortigrid
expect_eq "the renderer stays and runs" "vortigrid-render $version" \
  "$("$root/usr/bin/vortigrid-render" --version)"
run_dpkg "vortigrid-render is removed" --purge vortigrid-render
expect_eq "no file is left" "" "$(files_left)"

# The Wayland saver alone, then beside the two others: it shares no file with them.
run_dpkg "vortigrid-wayland installs alone" -i "$wayland_deb"
expect_eq "vortigrid-wayland installed" "$version installed" "$(state vortigrid-wayland)"
expect_eq "the installed Wayland saver runs" "vortigrid-wayland $version" \
  "$("$root/usr/bin/vortigrid-wayland" --version)"
check "its autostart example is in place" \
  test -f "$root/usr/share/vortigrid-wayland/vortigrid-idle.desktop"
check "and no session's autostart holds it" test ! -e "$root/etc/xdg/autostart"
run_dpkg "the other three install beside it" -i "$deb" "$render_deb" "$term_deb"
expect_eq "the installed terminal saver runs" "vortigrid-term $version" \
  "$("$root/usr/bin/vortigrid-term" --version)"
run_dpkg "all four are removed" --purge vortigrid-wayland vortigrid vortigrid-render vortigrid-term
expect_eq "none is left" "absent absent absent absent" \
  "$(state vortigrid) $(state vortigrid-render) $(state vortigrid-wayland) $(state vortigrid-term)"
expect_eq "no file is left" "" "$(files_left)"

# From 1.0.0. The renderer Breaks the old vortigrid: alone, dpkg refuses it. Both in one go, in
# either order: the screen saver's first (the old one's renderer goes with it), or the renderer's
# first, as apt may order them, with the old vortigrid deconfigured meanwhile; then the renderer
# takes over the old package's file, which it Replaces.
for order in "$deb $render_deb" "--auto-deconfigure $render_deb $deb"; do
  new_root
  run_dpkg "1.0.0 installs" -i "$old_deb"
  expect_eq "1.0.0 installed" "1.0.0 installed" "$(state vortigrid)"
  if [ "${order%% *}" = "$deb" ]; then
    check "the renderer alone is refused while 1.0.0 is installed" refused -i "$render_deb"
    expect_eq "1.0.0 stays as it was" "1.0.0 installed absent" \
      "$(state vortigrid) $(state vortigrid-render)"
  fi
  # shellcheck disable=SC2086 # the options and package files, one a word
  run_dpkg "the two new packages install over 1.0.0 (dpkg -i ${order//$dist\//})" -i $order
  expect_eq "vortigrid upgraded" "$version installed" "$(state vortigrid)"
  expect_eq "vortigrid-render installed" "$version installed" "$(state vortigrid-render)"
  expect_eq "/usr/bin/vortigrid-render belongs to vortigrid-render" vortigrid-render \
    "$(owner /usr/bin/vortigrid-render)"
  expect_eq "the upgraded renderer runs" "vortigrid-render $version" \
    "$("$root/usr/bin/vortigrid-render" --version 2>&1)"
  check "the description is installed" test -f "$root/usr/share/xscreensaver/config/vortigrid.xml"
  run_dpkg "both are removed" --purge vortigrid vortigrid-render
  expect_eq "nothing of either is left" "absent absent" "$(state vortigrid) $(state vortigrid-render)"
  expect_eq "no file is left" "" "$(files_left)"
done
rm -rf "$root"
finish
