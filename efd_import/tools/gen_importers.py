#!/usr/bin/env python3
"""Generates the record importers of blocks 0, 1, C, D, E, G and H.

    gen_importers.py <import_tables.tsv> <import_layout_fields.tsv>
                     <entity_catalogue.tsv> <memory_fields.tsv> <out.cpp>

Every field must name a column (or a memory field) of its entity whose kind
fits its reader; every parent must be the entity's parent in the catalogue.
"""
import os
import sys

READER_KINDS = {"T": {"text"}, "D": {"dt"}, "V": {"dbl", "num"}, "F": {"dbl", "num"},
                "I": {"int"}, "X": {"dblnull"}}
CALL = {"T": "Texto", "D": "Data", "V": "Valor", "F": "ValorExato", "I": "Inteiro", "X": "Variante"}
KEYWORDS = {"compl"}


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]


def load_catalogue(cat_path, mem_path):
    classes = {}
    cur = None
    # The mapped classes, then those carried in memory only (same rows).
    memory = os.path.join(os.path.dirname(os.path.abspath(mem_path)), "memory_entities.tsv")
    for row in read_tsv(cat_path) + read_tsv(memory):
        if row[0] == "E":
            cur = {"name": row[1], "register": row[3], "parent": row[4], "columns": {}}
            classes[row[1]] = cur
        elif row[0] == "C":
            cur["columns"][row[1]] = row[2]
    for row in read_tsv(mem_path):
        classes[row[0]]["columns"][row[1]] = row[2]
    return classes


def shape_condition(code, cond):
    """C++ condition of a shape: "13" from that layout on, "=3" that layout
    only, "dtfin<=2016-12-31" periods ending on or before that date."""
    if cond.isdigit():
        return f"r.VersaoLeiaute() >= {int(cond)}"
    if cond.startswith("=") and cond[1:].isdigit():
        return f"r.VersaoLeiaute() == {int(cond[1:])}"
    if cond.startswith("dtfin<="):
        y, m, d = (int(x) for x in cond[7:].split("-"))
        return f"r.FimDoPeriodo() <= tv::EncodeDate({y}, {m}, {d})"
    raise SystemExit(f"{code}: unknown shape condition {cond}")


class Field:
    def __init__(self, name, reader, gate=0, optional=False):
        self.name, self.reader, self.gate, self.optional = name, reader, gate, optional


def parse_fields(text):
    out = []
    for item in text.split(","):
        name, rest = item.split(":")
        reader, _, gate = rest.partition("@")
        out.append(Field(name, reader, int(gate) if gate else 0))
    return out


def main(tables, layout, cat, mem, out):
    classes = load_catalogue(cat, mem)
    records = {}
    order = []
    for code, entity, parent, created, fields in read_tsv(tables):
        records[code] = {"entity": entity, "parent": parent, "once": created == "once",
                         "fields": parse_fields(fields), "shape": None}
        order.append(code)
    for code, op, field, reader, *_ in read_tsv(layout):
        rec = records[code]
        names = [f.name for f in rec["fields"]]
        if op == "reader":
            rec["fields"][names.index(field)].reader = reader
        elif op == "append":
            rec["fields"].append(Field(field, reader, optional=True))
        elif op == "optional":
            for f in rec["fields"][names.index(field):]:
                f.optional = True
        elif op == "shape":
            r, _, cond = reader.partition("@")
            rec.setdefault("shape_fields", []).append(Field(field, r))
            rec["shape"] = shape_condition(code, cond)
        else:
            raise SystemExit(f"{code}: unknown operation {op}")

    errors = []
    for code in order:
        rec = records[code]
        cls = classes.get(rec["entity"])
        if cls is None or cls["register"] != code:
            errors.append(f"{code}: no entity {rec['entity']}")
            continue
        want_parent = "Tsped_fiscal" if rec["parent"] == "root" else "Tspedf_reg" + rec["parent"].lower()
        if cls["parent"] != want_parent:
            errors.append(f"{code}: parent {rec['parent']} is not the entity's parent {cls['parent']}")
        for f in rec["fields"] + rec.get("shape_fields", []):
            kind = cls["columns"].get(f.name)
            if kind is None:
                errors.append(f"{code}: {f.name} is no field of {rec['entity']}")
            elif kind not in READER_KINDS[f.reader]:
                errors.append(f"{code}: {f.name} is {kind}, read with {f.reader}")
        gates = [f.gate for f in rec["fields"]]
        if any(a and b < a for a, b in zip(gates, gates[1:])):
            errors.append(f"{code}: a field of an older layout follows a later one")
        seen_optional = False
        for f in rec["fields"]:
            if seen_optional and not (f.optional or f.gate):
                errors.append(f"{code}: {f.name} follows an optional field")
            seen_optional = seen_optional or f.optional
    if len(order) != 211:
        errors.append(f"{len(order)} record codes, expected 211")
    if errors:
        raise SystemExit("\n".join(errors))

    def member(name):
        return name + "_" if name in KEYWORDS else name

    def list_expr(code):
        """Expression of the list that receives a record, by the last-parent rule."""
        parent = records[code]["parent"]
        lst = f"spedf_reg{code.lower()}List"
        if parent == "root":
            return f"raiz.{lst}"
        return f"r.Ultimo({list_expr(parent)})->{lst}"

    def emit_fields(w, fields, indent):
        for f in fields:
            call = f"r.{CALL[f.reader]}(e->{member(f.name)}{', true' if f.optional else ''});"
            w(indent + call)

    lines = []
    w = lines.append
    w("// Generated by efd_import/tools/gen_importers.py from efd_import/data/. Do not edit.")
    w('#include "efd_import/tulvo_efd_blocos.h"')
    w('#include "helpers/date_time.h"')
    w('#include "sped_model/sped_entities.h"')
    w("")
    w("namespace {")
    w("")
    w("constexpr uint32_t Codigo(const char* c) {")
    w("  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |")
    w("         uint32_t(uint8_t(c[3])) << 24;")
    w("}")
    w("")
    for code in order:
        rec = records[code]
        ent = rec["entity"]
        w(f"void Registro{code}(TTulvoSpedFiscalImportar_Base& r) {{")
        w("  Tsped_fiscal& raiz = r.Raiz();")
        w(f"  auto& lista = {list_expr(code)};")
        w(f"  {ent}* e = r.{'Unico' if rec['once'] else 'Novo'}(lista);")
        if code == "0001":
            w("  e->sped_fiscal_id.Set(&raiz);")
        if rec["shape"]:
            w(f"  if ({rec['shape']}) {{")
            emit_fields(w, rec["shape_fields"], "    ")
            w("    return;")
            w("  }")
        # Fields that later layouts added: an older file's line ends before them,
        # and a line of their layout that ends early reads them as empty.
        gate = 0
        for f in rec["fields"]:
            if f.gate > gate:
                gate = f.gate
                w(f"  if (r.VersaoLeiaute() < {gate}) return;")
            if f.gate:
                f.optional = True
            emit_fields(w, [f], "  ")
        if code == "0001":
            pass
        w("}")
        w("")
    w("}  // namespace")
    w("")
    blocks = {}
    for code in order:
        blocks.setdefault(code[0], []).append(code)
    for block, codes in blocks.items():
        w(f"bool TulvoEFDRegistros::Bloco{block}(TTulvoSpedFiscalImportar_Base& r, std::string_view reg) {{")
        w("  if (reg.size() != 4) return false;")
        w("  switch (Codigo(reg.data())) {")
        for code in codes:
            w(f'    case Codigo("{code}"): Registro{code}(r); return true;')
        w("    default: return false;")
        w("  }")
        w("}")
        w("")
    w("const std::vector<std::string_view>& TulvoEFDRegistros::Codigos() {")
    w("  static const std::vector<std::string_view> codigos{")
    for i in range(0, len(order), 10):
        w("      " + ", ".join(f'"{c}"' for c in order[i:i + 10]) + ",")
    w("  };")
    w("  return codigos;")
    w("}")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:6])
