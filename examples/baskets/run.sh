#!/usr/bin/env bash
# The association-rule pipeline on a small made-up shop: 12 baskets of groceries, one item a
# line (basket number, TAB, item). Prints the rules with the items named.
#
#   examples/baskets/run.sh [BIN]     BIN: the directory of the built programs (build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
work=$(mktemp -d "${TMPDIR:-/tmp}/baskets.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Through files: flat records -> transactions and names -> counts -> rules.
"$bin/txbasket" -ncopy -ifile "$here/shop.tsv" -ofile "$work/shop.tx" "$here/shop.format" \
  "$work/shop.names"
"$bin/itemtally" -ncopy -tran "$work/shop.tx" -prev 25 -iters 3 -counts "$work/shop.counts" \
  -dir "$work"
"$bin/rulemaker" -counts "$work/shop.counts" -pred 60 -rule "$work/shop.rules"

# The same through pipes, ending in rules with the items named by the name file.
"$bin/txbasket" -ncopy "$here/shop.format" "$work/shop.names" <"$here/shop.tsv" |
  "$bin/itemtally" -ncopy -prev 25 -iters 3 -dir "$work" |
  "$bin/rulemaker" -pred 60 |
  "$bin/glossify" -lvldesc 0 "$work/shop.names" -sep " & " >"$work/shop.named"

cmp -s <("$bin/glossify" -rule ix -rin "$work/shop.rules") <("$bin/glossify" -rule ix <"$work/shop.rules")
echo "lhs rhs prevalence% confidence% expected% if then"
cat "$work/shop.named"
