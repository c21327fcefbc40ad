# Sourced by the workflow tests: startWorkflowTest BIN FIXTURE_ROOT WORK_DIR CASE PREPARE EVAL
# SOURCE_DIR sets tandrel, prepare, eval_bin (absolute), fixtures, work (a fresh folder),
# case and source, and puts the programs just built first on PATH, so that no installed
# program stands in for them.
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
startWorkflowTest() {
  tandrel=$(readlink -f "$1") fixtures=$2 work=$3 case=$4
  prepare=$(readlink -f "$5") eval_bin=$(readlink -f "$6") source=$(readlink -f "$7")
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  PATH=$(dirname "$tandrel"):$PATH
  export PATH
  . "$source/tests/e2e/family_downloads.sh"
}
# needTool NAME: the workflow tool NAME is on PATH, or the test fails saying how to get it.
needTool() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (scripts/install-deps installs it)"; exit 1; }
}
# plainRun DATA_DIR DIR [tandrel options]: one plain run (no jobs, no store) on the data folder
# DATA_DIR (data.in and nets/) in the fresh folder DIR, whose nets link to DATA_DIR's.
plainRun() {
  local data=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  ln -sfn "$data/nets" "$dir/nets"
  (cd "$dir" && timeout 300 "$tandrel" "$data/data.in" "$@" </dev/null >/dev/null 2>stderr) ||
    problem "the plain run in $dir failed"
}
# sameBytes FILE REFERENCE: FILE exists and holds REFERENCE's bytes.
sameBytes() {
  cmp "$2" "$1" >/dev/null 2>&1 || problem "$1 differs from $2 (or is missing)"
}
