#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a temporary prefix and checks where the two
# Linux programs went, and that the installed hack runs.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
status=0
for program in libexec/xscreensaver/vortigrid bin/vortigrid-render; do
  if [ -x "$prefix/$program" ]; then echo "installed: $program"; else echo "FAILED: no $program"; status=1; fi
done
[ "$("$prefix/libexec/xscreensaver/vortigrid" --version)" = "vortigrid 1.1.0" ] ||
  { echo "FAILED: the installed hack does not run"; status=1; }
exit $status
