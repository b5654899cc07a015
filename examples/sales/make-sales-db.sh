#!/usr/bin/env bash
# Makes sales.db, the SQLite database that dbms.veldrun reads through sales.dsn: the rows of
# sales.data as the table "orders", "?" as NULL and each date as a time stamp at midnight.
# The table is not named "sales": a session opened on a table takes the table's name, and its
# results would then be written over sales.schema and sales.data.
# Run it again after a change to sales.data; do the same with a data file of your own.
#
#   cd examples/sales && ./make-sales-db.sh
set -euo pipefail
cd "$(dirname "$0")"
rm -f sales.db.new
awk -F'\t' '
  function text(v) { gsub(/\047/, "\047\047", v); return v == "?" ? "NULL" : "\047" v "\047" }
  function number(v) { return v == "?" ? "NULL" : v }
  function day(v) {
    if (v == "?") return "NULL"
    split(v, d, "/")
    return "\047" d[3] "-" d[1] "-" d[2] " 00:00:00\047"
  }
  BEGIN {
    print "CREATE TABLE orders(region TEXT, product TEXT, customer TEXT, units INTEGER,"
    print "                    price REAL, sold TIMESTAMP, returned TEXT);"
    print "BEGIN;"
  }
  {
    printf "INSERT INTO orders VALUES (%s, %s, %s, %s, %s, %s, %s);\n", text($1), text($2),
           text($3), number($4), number($5), day($6), text($7)
  }
  END { print "COMMIT;" }
' sales.data | sqlite3 sales.db.new
mv sales.db.new sales.db
echo "made $(pwd)/sales.db"
