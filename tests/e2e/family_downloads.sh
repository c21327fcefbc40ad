# Sourced by the tests that start from downloaded files: family_downloads FAMILY_DIR OUT_DIR
# rewrites a family's networks as plain edge lists, OUT_DIR/<species>.txt (the header goes, a
# confidence column stays), and all its similarity files as one 12-column tabular search
# output, OUT_DIR/search.tsv, each pair in both directions as an all-against-all search
# reports it (the score text in the bit-score column, unchanged). Sets `species` to the
# family's species, in the order of its data.in, and `datadir` to its data folder.
family_downloads() {
  local family=$1 out=$2 suffix count species_list sp a b f
  read -r datadir suffix count species_list < <(tr -s ' \t\n' ' ' <"$family/data.in"; echo)
  [ "$suffix" = - ] && suffix=
  read -r -a species <<<"$species_list"
  species=("${species[@]:0:$count}")
  mkdir -p "$out"
  for sp in "${species[@]}"; do
    tail -n +2 "$family/$datadir/$sp$suffix.tab" >"$out/$sp.txt"
  done
  {
    echo "# query subject identity length mismatches gapopens qstart qend sstart send evalue bitscore"
    for a in "${species[@]}"; do
      for b in "${species[@]}"; do
        f=$family/$datadir/$a-$b$suffix.evals
        [ -f "$f" ] || continue
        awk 'NF >= 3 {
               printf "%s\t%s\t100.0\t100\t0\t0\t1\t100\t1\t100\t1e-10\t%s\n", $1, $2, $3
               printf "%s\t%s\t100.0\t100\t0\t0\t1\t100\t1\t100\t1e-10\t%s\n", $2, $1, $3
             }' "$f"
      done
    done
  } >"$out/search.tsv"
}
