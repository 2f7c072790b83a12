#!/usr/bin/env bash
# Sources the bash completion and checks its candidates as bash would offer
# them at a TAB, and that it knows every command and option sprtool's own help
# names.
#
#   test-completion.sh <completion script> <sprtool>
set -uo pipefail
completion=$1
sprtool=$2
source "$completion" || { echo "FAILED: cannot source $completion"; exit 1; }
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir art && touch gu03.spr gu03.txt notes.md art/gu04.spr

# The candidates for the words given, the last being the one under the cursor.
candidates() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "_$1"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() { # <expected> <words...>
  local expected=$1
  shift
  local got
  got=$(candidates "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAILED: '$*<TAB>' offers '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

commands=$("$sprtool" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$commands" ] || { echo "FAILED: no commands in sprtool --help"; exit 1; }
expect "$commands" sprtool ""
expect "--help --version" sprtool --
expect "--as --force --format --help --layout" sprtool unpack --
expect "checker none" sprtool sheet --ground ""
expect "checker none" sprtool sheet gu03.spr out.png --ground ""
expect "png tiff" sprtool unpack gu03.spr out --format ""
expect "files sheets" sprtool unpack gu03.spr out --layout ""
expect "art gu03.spr" sprtool info ""
expect "art/gu04.spr" sprtool info art/
expect "art" sprtool unpack gu03.spr ""
expect "art gu03.txt" sprtool check ""
expect "art" sprtool build --force ""
expect "" sprtool info gu03.spr ""
expect "--version -c -g -p -u -x" framesmith -
expect "--version" savemend --

# Every option of every command's usage, so that a new one is not forgotten here.
for command in $commands; do
  usage=$("$sprtool" "$command" --help | sed '/^$/q')
  for option in $(grep -oE '(^|[[ ])-{1,2}[a-z][-a-z]*' <<< "$usage" | tr -d '[ ' | sort -u); do
    offered=$(candidates sprtool "$command" "${option:0:2}")
    if ! grep -qw -- "$option" <<< "$offered"; then
      echo "FAILED: sprtool $command: $option is in its usage but not completed"
      failures=$((failures + 1))
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "bash completion: every candidate as expected, every command and option of sprtool --help known"
