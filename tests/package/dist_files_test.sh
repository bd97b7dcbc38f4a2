# shellcheck shell=bash
# dist_files_test.sh: the downloads as a user finds them: named after the one version, with sums
# that match, and a zip holding the listed files, the very ones the tests ran, and nothing else.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
expect_eq "the files in dist/" \
  "SHA256SUMS vortigrid-$version-setup.exe vortigrid-$version-web.zip vortigrid-$version-windows.zip vortigrid-render_${version}_amd64.deb vortigrid-term_${version}_amd64.deb vortigrid-wayland_${version}_amd64.deb vortigrid_${version}_amd64.deb" \
  "$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
check "SHA256SUMS matches every file" bash -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"
expect_eq "SHA256SUMS covers the seven downloads" 7 "$(wc -l <"$dist/SHA256SUMS")"

expect_eq "the zip's entries" "LICENSE.txt README.txt x64/vortigrid.scr x86/vortigrid.scr" \
  "$(unzip -Z1 "$zip" | sort | tr '\n' ' ' | sed 's/ $//')"
unpacked="$scratch/zip"
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked"
check "x64/vortigrid.scr is the x86-64 program the Windows tests ran" \
  cmp "$source/build/win64/vortigrid.scr" "$unpacked/x64/vortigrid.scr"
check "x86/vortigrid.scr is the x86 program the Windows tests ran" \
  cmp "$source/build/win32/vortigrid.scr" "$unpacked/x86/vortigrid.scr"
for text in README.txt LICENSE.txt; do
  lines=$(wc -l <"$unpacked/$text")
  check "$text has Windows line ends on all its $lines lines" \
    test "$(grep -c $'\r$' "$unpacked/$text")" -eq "$lines" -a "$lines" -gt 0
done
check "README.txt names the version" grep -q "Vortigrid $version" "$unpacked/README.txt"
check "README.txt names the installer" grep -q "vortigrid-$version-setup.exe" "$unpacked/README.txt"
check "LICENSE.txt is the MIT license" grep -q '^MIT License' "$unpacked/LICENSE.txt"

# The page: one folder, the very files its browser tests opened, within its 128 KB: everything a
# browser may fetch of it, the icons and the worker included (the license is for people).
site="vortigrid-$version-web"
site_files=(icons/icon-192.png icons/icon-32.png icons/icon-512.png index.html
  manifest.webmanifest offline.js vortigrid.js)
expect_eq "the web zip's entries" "$site/LICENSE.txt ${site_files[*]/#/$site/}" \
  "$(unzip -Z1 "$web" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
unpacked_web="$scratch/web"
rm -rf "$unpacked_web"
unzip -q "$web" -d "$unpacked_web"
for file in "${site_files[@]}"; do
  check "$file is the file the browser tests opened" \
    cmp "$source/build/web/site/$file" "$unpacked_web/$site/$file"
done
site_bytes=$(cd "$unpacked_web/$site" && cat "${site_files[@]}" | wc -c)
check "the page's files are at most 128 KB ($site_bytes bytes)" test "$site_bytes" -le 128000
finish
