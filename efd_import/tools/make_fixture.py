#!/usr/bin/env python3
"""Writes the test fixture holding one line of every record code that the
importer reads (with its layout's later fields), parents before children:

    make_fixture.py <import_tables.tsv> <import_layout_fields.tsv> <out.efd>

Values follow the field's reader and position, so that every field of the
expected dump tells where it came from. Run once; the output is committed.
"""
import sys


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]


def main(tables, layout, out):
    recs, order = {}, []
    for code, _entity, parent, _created, fields in read_tsv(tables):
        recs[code] = {"parent": parent, "fields": [f.split(":")[1].split("@")[0] for f in fields.split(",")]}
        order.append(code)
    for code, op, field, reader, *_ in read_tsv(layout):
        if op == "append":
            recs[code]["fields"].append(reader)
        elif op == "reader":
            pass
        elif op == "shape" and reader.split("@")[1].isdigit():
            # The shape of the later layouts (the fixture's 0000 is of the last one).
            recs[code]["fields"] = [reader.split("@")[0]]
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
    with open(out, "w", encoding="cp1252", newline="") as f:
        for l in lines:
            f.write(l + "\r\n")
    print(f"{len(lines)} lines")


if __name__ == "__main__":
    main(*sys.argv[1:4])
