#!/usr/bin/env bash
# version/run.sh TANDREL FIXTURE_ROOT WORK_DIR PROJECT_VERSION TANDREL_PREPARE TANDREL_EVAL: each program's
# --version prints "<name> <version>" on standard output, nothing on standard error, and exits
# with 0; the version is the project's, with what git said of the tree where the build had it,
# and the same in all three. tandrel answers before its start-up prompt: its standard input
# stays open without a key, and its output holds no prompt.
set -u
tandrel=$1 work=$3 version=$4
shift 4
set -- "$tandrel" "$@"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0
texts=()
for bin in "$@"; do
  name=$(basename "$bin")
  status=0
  exec 3< <(sleep 60)  # an input that gives no key for a minute
  keyless=$!
  "$bin" --version <&3 >stdout 2>stderr || status=$?
  exec 3<&-
  kill "$keyless" 2>/dev/null
  line=$(cat stdout)
  echo "$name: '$line', status $status"
  [ "$status" = 0 ] || { echo "$name: status $status"; fail=1; }
  [ -s stderr ] && { echo "$name: standard error:"; cat stderr; fail=1; }
  [ "$(wc -l <stdout)" = 1 ] || { echo "$name: not one line"; fail=1; }
  text=${line#"$name "}
  case $text in
    "$version" | "$version (git "?*")") ;;
    *) echo "$name: '$line' is not '$name $version [(git ...)]'"; fail=1 ;;
  esac
  texts+=("$text")
done
for t in "${texts[@]}"; do
  [ "$t" = "${texts[0]}" ] || { echo "the programs print different versions"; fail=1; }
done
exit "$fail"
