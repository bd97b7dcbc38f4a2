# shellcheck shell=bash
# Helpers that several scripts share, sourced by the scripts under scripts/ and the shell tests
# under tests/. Each name means one thing everywhere; a script that needs something else under a
# similar name gives it a name of its own.

# The repository's root, wherever the sourcing script was started from.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# stage TEXT: a progress heading with the UTC time, so that a long run's log shows where time went.
stage() { printf '== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# die TEXT: says what went wrong, prefixed with the script's name, and ends the script.
die() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# build LOG CONFIGURE-ARGS... [-- BUILD-ARGS...]: configures a tree (cmake CONFIGURE-ARGS) and
# builds it (cmake --build BUILD-ARGS), both into LOG. On failure shows LOG's end and returns 1.
# Example: build "$logs/build-native.log" --preset native -- --preset native -j 4
build() {
  local log=$1 configure=() status=0
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    configure+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  { cmake "${configure[@]}" && cmake --build "$@"; } >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "build failed (cmake ${configure[*]}); the end of ${log#"$repo_root"/}:"
    tail -n 30 "$log"
    return 1
  fi
}

# field NAME: NAME's values in the key=value records read on standard input, one a line (a
# record is one line of space-separated fields; a line may start with a word that is no field).
field() { grep -oE "(^| )$1=[^ ]+" | sed -E "s/^ ?$1=//"; }

# end_wineserver PREFIX: ends the Wine server of PREFIX, if one runs, and waits until it is gone.
# A server must not outlive the X display its programs used.
end_wineserver() {
  WINEPREFIX="$1" wineserver -k 2>/dev/null || true
  WINEPREFIX="$1" wineserver -w 2>/dev/null || true
}

# end_and_remove FOLDER PID-VARIABLE...: ends the processes whose ids the named variables hold
# (those that are set), waits for those that are this shell's children, then removes FOLDER. For
# an EXIT trap: the variables are read when it runs, so a process started after the trap was set
# is ended as well. Example: trap 'end_and_remove "$dir" sway_pid' EXIT
end_and_remove() {
  local folder=$1 name
  shift
  for name in "$@"; do
    [ -z "${!name:-}" ] || kill "${!name}" 2>/dev/null || true
  done
  for name in "$@"; do
    [ -z "${!name:-}" ] || wait "${!name}" 2>/dev/null || true
  done
  rm -rf "$folder"
}
