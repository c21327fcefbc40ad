#!/usr/bin/env bash
# hosts.sh BIN FIXTURE_ROOT WORK_DIR: ranks on separate hosts. Three network namespaces joined
# by veth pairs to a bridge (in a fourth) stand for three machines on a subnet of their own;
# each has its own working folder mounted at one path (RUN below), and mpirun starts the
# remote ranks through an rsh agent that enters the host's namespaces, over TCP only. Cases:
#   default, reverse  the files of one process, byte for byte: the run-level files on host 0,
#                     each pair's Temp files on the host of its rank, nowhere else
#   receive_memory    rank 1 has no memory for the work as it arrives: the job ends, status 1,
#                     "rank 1: " before the message
#   no_temp           host 2 has no Temp: rank 0's console says so once, the run goes on
# Needs root and a kernel that lets it create namespaces; otherwise exits 77 (skipped) with
# the reason. Everything it creates is removed on every way out.
set -u
. "$(dirname "$0")/fault_lib.sh"
skip() {
  echo "skipped: $1"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "needs root to create network namespaces"
for tool in ip unshare prlimit mpirun; do
  command -v "$tool" >/dev/null || skip "no $tool command"
done
startScript "$@"

tag=tdh$$  # names of this run's namespaces: tag0..tag2 the hosts, tagb the bridge
subnet=198.18.7
run=$work/run  # the working path every host has, its own folder mounted there
hosts=()

cleanup() {
  local ns
  endRanks
  for ns in "${tag}0" "${tag}1" "${tag}2" "${tag}b"; do
    ip netns del "$ns" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 1' INT TERM

ip netns add "${tag}b" 2>/dev/null || skip "cannot create a network namespace here"
ip -n "${tag}b" link add br0 type bridge 2>/dev/null && ip -n "${tag}b" link set br0 up ||
  skip "cannot create a bridge in a network namespace"
for h in 0 1 2; do
  ns=$tag$h
  ip netns add "$ns" &&
    ip link add eth0 netns "$ns" type veth peer name "v$h" netns "${tag}b" &&
    ip -n "${tag}b" link set "v$h" master br0 up &&
    ip -n "$ns" addr add "$subnet.$((h + 1))/24" dev eth0 &&
    ip -n "$ns" link set eth0 up && ip -n "$ns" link set lo up ||
    skip "cannot join network namespaces with veth pairs"
  hosts+=("$subnet.$((h + 1))")
done
mkdir -p "$run"
ip netns exec "${tag}0" unshare --uts sh -c "mount --bind '$work' '$run'" 2>/dev/null ||
  skip "cannot mount a folder inside a namespace"

# The agent mpirun starts remote daemons with, as ssh would: agent HOST COMMAND... runs the
# command in HOST's namespaces, with its own host name and its own folder at $run.
cat >"$work/agent" <<EOF
#!/bin/sh
case \$1 in
  $subnet.1) h=0 ;;
  $subnet.2) h=1 ;;
  $subnet.3) h=2 ;;
  *) echo "agent: unknown host \$1" >&2; exit 1 ;;
esac
shift
echo \$\$ >"$work/pid.agent\$h"
exec ip netns exec "$tag\$h" unshare --uts sh -c \
  'echo "host\$1" >/proc/sys/kernel/hostname && mount --bind "\$2" "\$3" && cd "\$3" && exec sh -c "\$4"' \
  agent "\$h" "$work/host\$h" "$run" "\$*"
EOF
chmod +x "$work/agent"

# run N: runs $args on hosts 0..N-1, one rank each, mpirun on host 0 in $run (its folder
# host0), rank 1 first running $setup1 and rank 2 $setup2.
setup1="" setup2=""
run() {
  local n=$1 h
  : >"$work/hostfile"
  for ((h = 0; h < n; h++)); do echo "${hosts[$h]} slots=1" >>"$work/hostfile"; done
  launch=(mpirun --hostfile "$work/hostfile" --map-by ppr:1:node --bind-to none
          --mca plm_rsh_agent "$work/agent" --mca plm_rsh_no_tree_spawn 1
          --mca btl tcp,self --mca btl_tcp_if_include "$subnet.0/24"
          --mca oob_tcp_if_include "$subnet.0/24"
          -n 1 sh -c "$(rankScript "")" "$bin" $args)
  [ "$n" -gt 1 ] && launch+=(: -n 1 sh -c "$(rankScript "$setup1")" "$bin" $args)
  [ "$n" -gt 2 ] && launch+=(: -n 1 sh -c "$(rankScript "$setup2")" "$bin" $args)
  timed "$work/$case" ip netns exec "${tag}0" unshare --uts sh -c \
    'echo host0 >/proc/sys/kernel/hostname && mount --bind "$1" "$2" && cd "$2" && shift 2 &&
     exec "$@"' sh "$work/host0" "$run" "${launch[@]}"
}

# hostFolders FIXTURE: fresh folders for the hosts, each with Temp, the fixture on host 0.
hostFolders() {
  rm -rf "$work"/host?
  copyFixture "$1" "$work/host0"
  mkdir -p "$work/host1/Temp" "$work/host2/Temp"
}

# sameAsSingle N: the hosts' folders against one process's; host h holds the Temp files of the
# pairs dealt to rank h (and host 0 the run-level ones), and no other file. Dealt largest first
# to the least loaded rank, family3's pair t goes to rank t mod N for N = 2 and 3: (P,Q) and
# (P,R) cost alike, (Q,R) less.
sameAsSingle() {
  local n=$1 f h t name
  [ "$status" = 0 ]
  check $? "mpirun ended with status $status"
  for f in $(cd "$work/single" && find . -type f | sort); do
    h=0
    case $f in
      ./Temp/H0_* | ./Temp/Last_*)
        name=${f##*_}
        t=${name%.txt}
        h=$((t % n))
        ;;
    esac
    cmp -s "$work/single/$f" "$work/host$h/$f"
    check $? "host $h: $f differs from one process's or is missing"
  done
  for ((h = 0; h < 3; h++)); do
    for f in $(cd "$work/host$h" && find . -type f); do
      [ -e "$work/single/$f" ]
      check $? "host $h: $f was not written by one process"
      case $f in
        ./Temp/H0_* | ./Temp/Last_*)
          name=${f##*_}
          t=${name%.txt}
          [ $((t % n)) = "$h" ]
          check $? "host $h: $f belongs to another host"
          ;;
      esac
    done
  done
}

for c in "default 3 --K 6" "reverse 2 --reverse --K 6" "reverse 3 --reverse --K 6"; do
  set -- $c
  case=$1.n$2 n=$2
  shift 2
  args="data.in $* --threadid 1"
  rm -rf "$work/single"
  copyFixture family3 "$work/single"
  single "$work/single"
  hostFolders family3
  run "$n"
  sameAsSingle "$n"
done

case=receive_memory
hostFolders family3
rm -rf "$work/host0"
makeLongFamily "$work/host0"
args="data.in --threadid 1"
runHeld "$work/$case" memory 3
[ "$status" = 1 ]
check $? "mpirun ended with status $status, not 1"
grep -qF "rank 1: Error: out of memory while receiving the work from rank 0" "$work/$case.stderr"
check $? "no stop message of rank 1"
noOutputs "$work/host0"

case=no_temp
hostFolders family3
rmdir "$work/host2/Temp"
args="data.in --K 6 --threadid 1"
run 3
[ "$status" = 0 ]
check $? "mpirun ended with status $status, not 0"
[ "$(grep -cxF "rank 2: no Temp folder in $run: its pairs' Temp files are not written" \
      "$work/$case.stderr")" = 1 ]
check $? "no single note of host 2's missing Temp folder"
[ -z "$(ls -A "$work/host2")" ]
check $? "host 2 wrote files"

showFailures
exit "$fail"
