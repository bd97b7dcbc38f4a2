#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a temporary prefix and checks where the two
# Linux programs, the hack's description for the daemon's settings app and the manual pages went,
# and that the installed hack runs.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
status=0
for program in libexec/xscreensaver/vortigrid bin/vortigrid-render; do
  if [ -x "$prefix/$program" ]; then echo "installed: $program"; else echo "FAILED: no $program"; status=1; fi
done
for file in share/xscreensaver/config/vortigrid.xml share/man/man6/vortigrid.6.gz \
            share/man/man1/vortigrid-render.1.gz; do
  if [ -f "$prefix/$file" ]; then echo "installed: $file"; else echo "FAILED: no $file"; status=1; fi
done
[ "$("$prefix/libexec/xscreensaver/vortigrid" --version)" = "vortigrid $(cat "$1/vortigrid-version")" ] ||
  { echo "FAILED: the installed hack does not run"; status=1; }
exit $status
