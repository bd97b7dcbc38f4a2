# reproducible_test.sh: the commit packaged twice, from two clones in folders of different names
# and depths, gives the same bytes in every file.
. "$(dirname "$0")/lib.sh"
work="$scratch/reproducible"
rm -rf "$work"
mkdir -p "$work/a" "$work/second/clone"
clones=("$work/a/vortigrid" "$work/second/clone/vortigrid-tree")
for clone in "${clones[@]}"; do
  git clone -q --no-hardlinks "$source" "$clone"
  JOBS=${JOBS:-2} "$clone/scripts/package" >"$clone.log" 2>&1 ||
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
expect_eq "files compared" 4 "$(cd "${clones[0]}/dist" && ls | wc -l)"
rm -rf "$work"
finish
