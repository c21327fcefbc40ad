#!/usr/bin/env bash
# run_eval_case.sh BIN CASE_DIR FIXTURE_ROOT WORK_DIR: runs tandrel-eval once in a fresh
# directory.
#
# A case directory holds:
#   args       the command line after the program name (shell quoting allowed)
#   fixture    optional: names of directories under FIXTURE_ROOT, copied in first
#   expected/  files compared bytewise after the run: status, stdout, stderr and any output
#              file; only the files present here are compared
# Every other file of the case directory is copied into the work directory as input.
set -eu
bin=$1 case=$2 fixtures=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
if [ -f "$case/fixture" ]; then
  for fx in $(cat "$case/fixture"); do cp -R "$fixtures/$fx"/. "$work"/; done
fi
cp -R "$case"/. "$work"/
cd "$work"
eval "set -- $(cat args)"
status=0
"$bin" "$@" </dev/null >stdout 2>stderr || status=$?
echo "$status" >status
fail=0
while IFS= read -r f; do
  diff -u "$f" "${f#expected/}" || fail=1
done < <(find expected -type f | sort)
exit "$fail"
