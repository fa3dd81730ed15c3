#!/usr/bin/env python3
"""The generator refuses importers that do not fit the entity catalogue.

    gen_importers_check.py <gen_importadores.py> <registros.tsv> <catalogue.tsv> <memory.tsv>
"""
import os
import subprocess
import sys
import tempfile

gen, table, cat, mem = sys.argv[1:5]
rows = open(table, encoding="utf-8").read()


def replace_row(text, start, old, new):
    """The text with `old` replaced by `new` in the one row that starts so."""
    lines = text.split("\n")
    hits = [i for i, l in enumerate(lines) if l.startswith(start)]
    assert len(hits) == 1 and old in lines[hits[0]], start
    lines[hits[0]] = lines[hits[0]].replace(old, new)
    return "\n".join(lines)


cases = [
    ("a field the entity lacks", replace_row(rows, "campo\t0220\t2\tFAT_CONV\t", ":F", "nao_existe"),
     "nao_existe is no field"),
    ("a reader that does not fit the kind", replace_row(rows, "campo\t0000\t10\tCOD_MUN\t", "\t\t\t", "\t\t\t:V"),
     "cod_mun is int, read with V"),
    ("a parent that is not the entity's", replace_row(rows, "registro\tC170\t", "\tC100\t", "\tC001\t"),
     "C170: parent C001"),
    ("a missing record", "\n".join(l for l in rows.splitlines() if not l.startswith("importa\tH020")) + "\n",
     "210 record codes"),
]
failed = 0
with tempfile.TemporaryDirectory() as d:
    for name, text, expected in cases:
        t = os.path.join(d, "registros.tsv")
        open(t, "w", encoding="utf-8").write(text)
        r = subprocess.run([sys.executable, gen, t, cat, mem, os.path.join(d, "o.cpp")],
                           capture_output=True, text=True)
        if r.returncode == 0 or expected not in r.stderr:
            print(f"FAIL: {name}: rc={r.returncode} stderr={r.stderr!r}")
            failed += 1
    r = subprocess.run([sys.executable, gen, table, cat, mem, os.path.join(d, "o.cpp")],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(f"FAIL: the committed table is refused: {r.stderr}")
        failed += 1
sys.exit(1 if failed else 0)
