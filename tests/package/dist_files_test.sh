# shellcheck shell=bash
# dist_files_test.sh: the downloads as a user finds them: named after the one version, with sums
# that match, and a zip holding the listed files, the very ones the tests ran, and nothing else.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
expect_eq "the files in dist/" \
  "SHA256SUMS vortigrid-$version-setup.exe vortigrid-$version-windows.zip vortigrid_${version}_amd64.deb" \
  "$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ' | sed 's/ $//')"
check "SHA256SUMS matches every file" bash -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"
expect_eq "SHA256SUMS covers the three downloads" 3 "$(wc -l <"$dist/SHA256SUMS")"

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
finish
