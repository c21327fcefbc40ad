# Helpers of the MPI scripts that provoke faults; source first, then call startScript with the
# script's arguments BIN FIXTURE_ROOT WORK_DIR. A case sets `case`, `args` and `input`
# (standard input of mpirun) and calls the script's run DIR, which sets `status`.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fail=0
input=/dev/null

# startScript BIN FIXTURE_ROOT WORK_DIR: bin, fixtures and work as absolute paths, work a fresh
# empty folder of this script's own; limit, the seconds a job may take.
startScript() {
  bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") fixtures=$(cd "$2" && pwd) work=$3
  limit=60
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
}

# What every rank runs as `sh -c` before tandrel: it records its process id in
# $work/pid.<rank>, so that endRanks can end what a killed mpirun leaves, runs the shell
# commands $1 and becomes tandrel ($0, its arguments after it).
rankScript() {
  printf '%s' 'echo $$ >"'"$work"'/pid.$OMPI_COMM_WORLD_RANK"; '"$1"'exec "$0" "$@"'
}

endRanks() {
  local f
  for f in "$work"/pid.*; do
    [ -e "$f" ] || continue
    kill -9 "$(cat "$f")" 2>/dev/null
    rm -f "$f"
  done
}

check() {  # check STATUS TEXT: records a failed check of the current case
  [ "$1" = 0 ] || { echo "$case: $2"; fail=1; }
}

# timed NAME COMMAND...: runs COMMAND with the time limit, its standard input from $input,
# output and error in NAME.stdout and NAME.stderr; sets status, and fails the case when the
# limit ends it.
timed() {
  local started=$SECONDS name=$1
  shift
  status=0
  timeout -s KILL "$limit" "$@" <"$input" >"$name.stdout" 2>"$name.stderr" || status=$?
  endRanks
  [ $((SECONDS - started)) -lt "$limit" ]
  check $? "the job did not end within $limit s"
}

copyFixture() {  # copyFixture NAME DIR: a fixture in DIR, with a Temp folder
  mkdir -p "$2/Temp"
  cp -R "$fixtures/$1"/. "$2"/
}

single() {  # single DIR: $args as one process in DIR
  (cd "$1" && timeout -s KILL "$limit" "$bin" $args </dev/null >/dev/null 2>&1)
}

noOutputs() {  # noOutputs DIR: a stopped job leaves no match-score or cluster file
  local f
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    [ ! -e "$1/$f" ]
    check $? "left behind: $f"
  done
}

# makeLongFamily DIR: three species of 150 proteins with identifiers of 4,000 characters: the
# work rank 0 deals is about 2 MB, and the pairs compute in no time.
makeLongFamily() {
  mkdir -p "$1/nets" "$1/Temp"
  echo "nets - 3 A B C" >"$1/data.in"
  awk -v dir="$1/nets" 'BEGIN {
    pad = sprintf("%4000s", ""); gsub(/ /, "x", pad); n = 150
    split("A B C", sp, " ")
    for (s = 1; s <= 3; s++) {
      f = dir "/" sp[s] ".tab"; print "INTERACTOR_A INTERACTOR_B" > f
      for (i = 0; i < n; i++) print sp[s] i pad, sp[s] ((i + 1) % n) pad > f
      close(f)
    }
    for (s = 1; s <= 3; s++) for (t = s + 1; t <= 3; t++) {
      f = dir "/" sp[s] "-" sp[t] ".evals"
      for (i = 0; i < n; i++) print sp[s] i pad, sp[t] i pad, 0.5 > f
      close(f)
    }
  }'
}

# runHeld NAME KIND RUN_ARG: runs the case with `run RUN_ARG`, whose standard output goes to
# NAME.stdout, holding rank 0 at its start-up key (mpirun's standard input is a pipe) until
# rank 1, then waiting for the work, has its limits set: KIND "memory" leaves it its address
# space as now and half a megabyte, too little for the work; "files" lets no file of it grow.
runHeld() {
  local key=$work/key
  rm -f "$key" "$work/limited" "$work/ended"
  mkfifo "$key"
  (
    exec 3>"$key"
    for _ in $(seq 1 $((limit * 10))); do
      grep -q "Press ANY key" "$1.stdout" 2>/dev/null && [ -s "$work/pid.1" ] && break
      [ -e "$work/ended" ] && break
      sleep 0.1
    done
    sleep 1  # rank 1 goes on from the greeting to its wait for the work
    local rank1 size
    rank1=$(cat "$work/pid.1" 2>/dev/null)
    if [ "$2" = memory ]; then
      size=$(awk '/^VmSize/ {print $2}' "/proc/$rank1/status" 2>/dev/null)
      [ -n "$size" ] && prlimit --pid "$rank1" --as=$(((size + 512) * 1024)) &&
        echo >"$work/limited"
    else
      [ -n "$rank1" ] && prlimit --pid "$rank1" --fsize=0 && echo >"$work/limited"
    fi
    echo >&3
  ) &
  input=$key
  run "$3"
  input=/dev/null
  touch "$work/ended"
  wait
  [ -f "$work/limited" ]
  check $? "could not limit rank 1 while it waited"
}

# showFailures: on a failed check, the end of every job's standard error.
showFailures() {
  local f
  [ "$fail" = 0 ] && return
  for f in "$work"/*.stderr; do
    echo "== $f"
    grep -av Flag "$f" | tail -n 20
  done
}
