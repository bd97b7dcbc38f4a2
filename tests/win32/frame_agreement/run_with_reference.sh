#!/usr/bin/env bash
# run_with_reference.sh NATIVE_TOOL REFERENCE_DIR COMMAND...: draws the reference frames with the
# native build's frame_reference into REFERENCE_DIR, then runs COMMAND (the Windows test under
# Wine) with VORTIGRID_FRAME_REFERENCE naming that directory.
set -euo pipefail
tool=$1
reference=$2
shift 2
if [ ! -x "$tool" ]; then
  echo "FAILED: the native reference renderer $tool does not exist." >&2
  echo "Build the native tree first (cmake --preset native && cmake --build --preset native)," >&2
  echo "or point VORTIGRID_NATIVE_BUILD_DIR at a native build tree." >&2
  exit 1
fi
rm -rf "$reference"
mkdir -p "$reference"
"$tool" "$reference"
export VORTIGRID_FRAME_REFERENCE="$reference"
exec "$@"
