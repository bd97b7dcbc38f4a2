#!/usr/bin/env bash
# check_harness.sh SUBJECT_DIR SUBJECT_PROGRAM: runs the subject tree as the Windows suites run
# (a default time limit from the command line, programs through wine-run) and expects exactly its
# passing case to pass.
set -uo pipefail
subject=$1
program="Z:${2//\//\\}"  # as Wine shows it in the process list
log=$(ctest --test-dir "$subject" --timeout 8 -j 4 2>&1)
echo "$log"
recorded_as() { grep -E "Test +#[0-9]+: ${1//./\\.} " <<<"$log" | sed -E 's/.*(Passed|\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception).*/\1/'; }
status=0
expect() {
  local got
  got=$(recorded_as "$1")
  if [ "$got" != "$2" ]; then
    echo "HARNESS FAULT: $1 was recorded as '${got:-nothing}', expected $2"
    status=1
  fi
}
expect Subject.Passes 'Passed'
expect Subject.Hangs '***Timeout'
expect Subject.EndsTheProcessWithZero '***Failed'
expect Subject.KilledFromOutside '***Failed'
# Nothing of the subject may outlive its test for long: a timed-out program left running would
# hold the prefix's server for the rest of the suite. (A killed one takes a moment to go.)
left=""
for _ in $(seq 50); do
  # (Anchored at the drive letter, so that the grep of this pipeline does not find itself.)
  left=$(pgrep -af "^[A-Z]:.*harness_subject" | grep -F "$program" | cut -d' ' -f1 || true)
  [ -n "$left" ] || break
  sleep 0.1
done
if [ -n "$left" ]; then
  echo "HARNESS FAULT: subject processes left running: $left"
  # shellcheck disable=SC2086 # a list of pids
  kill -9 $left
  status=1
fi
exit $status
