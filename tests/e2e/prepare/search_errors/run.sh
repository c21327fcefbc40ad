#!/usr/bin/env bash
# search_errors/run.sh TANDREL_PREPARE FIXTURE_ROOT WORK_DIR
#
# What a user meets when the search cannot be run, with diamond and small generated proteomes
# (search_tools/make_proteomes.py):
#   - each tool's program missing from PATH: a stop before any work, naming the program and its
#     Debian package, and no OUTDIR made;
#   - a program that fails, or is killed, at the second pair: a stop naming the pair, how it
#     ended and its last lines; the first pair stays kept, no data folder and no working folder
#     are left; a later run with the real program reuses the kept pair;
#   - Ctrl-C (SIGINT) while a program searches the second pair: the program and what it started
#     end, the working folder goes, the first pair stays kept, and the exit status is 130;
#   - a kept search cut short: found out and searched again;
#   - blastp ending by a segmentation fault once (as BLAST+ 2.12 does now and then): run again;
#   - a program that does not give its version: a stop before any work.
# Each stop's exit status is 1.
set -euo pipefail
prepare=$(readlink -f "$1")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v diamond >/dev/null || { echo "FAIL: diamond is not installed (scripts/install-deps)"; exit 1; }
diamond=$(command -v diamond)
rm -rf "$work"
mkdir -p "$work/in" "$work/bin"
cd "$work"
python3 "$here/../search_tools/make_proteomes.py" in fly worm
args=()
for s in fly worm; do args+=(--network "$s" "in/$s.txt" --proteome "$s" "in/$s.fasta"); done
fail=0

# expect NAME STATUS FILE TEXT: the run's status is STATUS and FILE holds the line TEXT.
expect() {
  if [ "$2" != "$status" ]; then echo "FAIL $1: exit status $status, expected $2"; fail=1; fi
  if ! grep -qxF -- "$4" "$3"; then
    echo "FAIL $1: no line '$4' in:"
    cat "$3"
    fail=1
  fi
}

# The programs missing: PATH holds only an empty folder.
for t in diamond:diamond-aligner mmseqs:mmseqs2 blastp:ncbi-blast+; do
  tool=${t%%:*} package=${t#*:}
  status=0
  PATH=$work/bin "$prepare" missing "${args[@]}" --search "$tool" 2>err || status=$?
  expect "missing $tool" 1 err "Error: $tool: no such program on PATH; it comes with the Debian package $package (apt-get install $package), or give the program's path with --search-program"
  [ -e missing ] && { echo "FAIL missing $tool: OUTDIR made"; fail=1; }
done

# A program that fails at the second pair (fly-worm: the fly queries against worm's
# database), after writing to its standard error, and one killed there.
for how in fail kill; do
  cat >"bin/diamond-$how" <<EOF
#!/bin/sh
case "\$*" in
  *"blastp --query "*0.fa" --db "*1.db*)
    echo "diamond: cannot allocate the seed index" >&2
    echo "diamond: giving up" >&2
    [ $how = kill ] && kill -KILL \$\$
    exit 3 ;;
esac
exec "$diamond" "\$@"
EOF
  chmod +x "bin/diamond-$how"
  rm -rf out
  status=0
  "$prepare" out "${args[@]}" --search diamond --search-program "bin/diamond-$how" --threads 2 \
    2>err || status=$?
  if [ $how = fail ]; then ended="ended with exit status 3"; else ended="was killed by signal 9 (Killed)"; fi
  expect "$how" 1 err "Error: search fly-worm: bin/diamond-$how $ended; its last lines (all in out/search/search.log):"
  expect "$how" 1 err "    diamond: giving up"
  expect "$how" 1 err "1 search finished before stay kept in out/search"
  for f in out/search/fly-fly.tsv.gz out/search/fly-fly.record out/search/search.log; do
    [ -f "$f" ] || { echo "FAIL $how: $f not kept"; fail=1; }
  done
  for f in out/nets out/data.in out/search/fly-worm.tsv.gz out/search/fly-worm.record; do
    [ -e "$f" ] && { echo "FAIL $how: $f written"; fail=1; }
  done
  if ls -d out/.tandrel-prepare-* >/dev/null 2>&1; then echo "FAIL $how: working folder left"; fail=1; fi
done

# Ctrl-C during the second pair's search, whose program runs a program of its own.
cat >bin/diamond-slow <<EOF
#!/bin/sh
case "\$*" in
  *"blastp --query "*0.fa" --db "*1.db*)
    sleep 60 &
    echo \$! >"$work/sleeper"
    wait ;;
esac
exec "$diamond" "\$@"
EOF
chmod +x bin/diamond-slow
rm -rf out sleeper
status=0
# A background job of a script starts with SIGINT ignored, unless job control is on.
set -m
"$prepare" out "${args[@]}" --search diamond --search-program bin/diamond-slow --threads 2 \
  2>err &
run=$!
set +m
for _ in $(seq 1 100); do [ -s sleeper ] && break; sleep 0.1; done
kill -INT "$run"
wait "$run" || status=$?
[ "$status" = 130 ] || { echo "FAIL ctrl-c: exit status $status, expected 130"; fail=1; }
# A process is gone once it is no more, or a zombie its new parent has yet to reap.
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}
alive "$(cat sleeper)" && { echo "FAIL ctrl-c: the program's own child is still running"; fail=1; }
[ -f out/search/fly-fly.record ] || { echo "FAIL ctrl-c: the first pair is not kept"; fail=1; }
if ls -d out/.tandrel-prepare-* >/dev/null 2>&1; then echo "FAIL ctrl-c: working folder left"; fail=1; fi

# The real program resumes: the first pair reused, the others searched.
status=0
"$prepare" out "${args[@]}" --search diamond --threads 2 --force 2>err || status=$?
expect resume 0 err "search fly-fly: reused"
expect resume 0 err "search fly-worm: running diamond"

# A kept search cut short is searched again; the data folder is the same.
cp -R out/nets nets-before
head -c 100 out/search/fly-worm.tsv.gz >cut && mv cut out/search/fly-worm.tsv.gz
status=0
"$prepare" out "${args[@]}" --search diamond --threads 2 --force 2>err || status=$?
expect damaged 0 err "search fly-worm: running diamond (the kept search is damaged)"
expect damaged 0 err "search worm-worm: reused"
diff -r nets-before out/nets >/dev/null || { echo "FAIL damaged: another data folder"; fail=1; }

# blastp crashing once: its search runs again and the run goes on.
if command -v blastp >/dev/null; then
  cat >bin/blastp <<EOF
#!/bin/sh
case "\$*" in
  *-query*)
    if [ ! -e "$work/crashed" ]; then : >"$work/crashed"; kill -SEGV \$\$; fi ;;
esac
exec "$(command -v blastp)" "\$@"
EOF
  chmod +x bin/blastp
  status=0
  "$prepare" crash "${args[@]}" --search blastp --search-program bin/blastp --threads 2 \
    2>err || status=$?
  expect crash 0 err "search fly-fly: running blastp"
  grep -qx "# a crash blastp is known for now and then: running it again" crash/search/search.log ||
    { echo "FAIL crash: no second run in the log"; fail=1; }
else
  echo "FAIL: blastp is not installed (scripts/install-deps)"
  fail=1
fi

# A program that does not give its version.
printf '#!/bin/sh\necho "Segmentation fault" >&2\nexit 139\n' >bin/broken
chmod +x bin/broken
status=0
"$prepare" never "${args[@]}" --search diamond --search-program bin/broken 2>err || status=$?
expect version 1 err "Error: bin/broken: 'bin/broken version' ended with exit status 139: Segmentation fault; the search program must run before any search can"
[ -e never ] && { echo "FAIL version: OUTDIR made"; fail=1; }

[ "$fail" = 0 ] && echo PASS
exit "$fail"
