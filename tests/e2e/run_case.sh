#!/usr/bin/env bash
# run_case.sh BIN CASE_DIR FIXTURE_ROOT WORK_DIR [ARG...]: runs one end-to-end case in a fresh
# directory. ARGs go after the case's own arguments, so one case can run with several thread
# counts and expect the same files.
#
# A case directory holds:
#   args       the command line after the program name (shell quoting allowed: --o '')
#   fixture    optional: names of directories under FIXTURE_ROOT, copied in first
#   remove     optional: paths, one per line, deleted from the work directory before the run
#   stdin      optional: standard input, given through a pipe as the default is (default: one
#              newline, which answers the prompt)
#   no_temp    optional: run without the Temp directory
#   absent     optional: paths, one per line, that must not exist after the run
#   expected/  files compared bytewise after the run: status, stdout, stderr and any output
#              file (Temp/ included); only the files present here are compared
# Every other file of the case directory is copied into the work directory as input.
# The program runs as "tandrel" so that the option parser's own messages name it so.
set -eu
bin=$1 case=$2 fixtures=$3 work=$4
shift 4
extra=("$@")
rm -rf "$work"
mkdir -p "$work"
[ -f "$case/no_temp" ] || mkdir -p "$work/Temp"
if [ -f "$case/fixture" ]; then
  for fx in $(cat "$case/fixture"); do cp -R "$fixtures/$fx"/. "$work"/; done
fi
cp -R "$case"/. "$work"/
cd "$work"
if [ -f remove ]; then
  while IFS= read -r p; do [ -n "$p" ] && rm -rf -- "$p"; done <remove
fi
eval "set -- $(cat args)"
set -- "$@" ${extra[@]+"${extra[@]}"}
status=0
if [ -f stdin ]; then
  cat stdin | (exec -a tandrel "$bin" "$@") >stdout 2>stderr || status=$?
else
  printf '\n' | (exec -a tandrel "$bin" "$@") >stdout 2>stderr || status=$?
fi
echo "$status" >status
fail=0
while IFS= read -r f; do
  diff -u "$f" "${f#expected/}" || fail=1
done < <(find expected -type f | sort)
if [ -f absent ]; then
  while IFS= read -r p; do
    [ -z "$p" ] && continue
    if [ -e "$p" ]; then echo "unexpected file: $p"; fail=1; fi
  done <absent
fi
exit "$fail"
