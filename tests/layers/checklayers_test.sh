#!/bin/sh
# checklayers_test.sh CHECKLAYERS NM LOWER UPPER OSCALL: the check refuses a lower layer's
# call up and a program's call of Linux, naming the call, and lets a call down pass.
check=$1 nm=$2 lower=$3 upper=$4 oscall=$5
fails=0
expect() {  # expect STATUS TEXT ARGS...: checklayers ARGS exits with STATUS, saying TEXT
  want=$1 text=$2; shift 2
  out=$(sh "$check" "$nm" "$@" 2>&1); got=$?
  if [ "$got" != "$want" ] || ! printf '%s\n' "$out" | grep -qF -- "$text"; then
    echo "checklayers $*: exit $got (wanted $want), said:"; printf '%s\n' "$out"
    echo "(wanted it to say: $text)"
    fails=1
  fi
}
expect 1 'LAYERABOVE()' "$lower" above: "$upper"
expect 1 'calls up into layers_upper' "$lower" above: "$upper"
expect 0 '' "$upper" above: "$oscall"
expect 1 'getenv' "$oscall" nolinux
expect 1 'steady_clock::now()' "$oscall" nolinux
expect 1 'reaches past' "$lower" past: "$upper"
exit $fails
