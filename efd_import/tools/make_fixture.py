#!/usr/bin/env python3
"""Writes the test fixture holding one line of every record code that the
importer reads (with its layout's later fields), parents before children:

    make_fixture.py <repo root> <out.efd>

Values follow the field's reader and position, so that every field of the
expected dump tells where it came from. Run once; the output is committed.
"""
import os
import sys


def main(root, out):
    sys.path[:0] = [os.path.join(root, "efd_writer/tools"), os.path.join(root, "tools")]
    import gen_importadores as gi
    import tabelas_tsv
    classes = gi.load_catalogue(os.path.join(root, "sped_model/data/entity_catalogue.tsv"),
                                os.path.join(root, "sped_model/data/memory_fields.tsv"))
    importers, order = gi.read_importers(os.path.join(root, "efd_writer/data/registros.tsv"), classes)
    recs = {}
    for code in order:
        imp = importers[code]
        fields = imp["fields"]
        # The shape of the later layouts (the fixture's 0000 is of the last one).
        if imp["shape"] and imp["shape"].startswith("r.VersaoLeiaute() >="):
            fields = imp["shape_fields"]
        recs[code] = {"parent": imp["parent"], "fields": [f.reader for f in fields]}
    children = {}
    for code in order:
        children.setdefault(recs[code]["parent"], []).append(code)

    def value(code, i, kind):
        if kind == "T":
            return f"{code}T{i}" if i % 5 else f"Ação {code}"
        if kind == "I":
            return str(i)
        if kind == "D":
            return f"{(i % 28) + 1:02d}01202{i % 10}"
        if kind == "X":
            return "18,00"
        return f"{i},{i:02d}5{i % 7}7"   # five decimals: rounded to four except where kept

    lines = []

    def walk(code):
        rec = recs[code]
        if code == "0000":
            fields = ["016"] + [value(code, i, k) for i, k in enumerate(rec["fields"][1:], 2)]
            fields[2], fields[3] = "01012024", "31012024"
        else:
            fields = [value(code, i, k) for i, k in enumerate(rec["fields"], 1)]
        lines.append("|" + code + "|" + "|".join(fields) + "|")
        for c in children.get(code, []):
            walk(c)

    for c in children["root"]:
        walk(c)
    tabelas_tsv.escrever(out, "".join(l + "\r\n" for l in lines), encoding="cp1252")
    print(f"{len(lines)} lines")


if __name__ == "__main__":
    main(*sys.argv[1:3])
