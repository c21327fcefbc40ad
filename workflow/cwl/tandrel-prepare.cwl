#!/usr/bin/env cwl-runner
# tandrel-prepare: downloaded networks and proteomes (searched all against all by the program
# `search` names) or the tabular output of a sequence search into tandrel's data folder
# (data.in and nets/). The program is the one on PATH.
cwlVersion: v1.2
class: CommandLineTool
label: tandrel-prepare
doc: |
  Turns one network per species (an edge list or a links file, plain or gzip-compressed) and
  either the species' proteomes with a search program to run (search: diamond, mmseqs or
  blastp) or the 12-column output of an all-against-all search into a data folder: its
  description (data.in) and its networks and similarity files (nets/).
requirements:
  InlineJavascriptRequirement: {}
  SchemaDefRequirement:
    types:
      - $import: input-file.yml
baseCommand: tandrel-prepare
arguments:
  - position: 0
    valueFrom: prepared
  # --network SPECIES FILE for every species, in the order given, and --proteome SPECIES FILE.
  - position: 1
    valueFrom: |
      ${
        var words = [];
        inputs.networks.forEach(function (n) { words.push("--network", n.species, n.file.path); });
        (inputs.proteomes || []).forEach(function (p) {
          words.push("--proteome", p.species, p.file.path);
        });
        return words;
      }
inputs:
  networks:
    doc: one interaction network per species
    type: input-file.yml#SpeciesFile[]
  proteomes:
    doc: the protein sequences (FASTA) of every species, for search (or to map identifiers)
    type: input-file.yml#SpeciesFile[]?
  search:
    doc: the search program tandrel-prepare runs on the proteomes (diamond, mmseqs, blastp)
    type: string?
    inputBinding:
      position: 2
      prefix: --search
  threads:
    doc: threads of the search program
    type: int?
    inputBinding:
      position: 2
      prefix: --threads
      valueFrom: '$(inputs.search ? self : null)'  # a setting of the search alone
  evalue:
    doc: the E-value cut-off of the search
    type: double?
    inputBinding:
      position: 2
      prefix: --evalue
      valueFrom: '$(inputs.search ? self : null)'  # a setting of the search alone
  search_sensitivity:
    doc: fast, default or sensitive
    type: string?
    inputBinding:
      position: 2
      prefix: --search-sensitivity
      valueFrom: '$(inputs.search ? self : null)'  # a setting of the search alone
  similarity:
    doc: tabular search output, instead of search (one all-against-all search, or one file per
      species pair)
    type:
      - "null"
      - type: array
        items: File
        inputBinding:
          prefix: --similarity
    inputBinding:
      position: 2
  min_score:
    doc: links files keep the links scoring at least this (0 to 1000)
    type: int?
    inputBinding:
      position: 3
      prefix: --min-score
  score:
    doc: bitscore (column 12) or evalue (-log10 of column 11)
    type: string?
    inputBinding:
      position: 3
      prefix: --score
  species_prefix:
    doc: write every identifier as SPECIES|id
    type: boolean?
    inputBinding:
      position: 3
      prefix: --species-prefix
stderr: prepare.log
outputs:
  description:
    doc: the data description, data.in
    type: File
    outputBinding:
      glob: prepared/data.in
  nets:
    doc: the networks and similarity files that data.in names (its folder "nets")
    type: Directory
    outputBinding:
      glob: prepared/nets
  log:
    type: stderr
