#!/usr/bin/env python3
"""The generator refuses tables that do not fit the entity catalogue.

    gen_importers_check.py <gen_importers.py> <import_tables.tsv> <layout.tsv> <catalogue.tsv> <memory.tsv>
"""
import os
import subprocess
import sys
import tempfile

gen, tables, layout, cat, mem = sys.argv[1:6]
rows = open(tables, encoding="utf-8").read()
cases = [
    ("a field the entity lacks", rows.replace("fat_conv:V", "fat_conv:V,nao_existe:T"), "nao_existe is no field"),
    ("a reader that does not fit the kind", rows.replace("cod_mun:I", "cod_mun:V", 1), "cod_mun is int, read with V"),
    ("a parent that is not the entity's", rows.replace("C170\tTspedf_regc170\tC100", "C170\tTspedf_regc170\tC001"),
     "C170: parent C001"),
    ("a missing record", "\n".join(l for l in rows.splitlines() if not l.startswith("H020")) + "\n", "210 record codes"),
]
failed = 0
with tempfile.TemporaryDirectory() as d:
    for name, text, expected in cases:
        t = os.path.join(d, "t.tsv")
        open(t, "w", encoding="utf-8").write(text)
        r = subprocess.run([sys.executable, gen, t, layout, cat, mem, os.path.join(d, "o.cpp")],
                           capture_output=True, text=True)
        if r.returncode == 0 or expected not in r.stderr:
            print(f"FAIL: {name}: rc={r.returncode} stderr={r.stderr!r}")
            failed += 1
    r = subprocess.run([sys.executable, gen, tables, layout, cat, mem, os.path.join(d, "o.cpp")],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(f"FAIL: the committed tables are refused: {r.stderr}")
        failed += 1
sys.exit(1 if failed else 0)
