#!/usr/bin/env bash
# Lays out a fresh sample board and shows the bank at work: a second node
# answering one telnet caller in the background, and the door in local mode
# in this terminal.
#   tools/demo.sh BUILD_DIR DEMO_DIR      (what "./run demo" calls)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR DEMO_DIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
demo_dir=$(cd "$2" && pwd)

sample=$build_dir/tools/valtren-sample
door=$build_dir/src/door/valtren
manager=$build_dir/src/manager/valmgr
if [ ! -x "$sample" ]; then
  echo "The sample generator is not built: $sample" >&2
  exit 1
fi

# Each board's files name its host directory C:\HOST\, the way a DOS board
# does; the drive map makes C: the board's directory, for the door and the
# manager alike.
drives1="C=$demo_dir"
drives2="C=$demo_dir/node2"
host_dos='C:\HOST\'

# Fresh each time: only the parts this script lays out are replaced.
rm -rf "$demo_dir/host" "$demo_dir/door" "$demo_dir/node2"
"$sample" "$demo_dir" --users 250 --text-dir "$source_dir/data/sample"
"$sample" "$demo_dir/node2" --users 250 --remote --node 2 \
  --text-dir "$source_dir/data/sample" >/dev/null

echo
echo "Node 1 (local caller):  host files $demo_dir/host/"
echo "                        bank door  $demo_dir/door/"
echo "Node 2 (remote caller): host files $demo_dir/node2/host/"
echo "                        bank door  $demo_dir/node2/door/"
echo
echo "The sysop's manager (paths, users, limits):"
echo "  cd $demo_dir/door && VALTREN_DRIVES=$drives1 $manager"
echo

if [ ! -x "$door" ]; then
  echo "The door is not built yet ($door): the board is laid out, nothing more to run."
  exit 0
fi

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "No terminal here, so nothing is started. Run the door yourself:"
  echo "  cd $demo_dir/door && VALTREN_DRIVES=$drives1 $door '$host_dos' YES"
  echo "  cd $demo_dir/node2/door && VALTREN_DRIVES=$drives2 $door '$host_dos' NO --listen 127.0.0.1:2323 --console none"
  exit 0
fi

# A port nobody listens on yet, from 2323 up.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=2323
while port_in_use "$port"; do
  port=$((port + 1))
  if [ "$port" -gt 2399 ]; then
    echo "No free port between 2323 and 2399 for node 2." >&2
    exit 1
  fi
done

node2_pid=
cleanup() {
  if [ -n "$node2_pid" ] && kill -0 "$node2_pid" 2>/dev/null; then
    kill "$node2_pid" 2>/dev/null || true
    wait "$node2_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

node2_log=$demo_dir/node2/node2.log
(cd "$demo_dir/node2/door" && export VALTREN_DRIVES="$drives2" &&
  exec "$door" "$host_dos" NO --listen "127.0.0.1:$port" --console none) \
  </dev/null >"$node2_log" 2>&1 &
node2_pid=$!

echo "Node 2 waits for one telnet caller:"
echo "  telnet 127.0.0.1 $port"
echo "  (its output goes to $node2_log)"
echo

read -r -p "Press Enter to start the door for the local caller (Q quits, G says goodbye)... " _ || true
status=0
(cd "$demo_dir/door" && VALTREN_DRIVES="$drives1" "$door" "$host_dos" YES) || status=$?
echo
echo "The door returned to the host with status $status."
if kill -0 "$node2_pid" 2>/dev/null; then
  echo "Node 2 still waits on 127.0.0.1:$port; press Enter to stop it."
  read -r _ || true
fi
