# Sourced by the scripts of the pair store's cases (pair_store, pair_jobs) with their arguments
# BIN FIXTURE_ROOT WORK_DIR CASE: sets bin, fixtures, work and case, and gives their helpers.
bin=$1 fixtures=$2 work=$3 case=$4
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}

# fresh DIR FIXTURE...: an empty working folder with Temp/ and the fixtures copied in.
fresh() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir/Temp"
  for f in "$@"; do cp -R "$fixtures/$f"/. "$dir"/; done
}

# run DIR ARGS...: runs tandrel in DIR without input; status in DIR/status.
run() {
  local dir=$1
  shift
  local status=0
  (cd "$dir" && timeout 120 "$bin" "$@" </dev/null >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}

# expect_status DIR STATUS: the run in DIR ended with STATUS (else its standard error is shown).
expect_status() {
  [ "$(cat "$1/status")" = "$2" ] || { problem "$1: status $(cat "$1/status"), expected $2"; cat "$1/stderr"; }
}
