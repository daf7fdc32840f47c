#!/usr/bin/env bash
# Writes the seed corpora of fuzz/corpus/: files of sample boards made by
# valtren-sample, framed the way each target reads its input, and a few
# inputs written by hand. Usage: fuzz/make_seeds.sh BUILD_DIR (a normal build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sample="$1/tools/valtren-sample"
corpus="$top/fuzz/corpus"
# A fixed place, so that the paths inside the seeds stay the same.
work=${TMPDIR:-/tmp}/valtren-seeds
rm -rf "$work"
trap 'rm -rf "$work"' EXIT

board() { # board NAME [valtren-sample options]
  local name=$1; shift
  "$sample" "$work/$name" --text-dir "$top/data/sample" "$@" >/dev/null
}
seed() { # seed TARGET NAME < bytes
  mkdir -p "$corpus/$1"
  cat > "$corpus/$1/$2"
}
bytes() { printf '%b' "$1"; }  # bytes 'TEXT with \xNN escapes'

board local --users 6
board remote --users 3 --remote --event 23:30
board big --users 400
# The same boards with the host's files bent the way the targets care about
# (short names, so the paths fit the host's fields).
board novar --users 6 --no-conference-data
board nobank --users 6 --no-bank-record
board oneapp --users 3 --remote --event 23:30 --bank-entry-only
board oldcfg --users 6 --old-config
host=$work/local/host

# PCBOARD.SYS (128 bytes), then USERS.SYS; without a variable block the bank
# record follows the fixed user record; without a bank record the door
# returns to the host.
for b in local:local remote:remote novar:no-variable-block nobank:no-bank-record; do
  cat "$work/${b%%:*}/host/PCBOARD.SYS" "$work/${b%%:*}/host/USERS.SYS" | seed host_files "${b#*:}"
done

# Users in the host user file, one more record to visit, then USERS.INF.
{ bytes '\x06\x02'; cat "$host/USERS.INF"; } | seed users_inf six-users
{ bytes '\x07\x00'; cat "$host/USERS.INF"; } | seed users_inf more-users-than-records
{ bytes '\x03\x09'; cat "$work/oneapp/host/USERS.INF"; } | seed users_inf door-entry-only

# Flags, a 25-byte name, then the PCBNDX file of the name's letter. The
# sample's caller is on every board; bit 0 of the flags makes the target
# search the big board's file on disk.
caller=$(printf '%-25s' "DANA SCHAEFER")
{ bytes '\x00'; printf '%s' "$caller"; cat "$work/big/host/PCBNDX.D"; } | seed name_index in-memory
{ bytes '\x01'; printf '%s' "$caller"; cat "$work/big/host/PCBNDX.D"; } | seed name_index on-disk
{ bytes '\x01'; printf '%-25s' RZZZ; cat "$work/big/host/PCBNDX.R"; } | seed name_index not-found-on-disk
{ bytes '\x00'; printf '%s' "$caller"; cat "$host/PCBNDX.D"; } | seed name_index one-entry

seed pcboard_dat sample < "$host/PCBOARD.DAT"
bytes 'line 1\r\n\x1a\r\nafter the end' | seed pcboard_dat ctrl-z

cfg=$work/local/door/VALTREN.CFG
old_cfg=$work/oldcfg/door/VALTREN.CFG
seed config current < "$cfg"
seed config old < "$old_cfg"
seed converter old < "$old_cfg"
seed converter current < "$cfg"

seed prompt_text sample < "$top/data/sample/VALTEXT"
bytes 'Welcome @FIRST@ @X0E@BYTESLEFT@ @x1F@TIMELEFT@ 100%% @MINDEP @X0e\r\n' | seed prompt_text macros

# Flags (colour, shared opens, plain file only), then the file.
for f in WELCOME LOCKOUT LVLMIS EVENT; do
  { bytes '\x03'; cat "$top/data/sample/${f}G"; } | seed display_file "${f,,}-colour"
done
{ bytes '\x06'; cat "$top/data/sample/WELCOME"; } | seed display_file plain-only

for f in WELCOMEG LOCKOUTG; do seed screen "${f,,}" < "$top/data/sample/$f"; done
bytes '\x00\x00\x00\x00\x07\x1b[2J\x1b[5;10HHello\x1b[s\x1b[1;33;44mX\x1b[u\x1b[K\x1b[3A\x1b[80C\tT\b\r\n\x0c\x1b[0m\x1b[?7h' | seed screen sequences

bytes '\xff\xfd\x01\xff\xfb\x03\xff\xfa\x18\x01\xff\xf0abc\r\n\r\x00x\x7f\xff\xff\xff\xfc\x01\xff\xf1' | seed telnet negotiation
bytes 'typed\rEnter\nline\r\n' | seed telnet plain
bytes 'Hello \xc9\xcd\xbb \xb0\xb1\xb2 \x1b[1;33mYes\x1b[0m' | seed charset board-text
bytes 'caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xe2\x98\xba \xf0\x9f\x98\x80 \xc3' | seed charset utf8-keys
bytes '\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff\x80\x1b[\xc9m' | seed charset malformed

bytes '\x1bOP\x1b[11~\x1b[[A\x1b[1;3P\x1b\x1b[21~\x1bx\x1b[5;5~\x1b[Z\r\t\x7f\xc3\xa9\x1b' | seed key_decoder keys

for t in '2400 ' '300  ' '19200' '2400N81' '14400N81' '38400E71' '115200O82'; do
  printf '%s' "$t" | seed line_settings "$(printf '%s' "$t" | tr -c 'A-Za-z0-9' _)"
done

bytes 'C=/srv/bbs/c;D=/mnt/d\0--drive\0E=/x\0--drive=f=/y\0HOSTDIR\0YES' | seed command_line options
bytes 'C=/srv/bbs/c;;bad' | seed command_line bad-entry
bytes '\0C:\\PCB\0YES\0--socket=3\0--telnet\0--\0-x\0--version' | seed command_line link

n=1
for p in 'C:\\PCB\\PCBOARD.DAT' 'c:\\pcb\\users.inf' 'D:\\DOORS\\VALTEXT' '\\PCB' 'C:PCB\\MAIN\\pcbndx.a' \
         'C:\\PCB\\\nUSERS.INF' 'work.txt' 'C:\\PCB\\..\\..\\d' 'E:\\UNMAPPED'; do
  bytes "$p" | seed dos_path "path-$n"
  n=$((n + 1))
done
