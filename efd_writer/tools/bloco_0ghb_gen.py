#!/usr/bin/env python3
"""Generates the record classes and the plain line builders of blocks 0, G, H
and B from efd_writer/data/bloco_<x>_records.tsv and bloco_<x>_lines.tsv.

usage: bloco_0ghb_gen.py <data folder> <output folder> [--check]
The output is committed; with --check nothing is written and the exit code
says whether the committed files are what the data gives.

Per block it writes bloco_<x>_records.h (record and list classes, children
before parents) and bloco_<x>_linhas.inc (one line builder per record, included
by the block's .cpp). Field gates become bool parameters of the builders, in
the order they first appear in the record; rules that depend on the data
(0150 COD_MUN, 0200 COD_GEN) are handled in the hand-written writers.
"""
import csv
import re
import shutil
import sys
import tempfile
from pathlib import Path

CPP_TYPE = {"string": "std::string", "Integer": "int", "TDateTime": "TDateTime", "Double": "double",
            "Extended": "double", "Currency": "Currency", "Variant": "std::optional<double>"}

# Lists that carry a search of their own (declared here, defined by hand in the block's .cpp).
LIST_EXTRA = {
    "TRegistro0150List": ["bool LocalizaRegistro(const std::string& AValue) const;"],
    "TRegistro0190List": ["bool LocalizaRegistro(const std::string& pUNID) const;"],
    "TRegistro0200List": ["bool LocalizaRegistro(const std::string& pCOD_ITEM) const;"],
    "TRegistro0206List": ["bool LocalizaRegistro(const std::string& pCOD_COMB) const;"],
    "TRegistro0300List": ["bool LocalizaRegistro(const std::string& pCOD_IND_BEM) const;"],
    "TRegistro0400List": ["bool LocalizaRegistro(const std::string& pCOD_NAT) const;"],
    "TRegistro0450List": ["bool LocalizaRegistro(const std::string& pCOD_INF) const;",
                          "std::string LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const;"],
    "TRegistro0460List": ["bool LocalizaRegistro(const std::string& pCOD_OBS) const;",
                          "std::string LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const;"],
    "TRegistroH010List": ["bool LocalizaRegistro(const std::string& pCOD_ITEM) const;"],
}

OPENING = {"0001", "G001", "H001", "B001"}


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def enum_default(typ):
    return ""  # value-initialised: the first value of the enumeration


def key_expr(key, value, ftype):
    """Call on the line under construction (TLinhaTXT) for the key of the line table."""
    m = re.fullmatch(r"T(?:\((\d+)\))?(\?)?", key)
    if m:
        return "T(%s%s)" % (value, args(m.group(1), m.group(2)))
    m = re.fullmatch(r"N(?:\((\d+)\))?(\?)?", key)
    if m:
        if ftype.startswith("TZAVa"):
            value = "static_cast<int64_t>(%s)" % value
        return "N(%s%s)" % (value, args(m.group(1), m.group(2)))
    m = re.fullmatch(r"D\((\d+)\)(\?)?", key)
    if m:
        return "D(%s, %s%s)" % (value, m.group(1), ", true" if m.group(2) else "")
    m = re.fullmatch(r"DF\((\d+)\)(\?)?", key)
    if m:
        if ftype == "Integer":
            value = "static_cast<double>(%s)" % value
        return "DF(%s, %s%s)" % (value, m.group(1), ", true" if m.group(2) else "")
    if key in ("DT?", "DT"):
        return "DT(%s)" % value
    m = re.fullmatch(r"VL\((\d+),(\d+)\)", key)
    if m:
        return "VL(%s, %s, %s)" % (value, m.group(1), m.group(2))
    if key.startswith("C:"):
        return "C(%s)" % value
    raise SystemExit("unknown key %r" % key)


def args(size, nulo):
    if nulo:
        return ", %s, true" % (size or "0")
    return ", %s" % size if size else ""


# Fields whose text the hand-written writer decides (passed in as a code text).
HAND = {("0150", "COD_MUN"): ("int64_t", "N(COD_MUN, 7)"),
        ("H005", "MOT_INV"): ("std::string_view", "C(MOT_INV)")}
BLOCK_CLASS = {"0": "TBloco_0", "g": "TBloco_G", "h": "TBloco_H", "b": "TBloco_B"}


def gen_block(blk, datadir, outdir, prelude):
    recs = read_tsv(datadir / ("bloco_%s_records.tsv" % blk))
    lines = read_tsv(datadir / ("bloco_%s_lines.tsv" % blk))
    by_code = {r["code"]: r for r in recs}
    list_of = {}
    for r in recs:
        for ch in filter(None, r["children"].split(";")):
            name, kind = ch.split(":")
            list_of[name] = kind
    # children first
    order, seen = [], set()

    def visit(code):
        if code in seen:
            return
        seen.add(code)
        for ch in filter(None, by_code[code]["children"].split(";")):
            visit(ch.split(":")[0][len("Registro"):])
        order.append(code)

    for r in recs:
        visit(r["code"])
    h = [prelude(blk)]
    for code in order:
        r = by_code[code]
        cls = r["class"]
        base = " : public TOpenBlocos" if code in OPENING else ""
        h.append("class %s%s {\n public:" % (cls, base))
        for f in filter(None, r["fields"].split(";")):
            name, typ = f.split(":")
            if code in OPENING and name == "IND_MOV":
                continue
            ctype = CPP_TYPE.get(typ, typ)
            init = "{}"
            h.append("  %s %s%s;" % (ctype, name, init))
        members = []
        for ch in filter(None, r["children"].split(";")):
            name, kind = ch.split(":")
            ccode = name[len("Registro"):]
            ccls = by_code[ccode]["class"]
            t = ccls if kind == "one" else ccls + "List"
            h.append("  %s* %s() { return &F%s; }" % (t, name, name))
            h.append("  const %s* %s() const { return &F%s; }" % (t, name, name))
            members.append("  %s F%s;" % (t, name))
        if code in OPENING:
            h.append("  %s() { IND_MOV = imSemDados; }" % cls)
        if members:
            h.append("\n private:")
            h.extend(members)
        h.append("};\n")
        if list_of.get("Registro" + code) == "list":
            lcls = cls + "List"
            if lcls in LIST_EXTRA:
                h.append("class %s : public TRegistroList<%s> {\n public:" % (lcls, cls))
                for x in LIST_EXTRA[lcls]:
                    h.append("  " + x)
                h.append("};\n")
            else:
                h.append("using %s = TRegistroList<%s>;\n" % (lcls, cls))
    # Lists must be declared before the parents that hold them: emit in order above
    # (a child class and its list come right after each other, before the parent).
    (outdir / ("bloco_%s_records.h" % blk)).write_text("\n".join(h) + "\n", encoding="utf-8")

    bcls = BLOCK_CLASS[blk]
    inc = ["// Generated by tools/bloco_0ghb_gen.py from data/bloco_%s_lines.tsv; do not edit." % blk]
    decl = ["// Generated by tools/bloco_0ghb_gen.py from data/bloco_%s_lines.tsv; do not edit." % blk,
            "// Line builders: each starts the record's line in the line buffer and fills its fields."]
    fields_of = {r["code"]: dict(f.split(":") for f in filter(None, r["fields"].split(";"))) for r in recs}
    codes = []
    for l in lines:
        if l["code"] not in codes:
            codes.append(l["code"])
    for code in codes:
        flds = [l for l in lines if l["code"] == code]
        gates = []
        for l in flds:
            if l["gate"] and l["gate"] not in gates:
                gates.append(l["gate"])
        cls = by_code[code]["class"]
        params = "const %s& r" % cls
        params += "".join(", bool %s" % gate_param(g) for g in gates)
        params += "".join(", %s %s" % (HAND[(code, l["field"])][0], l["field"])
                          for l in flds if (code, l["field"]) in HAND)
        decl.append("TLinhaTXT& Linha%s(%s);" % (code, params))
        inc.append("TLinhaTXT& %s::Linha%s(%s) {" % (bcls, code, params))
        inc.append('  TLinhaTXT& L = Linha("%s");' % code)
        for l in flds:
            ftype = fields_of[code].get(l["field"], "")
            if code in OPENING and l["field"] == "IND_MOV":
                ftype = "TZAVaIndMov"
            if (code, l["field"]) in HAND:
                expr = HAND[(code, l["field"])][1]
            else:
                expr = key_expr(l["key"], "r.%s" % l["field"], ftype)
            if l["gate"]:
                inc.append("  if (%s) L.%s;" % (gate_param(l["gate"]), expr))
            else:
                inc.append("  L.%s;" % expr)
        inc.append("  return L;\n}\n")
    (outdir / ("bloco_%s_linhas.inc" % blk)).write_text("\n".join(inc) + "\n", encoding="utf-8")
    (outdir / ("bloco_%s_linhas_decl.inc" % blk)).write_text("\n".join(decl) + "\n", encoding="utf-8")


def gen_messages(blk, datadir, outdir):
    msgs = read_tsv(datadir / ("bloco_%s_messages.tsv" % blk))
    out = ["// Generated by tools/bloco_0ghb_gen.py from data/bloco_%s_messages.tsv; do not edit." % blk]
    seq = {}
    for m in msgs:
        if m["kind"] == "parent":
            name = "kMsgPai_" + m["code"].split(",")[0]
            comment = "parent missing: " + m["code"]
        else:
            seq[m["code"]] = seq.get(m["code"], 0) + 1
            name = "kMsg%s_%d" % (m["code"], seq[m["code"]])
            comment = m["kind"][len("check:"):]
        text = m["text"].replace("\\", "\\\\").replace('"', '\\"')
        out.append("// %s" % comment)
        out.append('inline constexpr const char %s[] = "%s";' % (name, text))
    if len(out) > 1:
        (outdir / ("bloco_%s_mensagens.inc" % blk)).write_text("\n".join(out) + "\n", encoding="utf-8")


def gate_param(g):
    return "g_" + re.sub(r"[^A-Za-z0-9]+", "_", g).strip("_")


def prelude(blk):
    return ("// Generated by tools/bloco_0ghb_gen.py from data/bloco_%s_records.tsv; do not edit.\n"
            "#pragma once\n#include <memory>\n#include <optional>\n#include <string>\n\n"
            "#include \"efd_writer/zava_registro_list.h\"\n" % blk)


def main():
    datadir, outdir = Path(sys.argv[1]), Path(sys.argv[2])
    check = "--check" in sys.argv[3:]
    target = Path(tempfile.mkdtemp()) if check else outdir
    for blk in ("0", "g", "h", "b"):
        gen_block(blk, datadir, target, prelude)
        gen_messages(blk, datadir, target)
    if check:
        stale = [f.name for f in sorted(target.iterdir())
                 if not (outdir / f.name).exists() or (outdir / f.name).read_bytes() != f.read_bytes()]
        shutil.rmtree(target)
        if stale:
            print("out of date, run tools/bloco_0ghb_gen.py: " + ", ".join(stale))
            sys.exit(1)


if __name__ == "__main__":
    main()
