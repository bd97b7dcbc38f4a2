#!/usr/bin/env bash
# check_image.sh OBJDUMP PROGRAM EXPECTED_IMPORTS ARCH
# Reads the PE header and import table of PROGRAM with the toolchain's objdump and fails on any
# import not in EXPECTED_IMPORTS (or listed there and gone), on any import by ordinal, and, for
# the x86 program (the one the Windows 9x family runs), on a header the 9x loader refuses.
# To accept a new import after checking that every Windows the program is for has it, write the
# "imports" lines this prints into EXPECTED_IMPORTS.
set -uo pipefail
objdump=$1 program=$2 expected=$3 arch=$4
header=$("$objdump" -p "$program") || { echo "cannot read $program"; exit 1; }
status=0

# One "dll function" line per import; the loader ignores the case of DLL names, so we do too.
# A member line is "vma hint name"; one without a name is an import by ordinal.
imports=$(awk '
  /^[ \t]*DLL Name:/ { dll = tolower($3); next }
  dll != "" && /^[ \t]*$/ { dll = ""; next }
  dll != "" && /^[ \t]*vma:/ { next }
  dll != "" {
    if (NF == 3 && $3 ~ /^[A-Za-z_][A-Za-z0-9_@?$]*$/) print dll, $3
    else print "ORDINAL " dll " " $0
  }' <<<"$header" | LC_ALL=C sort)
if grep -q '^ORDINAL' <<<"$imports"; then
  echo "imported by ordinal, which ties the program to one build of the DLL:"
  grep '^ORDINAL' <<<"$imports"
  status=1
fi
if ! difference=$(diff -u <(grep -v '^#' "$expected" | grep . | LC_ALL=C sort) \
                          <(grep -v '^ORDINAL' <<<"$imports")); then
  echo "imports differ from $(basename "$expected") (- listed, + in the program):"
  echo "$difference"
  status=1
fi

header_field() { awk -v name="$1" '$1 == name { print $2; exit }' <<<"$header"; }
expect_field() {
  local value
  value=$(header_field "$1")
  if [ "$value" != "$2" ]; then
    echo "$1 is '$value', not $2: $3"
    status=1
  fi
}
if [ "$arch" = x86 ]; then
  why="the Windows 9x loader refuses images that ask for a newer system than 4.0"
  expect_field MajorSubsystemVersion 4 "$why"
  expect_field MinorSubsystemVersion 0 "$why"
  expect_field MajorOSystemVersion 4 "$why"
  expect_field MinorOSystemVersion 0 "$why"
  expect_field SectionAlignment 00001000 "the 9x loader maps sections page by page"
  expect_field FileAlignment 00000200 "the 9x loader reads sections at 512-byte boundaries"
  # The guard is a frame-based handler: an image marked "no SEH", or a load configuration whose
  # table of safe handlers leaves it out, would have Windows refuse to call it.
  characteristics=$(header_field DllCharacteristics)
  if (( 0x${characteristics:-0} & 0x0400 )); then
    echo "DllCharacteristics $characteristics has NO_SEH: the exception guard would never run"
    status=1
  fi
  if ! grep -qE 'Entry a 00000000 00000000 Load Configuration Directory' <<<"$header"; then
    echo "the image has a load configuration: check that its safe-handler table names the guard"
    status=1
  fi
fi

if [ $status -ne 0 ]; then
  echo "imports of $program as they are now:"
  grep -v '^ORDINAL' <<<"$imports"
fi
exit $status
