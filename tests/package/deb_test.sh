# shellcheck shell=bash
# deb_test.sh: the four Debian packages as dpkg and a user meet them: their fields, their files
# unpacked into a scratch root, the hack run from there into a window handed over by -window-id
# (one the test makes on its own 320 x 240 X server), the renderer and the terminal saver's still
# run from there, the Wayland saver's autostart example, the manual pages, and lintian's verdict.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
control_field() { dpkg-deb --field "$1" "$2"; }
for package in "$deb" "$render_deb" "$wayland_deb" "$term_deb"; do
  name=$(basename "$package")
  info=$(dpkg-deb --info "$package")
  expect_eq "$name: Version" "$version" "$(control_field "$package" Version)"
  expect_eq "$name: Architecture" amd64 "$(control_field "$package" Architecture)"
  check "$name: Maintainer is a name and an address ($(control_field "$package" Maintainer))" \
    grep -qE '^[^<]+ <[^@> ]+@[^> ]+>$' <<<"$(control_field "$package" Maintainer)"
  check "$name: Depends names the C library" grep -q 'libc6' <<<"$(control_field "$package" Depends)"
  check "$name: Description has a summary and a long text" test "$(grep -c '^  ' <<<"$info")" -ge 2
done
expect_eq "Package of the screen saver's" vortigrid "$(control_field "$deb" Package)"
expect_eq "Package of the renderer's" vortigrid-render "$(control_field "$render_deb" Package)"
expect_eq "Package of the Wayland saver's" vortigrid-wayland "$(control_field "$wayland_deb" Package)"
expect_eq "Package of the terminal saver's" vortigrid-term "$(control_field "$term_deb" Package)"
# A server without a display must be able to install it: no graphics library at all.
term_depends=$(control_field "$term_deb" Depends)
check "vortigrid-term needs terminfo's library ($term_depends)" grep -q libtinfo6 <<<"$term_depends"
check "vortigrid-term needs nothing of Mesa, GL, X or Wayland" \
  test -z "$(grep -iE 'mesa|osmesa|libgl|libopengl|libegl|libx11|wayland|llvm' <<<"$term_depends")"
expect_eq "vortigrid-term recommends nothing" "" "$(control_field "$term_deb" Recommends)"
# The daemon runs the hack, so it is recommended; never installed here (dpkg ignores Recommends).
expect_eq "vortigrid Recommends the daemon" xscreensaver "$(control_field "$deb" Recommends)"
check "vortigrid does not need the offscreen Mesa ($(control_field "$deb" Depends))" \
  test -z "$(grep -i osmesa <<<"$(control_field "$deb" Depends)")"
check "vortigrid-render needs the offscreen Mesa" grep -q libosmesa <<<"$(control_field "$render_deb" Depends)"
# swayidle starts the Wayland saver on the wlroots compositors, but --idle needs no daemon.
expect_eq "vortigrid-wayland Suggests swayidle" swayidle "$(control_field "$wayland_deb" Suggests)"
expect_eq "vortigrid-wayland recommends nothing" "" "$(control_field "$wayland_deb" Recommends)"
wayland_depends=$(control_field "$wayland_deb" Depends)
for library in libwayland-client0 libegl1; do
  check "vortigrid-wayland needs $library ($wayland_depends)" grep -q "$library" <<<"$wayland_depends"
done
# A desktop with no X server must be able to install it.
check "vortigrid-wayland needs neither Xlib nor the offscreen Mesa" \
  test -z "$(grep -iE 'libx11|osmesa' <<<"$wayland_depends")"
# Release 1.0.0's single package held /usr/bin/vortigrid-render.
expect_eq "vortigrid-render Replaces" "vortigrid (<< 1.1.0)" "$(control_field "$render_deb" Replaces)"
expect_eq "vortigrid-render Breaks" "vortigrid (<< 1.1.0)" "$(control_field "$render_deb" Breaks)"

unpacked="$scratch/deb-root"
files_of() { # files_of PACKAGE: the files it unpacks, on one line
  rm -rf "$unpacked"
  dpkg -x "$1" "$unpacked"
  (cd "$unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
}
expect_eq "the files of vortigrid-render" \
  "./usr/bin/vortigrid-render ./usr/share/doc/vortigrid-render/changelog.gz ./usr/share/doc/vortigrid-render/copyright ./usr/share/man/man1/vortigrid-render.1.gz" \
  "$(files_of "$render_deb")"
render="$scratch/vortigrid-render"
cp "$unpacked/usr/bin/vortigrid-render" "$render"
render_page="$scratch/vortigrid-render.1.gz"
cp "$unpacked/usr/share/man/man1/vortigrid-render.1.gz" "$render_page"
# The autostart entry is an example to copy, not in /etc/xdg/autostart: no session starts a saver
# that its user did not ask for.
icons=""
for size in 128 16 256 32 48 512 64; do # as sort orders them
  icons+=" ./usr/share/icons/hicolor/${size}x$size/apps/vortigrid.png"
done
expect_eq "the files of vortigrid-wayland" \
  "./usr/bin/vortigrid-wayland ./usr/share/applications/vortigrid.desktop ./usr/share/doc/vortigrid-wayland/changelog.gz ./usr/share/doc/vortigrid-wayland/copyright$icons ./usr/share/man/man6/vortigrid-wayland.6.gz ./usr/share/vortigrid-wayland/vortigrid-idle.desktop" \
  "$(files_of "$wayland_deb")"
for size in 16 32 48 64 128 256 512; do
  expect_eq "the ${size}-pixel icon's size" "${size}x$size" \
    "$(identify -format '%wx%h' "$unpacked/usr/share/icons/hicolor/${size}x$size/apps/vortigrid.png")"
done
check_lattice "the icon shows the lattice" "$unpacked/usr/share/icons/hicolor/256x256/apps/vortigrid.png"
# The desktop knows the saver's windows (app id "vortigrid") by this entry's name and icon.
app_entry="$unpacked/usr/share/applications/vortigrid.desktop"
validation=$(desktop-file-validate "$app_entry" 2>&1) || true
check "the app id's entry is valid$([ -z "$validation" ] || echo "; $validation" | tr '\n' ' ')" \
  test -z "$validation"
for field in Name=Vortigrid Icon=vortigrid NoDisplay=true; do
  check "the app id's entry has $field" grep -qx "$field" "$app_entry"
done
check "vortigrid-wayland puts nothing under /etc" test ! -e "$unpacked/etc"
wayland="$scratch/vortigrid-wayland"
cp "$unpacked/usr/bin/vortigrid-wayland" "$wayland"
wayland_page="$scratch/vortigrid-wayland.6.gz"
cp "$unpacked/usr/share/man/man6/vortigrid-wayland.6.gz" "$wayland_page"
entry="$unpacked/usr/share/vortigrid-wayland/vortigrid-idle.desktop"
validation=$(desktop-file-validate "$entry" 2>&1) || true
check "the autostart entry is valid$([ -z "$validation" ] || echo "; $validation" | tr '\n' ' ')" \
  test -z "$validation"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
# Two minutes: with GNOME's and KDE's defaults (5 minutes) the lattice shows before the lock.
expect_eq "the autostart entry starts the idle mode" "vortigrid-wayland --idle 120" "$exec_line"
# The entry's options as the program reads them: with no compositor to connect to it gives its one
# line and 1, where options it does not take would give the usage and 2.
read -r -a entry_command <<<"$exec_line"
status=0
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$scratch/no-session" \
  "$wayland" "${entry_command[@]:1}" >"$scratch/entry.out" 2>"$scratch/entry.err" </dev/null || status=$?
expect_eq "the entry's command, with no compositor, ends with 1 ($(head -c 200 "$scratch/entry.err"))" \
  1 "$status"
expect_eq "and says why in one line" 1 "$(wc -l <"$scratch/entry.err")"

expect_eq "the files of vortigrid-term" \
  "./usr/bin/vortigrid-term ./usr/share/doc/vortigrid-term/changelog.gz ./usr/share/doc/vortigrid-term/copyright ./usr/share/man/man6/vortigrid-term.6.gz" \
  "$(files_of "$term_deb")"
term="$scratch/vortigrid-term"
cp "$unpacked/usr/bin/vortigrid-term" "$term"
term_page="$scratch/vortigrid-term.6.gz"
cp "$unpacked/usr/share/man/man6/vortigrid-term.6.gz" "$term_page"
# The still through a pipe: 24 rows of 80 braille cells, each row ending in a reset.
LC_ALL=C.UTF-8 TERM=xterm-256color COLORTERM=truecolor "$term" --seed 7 --frame 30 \
  >"$scratch/term-still.txt" </dev/null
expect_eq "vortigrid-term's still has 24 rows" 24 "$(grep -c $'\e\\[0m$' "$scratch/term-still.txt")"
check "and shows braille" grep -q $'\xe2\xa3\xbf' "$scratch/term-still.txt"

expect_eq "the files of vortigrid" \
  "./usr/libexec/xscreensaver/vortigrid ./usr/share/doc/vortigrid/changelog.gz ./usr/share/doc/vortigrid/copyright ./usr/share/man/man6/vortigrid.6.gz ./usr/share/xscreensaver/config/vortigrid.xml" \
  "$(files_of "$deb")"
check "the description is the one the tests read" \
  cmp "$source/x11/vortigrid.xml" "$unpacked/usr/share/xscreensaver/config/vortigrid.xml"
hack="$unpacked/usr/libexec/xscreensaver/vortigrid"
expect_eq "vortigrid --version" "vortigrid $version" "$("$hack" --version)"
expect_eq "vortigrid-render --version" "vortigrid-render $version" "$("$render" --version)"
expect_eq "vortigrid-wayland --version" "vortigrid-wayland $version" "$("$wayland" --version)"
expect_eq "vortigrid-term --version" "vortigrid-term $version" "$("$term" --version)"

# The pages' header names the version and the date of the commit they were made from.
commit_date=$(cd "$source" && TZ=UTC git log -1 --date=format-local:%Y-%m-%d --format=%cd)
for page in "$unpacked/usr/share/man/man6/vortigrid.6.gz" "$render_page" "$wayland_page" "$term_page"; do
  name=$(basename "$page")
  check "the manual page $name reads without a warning" \
    test -z "$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  check "$name's header has the version and the commit's date ($(zcat "$page" | head -n 1))" \
    grep -qF "\"$commit_date\" \"Vortigrid $version\"" <<<"$(zcat "$page" | head -n 1)"
done

# A window of the test's own, as a daemon would hand one over; its id comes once it is mapped.
"$source/build/native/tests/x11/support/test_window" 240x180 >"$scratch/deb-window" &
window_pid=$!
for _ in $(seq 400); do [ -s "$scratch/deb-window" ] && break; sleep 0.05; done
window=$(cat "$scratch/deb-window")
"$hack" -window-id "$window" -seed 7 -frames 3000 &
pid=$!
photograph_drawn "$window" "$scratch/deb-hack.png" || true
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
kill "$window_pid"
expect_eq "the hack ends with 0 on SIGTERM" 0 "$status"
expect_eq "the window stays as it was made" 240x180 "$(identify -format '%wx%h' "$scratch/deb-hack.png")"
check_lattice "the hack draws the lattice into the window it was given" "$scratch/deb-hack.png"

check "the renderer writes a picture" "$render" --seed 7 --frame 30 --size 320x240 -o "$scratch/deb-render.png"
check_lattice "the renderer's picture shows the lattice" "$scratch/deb-render.png"

# No error and no warning; an override would sit beside the package's files with its reason.
lintian_out=$(lintian --allow-root "$deb" "$render_deb" "$wayland_deb" "$term_deb" 2>&1) || true
check "lintian finds no error or warning$(grep -E '^[EW]:' <<<"$lintian_out" | sed 's/^/; /' | tr '\n' ' ')" \
  test -z "$(grep -E '^[EW]:' <<<"$lintian_out")"
[ -z "$lintian_out" ] || echo "lintian says: $lintian_out"
finish
