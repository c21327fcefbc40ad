#!/usr/bin/env cwl-runner
# tandrel on a prepared data folder with a pair store ("pairs"): one job's share of the species
# pairs (job "I/N"), stored and given out as entries, or the final run, which loads the
# entries it is given and writes the match-score and cluster files. The program is the one on
# PATH.
cwlVersion: v1.2
class: CommandLineTool
label: tandrel
doc: |
  With job ("I/N"): computes the species pairs the deal over N jobs gives job I into the pair
  store and returns its entries (pair_entries). Without: loads the entries given (pairs),
  computes any pair missing from them, and writes the clusters and the match scores of the
  family, in the reverse mode with reverse.
requirements:
  InlineJavascriptRequirement: {}
  # data.in names its folder "nets", relative to the working folder. The store's entries are
  # copied in (writable): the store takes regular files only, and the run adds the entries of
  # the pairs it computes.
  InitialWorkDirRequirement:
    listing: |
      ${
        var listing = [{"entry": inputs.networks, "entryname": "nets"}];
        (inputs.pairs || []).forEach(function (f) {
          listing.push({"entry": f, "entryname": "pairs/" + f.basename, "writable": true});
        });
        return listing;
      }
baseCommand: tandrel
arguments:
  - position: 0
    valueFrom: $(inputs.description.path)
  - position: 1
    prefix: --cache
    valueFrom: pairs
  # The two modes' files apart: family_match-score.txt and clusters.txt, or
  # family-reverse_match-score.txt and clusters-reverse.txt.
  - position: 1
    prefix: --prefix
    valueFrom: '$(inputs.reverse ? "family-reverse" : "family")'
  - position: 1
    prefix: --o
    valueFrom: '$(inputs.reverse ? "clusters-reverse.txt" : "clusters.txt")'
inputs:
  description:
    doc: the data description (data.in) of a prepared data folder
    type: File
  networks:
    doc: the folder of networks and similarity files it names ("nets")
    type: Directory
  pairs:
    doc: entries of the pair store that earlier jobs computed
    type: File[]?
  job:
    doc: compute only the share of job I of N ("I/N") into the store
    type: string?
    inputBinding:
      position: 1
      prefix: --job
  reverse:
    doc: cluster in the reverse mode
    type: boolean?
    inputBinding:
      position: 1
      prefix: --reverse
  K:
    type: int?
    inputBinding:
      position: 1
      prefix: --K
  alpha:
    type: double?
    inputBinding:
      position: 1
      prefix: --alpha
  maxveclen:
    type: int?
    inputBinding:
      position: 1
      prefix: --maxveclen
  threads:
    type: int?
    inputBinding:
      position: 1
      prefix: --threadid
stdout: '$(inputs.reverse ? "tandrel-reverse.out" : "tandrel.out")'
stderr: '$(inputs.reverse ? "tandrel-reverse.log" : "tandrel.log")'
outputs:
  pair_entries:
    doc: every entry of the store once the run is done
    type: File[]
    outputBinding:
      glob: pairs/*.pair
  clusters:
    type: File?
    outputBinding:
      glob: clusters*.txt
  match_scores:
    type: File?
    outputBinding:
      glob: family*_match-score.txt
  stars:
    doc: the star files of the reverse mode
    type: File[]
    outputBinding:
      glob: stars_*.txt
  log:
    type: stderr
