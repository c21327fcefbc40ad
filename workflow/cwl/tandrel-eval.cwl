#!/usr/bin/env cwl-runner
# tandrel-eval on a cluster file of a prepared data folder: the report as JSON, the histogram
# of cluster sizes and every export. The program is the one on PATH.
cwlVersion: v1.2
class: CommandLineTool
label: tandrel-eval
doc: |
  Measures a cluster file against the family's data (and known groups, with truth) and
  exports it as a table, an orthogroup table, OrthoXML, GraphML and a picture of the
  alignment graph.
requirements:
  InitialWorkDirRequirement:
    listing:
      - entry: $(inputs.networks)
        entryname: nets
baseCommand: tandrel-eval
arguments:
  - {position: 1, prefix: --data, valueFrom: $(inputs.description.path)}
  - {position: 2, valueFrom: --json}
  # Every file named after the cluster file (clusters.table.tsv, ...), so that the files of
  # several cluster files stand side by side.
  - {position: 2, prefix: --svg, valueFrom: $(inputs.clusters.nameroot).sizes.svg}
  - {position: 2, prefix: --table, valueFrom: $(inputs.clusters.nameroot).table.tsv}
  - {position: 2, prefix: --groups, valueFrom: $(inputs.clusters.nameroot).groups.tsv}
  - {position: 2, prefix: --orthoxml, valueFrom: $(inputs.clusters.nameroot).orthoxml}
  - {position: 2, prefix: --graphml, valueFrom: $(inputs.clusters.nameroot).graphml}
  - {position: 2, prefix: --graph-svg, valueFrom: $(inputs.clusters.nameroot).graph.svg}
inputs:
  clusters:
    doc: the cluster file
    type: File
    inputBinding:
      position: 0
  description:
    doc: the data description (data.in) of the run
    type: File
  networks:
    doc: the folder of networks and similarity files it names ("nets")
    type: Directory
  truth:
    doc: known groups, "node group" per line
    type: File?
    inputBinding:
      position: 1
      prefix: --truth
  pair_scores:
    doc: the run's match-score file, for each cluster's mean and least match score
    type: File?
    inputBinding:
      position: 1
      prefix: --pair-scores
  proteomes:
    doc: proteomes (FASTA) whose headers give the proteins readable names
    type:
      - "null"
      - type: array
        items: File
        inputBinding:
          prefix: --proteome
    inputBinding:
      position: 1
  go_annotations:
    doc: Gene Ontology annotations (GAF), with go_ontology
    type:
      - "null"
      - type: array
        items: File
        inputBinding:
          prefix: --go-annotations
    inputBinding:
      position: 1
  go_ontology:
    doc: the ontology (OBO), with go_annotations
    type: File?
    inputBinding:
      position: 1
      prefix: --go-ontology
stdout: $(inputs.clusters.nameroot).report.json
stderr: $(inputs.clusters.nameroot).eval.log
outputs:
  report:
    type: stdout
  exports:
    type: File[]
    outputBinding:
      glob: ["$(inputs.clusters.nameroot).sizes.svg", "$(inputs.clusters.nameroot).table.tsv",
             "$(inputs.clusters.nameroot).groups.tsv", "$(inputs.clusters.nameroot).orthoxml",
             "$(inputs.clusters.nameroot).graphml", "$(inputs.clusters.nameroot).graph.svg"]
  log:
    type: stderr
