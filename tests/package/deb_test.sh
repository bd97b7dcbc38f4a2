# shellcheck shell=bash
# deb_test.sh: the Debian package as dpkg and a user meet it: its fields, its files unpacked into
# a scratch root, the hack run from there into a window handed over by -window-id (one the test
# makes on its own 320 x 240 X server), the renderer run from there, and lintian's verdict.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
info=$(dpkg-deb --info "$deb")
control_field() { dpkg-deb --field "$deb" "$1"; }
expect_eq "Package" vortigrid "$(control_field Package)"
expect_eq "Version" "$version" "$(control_field Version)"
expect_eq "Architecture" amd64 "$(control_field Architecture)"
check "Maintainer is a name and an address ($(control_field Maintainer))" \
  grep -qE '^[^<]+ <[^@> ]+@[^> ]+>$' <<<"$(control_field Maintainer)"
check "Depends names the C library ($(control_field Depends))" grep -q 'libc6' <<<"$(control_field Depends)"
check "Description has a summary and a long text" test "$(grep -c '^  ' <<<"$info")" -ge 2

unpacked="$scratch/deb-root"
rm -rf "$unpacked"
dpkg -x "$deb" "$unpacked"
expect_eq "the files" \
  "./usr/bin/vortigrid-render ./usr/libexec/xscreensaver/vortigrid ./usr/share/doc/vortigrid/changelog.gz ./usr/share/doc/vortigrid/copyright ./usr/share/man/man1/vortigrid-render.1.gz ./usr/share/man/man6/vortigrid.6.gz" \
  "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ' | sed 's/ $//')"
hack="$unpacked/usr/libexec/xscreensaver/vortigrid"
render="$unpacked/usr/bin/vortigrid-render"
expect_eq "vortigrid --version" "vortigrid $version" "$("$hack" --version)"
expect_eq "vortigrid-render --version" "vortigrid-render $version" "$("$render" --version)"
for page in man6/vortigrid.6.gz man1/vortigrid-render.1.gz; do
  check "the manual page $page reads without a warning" \
    test -z "$(zcat "$unpacked/usr/share/man/$page" | groff -man -Tutf8 -ww -z 2>&1)"
done

# A window of the test's own, as a daemon would hand one over; its id comes once it is mapped.
"$source/build/native/tests/x11/support/test_window" 240x180 >"$scratch/deb-window" &
window_pid=$!
for _ in $(seq 100); do [ -s "$scratch/deb-window" ] && break; sleep 0.05; done
window=$(cat "$scratch/deb-window")
"$hack" -window-id "$window" -seed 7 -frames 3000 &
pid=$!
sleep 1.5
import -window "$window" "$scratch/deb-hack.png"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
kill "$window_pid"
expect_eq "the hack ends with 0 on SIGTERM" 0 "$status"
expect_eq "the window stays as it was made" 240x180 "$(identify -format '%wx%h' "$scratch/deb-hack.png")"
check_lattice "the hack draws the lattice into the window it was given" "$scratch/deb-hack.png"

check "the renderer writes a picture" "$render" --seed 7 --frame 30 --size 320x240 -o "$scratch/deb-render.png"
check_lattice "the renderer's picture shows the lattice" "$scratch/deb-render.png"

lintian_out=$(lintian --allow-root "$deb" 2>&1) || true
check "lintian finds no error$(grep '^E:' <<<"$lintian_out" | sed 's/^/; /' | tr '\n' ' ')" \
  test -z "$(grep '^E:' <<<"$lintian_out")"
[ -z "$lintian_out" ] || echo "lintian says: $lintian_out"
finish
