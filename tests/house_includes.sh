#!/usr/bin/env bash
# house_includes.sh SRC_DIR RULES: every #include "folder/file" of every source file under
# SRC_DIR names a folder that the file's own library may include from. RULES (written by
# cmake/floors.cmake) has a line per library: its folder under SRC_DIR, then the folders it may
# include from (its own and those of the libraries it links, directly or not).
set -u
src=$1 rules=$2
declare -A allowed
while read -r dir rest; do
  allowed[$dir]=" $rest "
done <"$rules"
fail=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  dir=${rel%/*}
  if [ -z "${allowed[$dir]+set}" ]; then
    echo "$rel: no library of cmake/floors.cmake holds the folder $dir"
    fail=1
    continue
  fi
  while IFS= read -r included; do
    folder=${included%/*}
    case ${allowed[$dir]} in
      *" $folder "*) ;;
      *)
        echo "$rel includes $included: the library of $dir does not link that of $folder"
        fail=1
        ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
exit "$fail"
