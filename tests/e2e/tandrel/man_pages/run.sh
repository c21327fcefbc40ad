#!/usr/bin/env bash
# man_pages/run.sh TANDREL FIXTURE_ROOT WORK_DIR CMAKE BUILD_DIR TANDREL_PREPARE TANDREL_EVAL
#
# Installs the man pages of the build (cmake --install, component "man") under WORK_DIR and
# checks each of tandrel.1, tandrel-prepare.1 and tandrel-eval.1:
#   - it is installed in share/man/man1;
#   - man -l renders it at 80 columns with every groff warning on, and prints nothing on
#     standard error;
#   - its OPTIONS section has an entry (a .TP tag) for every option the program knows, and no
#     entry for an option the program does not know. tandrel's options are those its parser
#     lists when asked for an empty option name (every option is a possible completion of it);
#     the companions' are those of their usage text (--help).
# A failure names the page and the options missing on either side.
set -eu
tandrel=$1 work=$3 cmake=$4 build=$5 prepare=$6 eval=$7
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --component man --prefix "$work/prefix" >/dev/null
pages=$work/prefix/share/man/man1

# The options named in a page's OPTIONS section: the first line after each .TP, with the man
# escapes for a minus, fonts and unbreakable spaces taken out.
documented_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\~/ /g' |
    grep -oE '(^|[ ,"])--?[A-Za-z][-A-Za-z_]*' | grep -oE -- '--?[A-Za-z][-A-Za-z_]*' | sort -u
}

# Options in a usage text: words of two dashes, and one letter after one dash.
usage_options() {
  grep -oE -- '(^|[^-A-Za-z0-9_])(--[A-Za-z][-A-Za-z_]*|-[A-Za-z]([^-A-Za-z0-9_]|$))' |
    grep -oE -- '--?[A-Za-z][-A-Za-z_]*' | sort -u
}

# tandrel's parser, given "--=" (a prefix of every option), names every option it knows as a
# possible meaning; the run stops there, before any file is read.
tandrel_options() {
  "$tandrel" --=x </dev/null 2>&1 | grep 'possibilities:' | grep -oE "'--[A-Za-z][-A-Za-z_]*'" |
    tr -d "'" | sort -u
}

fail=0
for program in tandrel tandrel-prepare tandrel-eval; do
  page=$pages/$program.1
  if [ ! -f "$page" ]; then
    echo "FAIL $program.1: not installed in $pages"
    fail=1
    continue
  fi
  status=0
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings=w "$page" >"$work/$program.txt" \
    2>"$work/$program.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/$program.err" ] || [ ! -s "$work/$program.txt" ]; then
    echo "FAIL $program.1: man -l exit status $status, messages:"
    cat "$work/$program.err"
    fail=1
  fi

  case $program in
    tandrel) tandrel_options >"$work/$program.known" ;;
    tandrel-prepare) "$prepare" --help | usage_options >"$work/$program.known" ;;
    tandrel-eval) "$eval" --help | usage_options >"$work/$program.known" ;;
  esac
  documented_options "$page" >"$work/$program.documented"
  if [ ! -s "$work/$program.known" ]; then
    echo "FAIL $program: no option found in what the program prints"
    fail=1
    continue
  fi
  missing=$(comm -23 "$work/$program.known" "$work/$program.documented" | tr '\n' ' ')
  unknown=$(comm -13 "$work/$program.known" "$work/$program.documented" | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "FAIL $program.1: no OPTIONS entry for $missing"
    fail=1
  fi
  if [ -n "$unknown" ]; then
    echo "FAIL $program.1: OPTIONS entries for options $program does not know: $unknown"
    fail=1
  fi
done
exit "$fail"
