# shellcheck shell=bash
# reproducible_test.sh: the commit packaged twice, from two clones in folders of different names
# and depths, gives the same bytes in every file.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
work="$scratch/reproducible"
rm -rf "$work"
mkdir -p "$work/a" "$work/second/clone"
clones=("$work/a/vortigrid" "$work/second/clone/vortigrid-tree")
for clone in "${clones[@]}"; do
  git clone -q --no-hardlinks "$source" "$clone"
  # As scripts/test does: the Windows programs built first as a developer builds them, with no
  # SOURCE_DATE_EPOCH (which the linker would take for the time stamp it otherwise writes).
  if [ "$clone" = "${clones[1]}" ]; then
    (cd "$clone" && env -u SOURCE_DATE_EPOCH bash -c \
      'cmake --preset win64 -DVORTIGRID_WARNINGS_AS_ERRORS=OFF &&
       cmake --build --preset win64 --target vortigrid') >"$clone-build.log" 2>&1 ||
      { fail "the developer build in ${clone#"$work"/}: $(tail -n 5 "$clone-build.log")"; finish; }
  fi
  VORTIGRID_JOBS=${VORTIGRID_JOBS:-2} "$clone/scripts/package" >"$clone.log" 2>&1 ||
    { fail "scripts/package in ${clone#"$work"/}: $(tail -n 5 "$clone.log")"; finish; }
done
for file in $(cd "${clones[0]}/dist" && ls); do
  check "$file is the same from both clones" cmp "${clones[0]}/dist/$file" "${clones[1]}/dist/$file"
done
for tree in win64 win32; do
  check "build/$tree/vortigrid.scr is the same from both clones" \
    cmp "${clones[0]}/build/$tree/vortigrid.scr" "${clones[1]}/build/$tree/vortigrid.scr"
  check "build/$tree/vortigrid.scr holds no path of its folder" \
    test -z "$(strings "${clones[1]}/build/$tree/vortigrid.scr" | grep -F "$work")"
done
check "the page's script holds no path of its folder" \
  test -z "$(grep -F "$work" "${clones[1]}/build/web/site/vortigrid.js")"
expect_eq "files compared" 8 "$(find "${clones[0]}/dist" -mindepth 1 -maxdepth 1 | wc -l)"
rm -rf "$work"
finish
