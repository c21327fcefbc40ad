#!/usr/bin/env cwl-runner
# The whole route of a family: downloads (networks, and proteomes to search or search output)
# into a data folder, the species pairs in independent
# jobs (a scatter over the jobs), the final run in both clustering modes (a scatter over the
# modes) with every job's entries, and tandrel-eval on each. The programs are those on PATH.
#
#   cwltool family.cwl family-input.yml
cwlVersion: v1.2
class: Workflow
label: a family aligned by tandrel in independent pair jobs
requirements:
  InlineJavascriptRequirement: {}
  SchemaDefRequirement:
    types:
      - $import: input-file.yml
  ScatterFeatureRequirement: {}
  StepInputExpressionRequirement: {}
  SubworkflowFeatureRequirement: {}
inputs:
  networks:
    type: input-file.yml#SpeciesFile[]
  proteomes:
    doc: the species' proteomes, searched by the program search names
    type: input-file.yml#SpeciesFile[]?
  search:
    doc: diamond, mmseqs or blastp, with proteomes; or give similarity
    type: string?
  similarity:
    doc: tabular search output, instead of proteomes and search
    type: File[]?
  min_score: int?
  jobs:
    doc: the number of pair jobs
    type: int
    default: 1
  threads: int?
  K: int?
  alpha: double?
  maxveclen: int?
  truth: File?
  go_annotations: File[]?
  go_ontology: File?
steps:
  prepare:
    run: tandrel-prepare.cwl
    in:
      networks: networks
      proteomes: proteomes
      search: search
      threads: threads
      similarity: similarity
      min_score: min_score
    out: [description, nets]
  shares:
    doc: the jobs' shares, "0/N" to "N-1/N"
    run:
      class: ExpressionTool
      inputs:
        jobs: int
      outputs:
        shares: string[]
      expression: |
        ${
          var shares = [];
          for (var i = 0; i < inputs.jobs; i++) shares.push(i + "/" + inputs.jobs);
          return {"shares": shares};
        }
    in:
      jobs: jobs
    out: [shares]
  pair_jobs:
    run: tandrel.cwl
    scatter: job
    in:
      job: shares/shares
      description: prepare/description
      networks: prepare/nets
      threads: threads
      K: K
      alpha: alpha
      maxveclen: maxveclen
    out: [pair_entries]
  final:
    run: tandrel.cwl
    scatter: reverse
    in:
      reverse:
        default: [false, true]
      pairs:
        source: pair_jobs/pair_entries
        valueFrom: $(self.reduce(function (all, entries) { return all.concat(entries); }, []))
      description: prepare/description
      networks: prepare/nets
      threads: threads
      K: K
      alpha: alpha
      maxveclen: maxveclen
    out: [clusters, match_scores, log]
  evaluate:
    run: tandrel-eval.cwl
    scatter: [clusters, pair_scores]
    scatterMethod: dotproduct
    in:
      # A final run always writes these files (the tool's outputs are optional for jobs).
      clusters:
        source: final/clusters
        valueFrom: $(self)
      pair_scores:
        source: final/match_scores
        valueFrom: $(self)
      description: prepare/description
      networks: prepare/nets
      truth: truth
      proteomes:
        source: proteomes
        valueFrom: '$(self ? self.map(function (p) { return p.file; }) : null)'
      go_annotations: go_annotations
      go_ontology: go_ontology
    out: [report, exports]
outputs:
  description:
    doc: the prepared data folder, data.in and nets/
    type: File
    outputSource: prepare/description
  nets:
    type: Directory
    outputSource: prepare/nets
  clusters:
    doc: the default mode's cluster file, then the reverse mode's
    type:
      type: array
      items: ["null", File]
    outputSource: final/clusters
  match_scores:
    type:
      type: array
      items: ["null", File]
    outputSource: final/match_scores
  final_logs:
    type: File[]
    outputSource: final/log
  reports:
    type: File[]
    outputSource: evaluate/report
  exports:
    type:
      type: array
      items:
        type: array
        items: File
    outputSource: evaluate/exports
