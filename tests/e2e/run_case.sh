#!/usr/bin/env bash
# run_case.sh BIN CASE_DIR FIXTURE_ROOT WORK_DIR [ARG...]: runs one end-to-end case of the
# program BIN in a fresh directory WORK_DIR.
#
# A case that needs more than one run of the program holds a script, run.sh: it is run as
# "bash run.sh BIN FIXTURE_ROOT WORK_DIR ARG..." and its status is the case's (77 skips it).
#
# Any other case runs the program once; its directory holds:
#   args       the command line after the program name (shell quoting allowed: --o ''); the
#              ARGs go after it, so one case can run with several thread counts and expect the
#              same files
#   fixture    optional: names of directories under FIXTURE_ROOT, copied in first
#   remove     optional: paths, one per line, deleted from the work directory before the run
#   stdin      optional: standard input, given through a pipe as the default is (default: one
#              newline, which answers tandrel's prompt)
#   no_temp    optional: run without the Temp directory
#   absent     optional: paths, one per line, that must not exist after the run
#   render     optional: SVG files the run writes, one per line; each must render to a PNG of
#              the figure's size with rsvg-convert
#   expected/  files compared bytewise after the run: status, stdout, stderr and any output
#              file (Temp/ included); only the files present here are compared. The version
#              varies by build: where expected/stdout holds @VERSION@, standard output must hold
#              the version text that --version prints
#   check      optional: a bash script run in the work directory after the run, for what a
#              byte comparison cannot tell (an export read back); its status 77 skips the case
#              (a tool it needs is missing), any other failure fails it
# Every other file of the case directory is copied into the work directory as input.
# The program runs under its own name without the folder, so that the option parser's messages
# name it as a user's shell would.
set -eu
bin=$1 case=$2 fixtures=$3 work=$4
shift 4
if [ -f "$case/run.sh" ]; then
  exec bash "$case/run.sh" "$bin" "$fixtures" "$work" "$@"
fi
extra=("$@")
name=$(basename "$bin")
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
  cat stdin | (exec -a "$name" "$bin" "$@") >stdout 2>stderr || status=$?
else
  printf '\n' | (exec -a "$name" "$bin" "$@") >stdout 2>stderr || status=$?
fi
echo "$status" >status

if grep -q @VERSION@ expected/stdout 2>/dev/null; then
  version=$("$bin" --version </dev/null)
  version=${version#"$name "}
  awk -v v="$version" '{ while ((i = index($0, v)) > 0)
                           $0 = substr($0, 1, i - 1) "@VERSION@" substr($0, i + length(v))
                         print }' stdout >stdout.versionless
  mv stdout.versionless stdout
fi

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
if [ -f render ]; then
  while IFS= read -r svg; do
    [ -z "$svg" ] && continue
    png=${svg%.svg}.png
    if ! rsvg-convert "$svg" -o "$png"; then echo "rsvg-convert failed on $svg"; fail=1; continue; fi
    # A PNG starts with its 8-byte signature, then the IHDR chunk: width and height at 16..23.
    magic=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    want=$(sed -n 's/^<svg [^>]*width="\([0-9]*\)[^"]*" height="\([0-9]*\)[^"]*".*/\1x\2/p' "$svg")
    [ "$magic" = 89504e470d0a1a0a ] || { echo "$png is no PNG"; fail=1; }
    [ "$size" = "$want" ] || { echo "$png is $size, the figure $want"; fail=1; }
  done <render
fi
if [ -f check ]; then
  status=0
  bash check || status=$?
  [ "$status" = 77 ] && [ "$fail" = 0 ] && exit 77
  [ "$status" = 0 ] || { echo "check failed ($status)"; fail=1; }
fi
exit "$fail"
