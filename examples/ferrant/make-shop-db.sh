#!/usr/bin/env bash
# Makes the example database of the server's "local" DBMS: shop.db with a small sales table, in
# the server directory ($FERRANT_HOME, else ~/.local/share/veldrun/server). Log in to the DBMS
# "local" with any login, choose the database shop.db and open the table sales.
#
#   examples/ferrant/make-shop-db.sh
set -euo pipefail
home=${FERRANT_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/veldrun/server}
mkdir -p -m 700 "$home"
sqlite3 "$home/shop.db" <<'SQL'
DROP TABLE IF EXISTS sales;
CREATE TABLE sales(region TEXT, product TEXT, units INTEGER, price REAL, sold TIMESTAMP);
INSERT INTO sales VALUES
  ('east', 'apples', 3, 0.5, '2024-03-01 09:15:00'),
  ('east', 'pears', 5, 0.75, '2024-03-01 10:02:00'),
  ('west', 'apples', 1, 0.5, '2024-03-02 11:40:00'),
  ('west', 'plums', NULL, 1.25, '2024-03-02 12:00:00'),
  ('north', 'pears', 8, 0.7, NULL),
  (NULL, 'apples', 2, 0.55, '2024-03-03 16:30:00');
SQL
echo "made $home/shop.db"
