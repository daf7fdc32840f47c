#!/bin/sh
# Runs one test program of the sanitizer build so that a report from it, or
# from any program it starts (door, manager, converter, in tmux or not), fails it.
#
# Reports go to files in a fresh directory instead of standard error: the
# programs' standard error and screens are what the tests compare, and a
# report in a process whose exit status no test reads would go unseen.
# The directory is world-writable because some tests run the programs as
# an unprivileged user. The test program dies with this script (ctest
# kills only the process it started when a test times out).
set -u
reports=$(mktemp -d "${TMPDIR:-/tmp}/valtren-sanitizer-XXXXXX") || exit 1
chmod 1777 "$reports"
trap 'rm -rf "$reports"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 141' PIPE

# halt and abort: the first fault ends the program, whatever its caller
# does with the exit status. The undefined-behaviour runtime writes to
# standard error whatever log_path says (it is a library of its own beside
# the address one), so handle_abort has the address sanitizer catch the
# abort that follows and write a report with the stack to the file; a
# program that handles SIGABRT itself (the terminal back end, to give the
# terminal back) keeps its handler. verify_asan_link_order=0: faketime
# preloads its library ahead of the sanitizer runtime, which works but
# trips the check.
common="log_path=$reports/report:halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:handle_abort=1:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="$common${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Allocations the terminal library keeps on purpose are not our leaks.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

setpriv --pdeathsig KILL -- "$@"
status=$?

found=0
for report in "$reports"/report.*; do
  [ -e "$report" ] || continue
  found=1
  echo "== sanitizer report of process ${report##*.}, running: $*" >&2
  cat "$report" >&2
done
if [ "$found" -eq 1 ]; then
  echo "== a sanitizer reported a fault: the test fails" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
