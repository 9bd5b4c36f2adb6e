#!/usr/bin/env bash
# The committed Unicode and code page 858 tables are exactly what
# tools/gen_unicode_tables.py makes from this machine's UnicodeData.txt
# (Debian unicode-data) and Python's cp858 codec.
#   unicode_tables_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/vellora-tables.XXXXXX")
trap 'rm -rf "$out"' EXIT

python3 "$source_dir/tools/gen_unicode_tables.py" --out "$out"
status=0
for table in unicode_data.inc cp858_data.inc; do
  if ! cmp -s "$source_dir/src/escpos/$table" "$out/$table"; then
    echo "src/escpos/$table differs from the generator's output (first lines of the difference):"
    diff -u "$source_dir/src/escpos/$table" "$out/$table" | head -n 40 || true
    status=1
  fi
done
exit "$status"
