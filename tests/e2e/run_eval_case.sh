#!/usr/bin/env bash
# run_eval_case.sh BIN CASE_DIR FIXTURE_ROOT WORK_DIR: runs tandrel-eval once in a fresh
# directory.
#
# A case directory holds:
#   args       the command line after the program name (shell quoting allowed)
#   fixture    optional: names of directories under FIXTURE_ROOT, copied in first
#   render     optional: SVG files the run writes, one per line; each must render to a PNG of
#              the figure's size with rsvg-convert
#   expected/  files compared bytewise after the run: status, stdout, stderr and any output
#              file; only the files present here are compared. The program's version varies
#              by build: where expected/stdout holds @VERSION@, standard output must hold the
#              version text that --version prints
#   check      optional: a bash script run in the work directory after the run, for what a
#              byte comparison cannot tell (an export read back, a file that must be absent);
#              its status 77 skips the case (a tool it needs is missing), any other failure fails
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
if grep -q @VERSION@ expected/stdout 2>/dev/null; then
  version=$("$bin" --version)
  version=${version#tandrel-eval }
  awk -v v="$version" '{ while ((i = index($0, v)) > 0)
                           $0 = substr($0, 1, i - 1) "@VERSION@" substr($0, i + length(v))
                         print }' stdout >stdout.versionless
  mv stdout.versionless stdout
fi
fail=0
while IFS= read -r f; do
  diff -u "$f" "${f#expected/}" || fail=1
done < <(find expected -type f | sort)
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
