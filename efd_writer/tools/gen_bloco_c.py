#!/usr/bin/env python3
"""Generates the block C record classes and writers from efd_writer/data/bloco_c_*.tsv.

Run by hand after changing the data:  python3 gen_bloco_c.py <efd_writer dir> [<out dir>]
Outputs (committed, written to <out dir>, by default the efd_writer dir):
bloco_c_records.h, bloco_c_members.inc, bloco_c_gen.cpp.
Special behaviour (code mappings, checks, events, gates on whole records) is
hand-written in bloco_c.cpp; this script only emits the calls to it, driven by
the HOOKS tables below. Standard library only.
"""
import datetime
import re
import sys

CPP_TYPE = {"string": "std::string", "Currency": "Currency", "TDateTime": "TDateTime",
            "Double": "double", "Extended": "double", "Integer": "int32_t",
            "Variant": "std::optional<double>"}

# Records whose non-empty list is checked before writing (hand: Verifica_<code>).
CHECK_LIST = {"C120", "C130", "C160", "C165", "C180", "C181", "C300", "C310", "C320", "C321",
              "C350", "C370", "C390", "C425", "C460", "C465", "C470", "C510", "C600", "C601",
              "C610", "C690"}
# Checked whenever the writer runs, even for an empty list.
CHECK_ALWAYS = {"C495"}
# Write events: before/each/after, or each only.
EVENTS_FULL = {"C111", "C120", "C170", "C465", "C470", "C510"}
EVENTS_EACH = {"C460"}
# Per-record hook before the line (hand: Antes_<code>(rec) -> false skips the record).
BEFORE_REC = {"C100", "C105", "C425", "C500", "C800"}
# Whole-list gates (hand: Grava_<code>()).
LIST_GATE = {"C177", "C191"}
# Single owned children written only when they hold data (hand: TemDados).
TOP = ["C100", "C300", "C350", "C400", "C495", "C500", "C600", "C700", "C800", "C860"]


def serial(iso):
    d = datetime.date.fromisoformat(iso)
    return (d - datetime.date(1899, 12, 30)).days


def read_tsv(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line and not line.startswith("#"):
            rows.append(line.split("\t"))
    return rows


def decimals(key):
    m = re.match(r"D\((\d+)(?:,(\d+))?\)", key)
    if m.group(2) is not None:
        return int(m.group(2))
    return int(m.group(1))


# Counts and consumption of the consolidated utility invoices are whole
# numbers in the layout (and in what the importer reads back): written from
# their amount as an integer, not with two decimals.
WHOLE_NUMBERS = {("C600", "QTD_CONS"), ("C600", "QTD_CANC"), ("C600", "CONS")}


def field_call(rec, fld, ftype, key, nulo_expr):
    """C++ statement appending one field to the line under construction L."""
    v = "r." + fld
    if (rec, fld) in WHOLE_NUMBERS:
        return "L.N(%s.raw / 10000, 0, %s);" % (v, "true" if key.endswith("?") else nulo_expr)
    opt = key.endswith("?")
    nulo = "true" if opt else nulo_expr
    base = key.rstrip("?")
    if base.startswith("T"):
        m = re.match(r"T(?:\((\d+)\))?$", base)
        return "L.T(%s, %s, %s);" % (v, m.group(1) or "0", nulo)
    if base.startswith("N"):
        m = re.match(r"N(?:\((\d+)\))?$", base)
        return "L.N(%s, %s, %s);" % (v, m.group(1) or "0", nulo)
    if base.startswith("DF"):
        d = re.match(r"DF\((\d+)\)", base).group(1)
        return "L.DF(%s, %s, %s);" % (v, d, nulo)
    if base.startswith("DT"):
        return "L.DT(%s, %s);" % (v, nulo)
    if base.startswith("VL"):
        m = re.match(r"VL\((\d+),(\d+)\)", base)
        return "L.VL(%s, %s, %s);" % (v, m.group(1), m.group(2))
    m = re.match(r'D\((\d+),("#0\.0+")\)$', base)
    if m:
        casas = len(m.group(2)) - len('"#0."')
        if casas > 4 and ftype.lower() in ("double", "extended"):
            # The mask works on the value rounded to four decimals; a quantity
            # read with five keeps them all, so it is written from the double.
            return "L.DF(%s, %d, %s);" % (v, casas, nulo)
        return "L.DM(%s, %s, %s);" % (v, m.group(2), nulo)
    m = re.match(r"D\((\d+)(?:,(\d+))?\)$", base)
    if m:
        if m.group(2) is None:
            return "L.D(%s, %s, %s);" % (v, m.group(1), nulo)
        return "L.D(%s, %s, %s, %s);" % (v, m.group(2), nulo, m.group(1))
    raise SystemExit("unknown key %s for %s.%s" % (key, rec, fld))


def gate_expr(g):
    conds = []
    for part in g.split(","):
        m = re.match(r"ver(>=|<)(\d{3})$", part)
        if m:
            conds.append("c.ver %s %d" % (m.group(1), int(m.group(2)) - 1))
            continue
        m = re.match(r"dtini>=(\d{4}-\d\d-\d\d)$", part)
        if m:
            conds.append("c.dtIni >= %d" % serial(m.group(1)))
            continue
        raise SystemExit("unknown gate %s" % part)
    return " && ".join(conds)


def main():
    root = sys.argv[1]
    saida = sys.argv[2] if len(sys.argv) > 2 else root
    recs = read_tsv(root + "/data/bloco_c_records.tsv")
    flds = read_tsv(root + "/data/bloco_c_fields.tsv")
    msgs = read_tsv(root + "/data/bloco_c_messages.tsv")
    counters = [r[0] for r in read_tsv(root + "/data/bloco_c_counters.tsv")]
    model = {}
    order = []
    for code, cls, lst, parent, creator, children, fields in recs:
        model[code] = dict(cls=cls, lst=None if lst == "-" else lst, parent=parent,
                           creator=None if creator == "-" else creator,
                           children=[] if children == "-" else children.split(","),
                           fields=[tuple(x.split(":")) for x in fields.split(",")])
        order.append(code)
    written = {}
    for code, pos, fld, key, nulo, gate, note in flds:
        written.setdefault(code, []).append((fld, key, nulo, gate, note))

    # ---------------- records header ----------------
    h = []
    h.append("// Generated by efd_writer/tools/gen_bloco_c.py from efd_writer/data/bloco_c_*.tsv; do not edit.")
    h.append("#pragma once")
    h.append("#include <cstdint>")
    h.append("#include <optional>")
    h.append("#include <string>")
    h.append('#include "efd_writer/bloco_c_base.h"')
    h.append("")
    for code in order:
        h.append("class %s;" % model[code]["cls"])
    h.append("")
    # children before parents: emit in reverse dependency order
    emitted = set()

    def emit(code):
        if code in emitted:
            return
        for ch in model[code]["children"]:
            emit(ch.split(":")[-1])
        m = model[code]
        h.append("class %s {" % m["cls"])
        h.append(" public:")
        for name, t in m["fields"]:
            ct = CPP_TYPE.get(t, t)
            init = "{}"
            h.append("  %s %s%s;" % (ct, name, init))
        for ch in m["children"]:
            if ch.startswith("1:"):
                c2 = ch[2:]
                h.append("  %s Registro%s;  // one per record, owned" % (model[c2]["cls"], c2))
            else:
                h.append("  %s Registro%s;" % (model[ch]["lst"], ch))
        h.append("};")
        if m["lst"]:
            if code == "C105":
                h.append("class %s : public BlocoCList<%s> {" % (m["lst"], m["cls"]))
                h.append(" public:")
                h.append("  using BlocoCList<%s>::New;" % m["cls"])
                h.append("  // The owning C100 is given to the record, which keeps nothing of it.")
                h.append("  %s* New(TRegistroC100*) { return New(); }" % m["cls"])
                h.append("};")
            elif code == "C400":
                h.append("class %s : public BlocoCList<%s> {" % (m["lst"], m["cls"]))
                h.append(" public:")
                h.append("  bool LocalizaRegistro(const std::string& pECF_FAB) const;")
                h.append("};")
            else:
                h.append("class %s : public BlocoCList<%s> {};" % (m["lst"], m["cls"]))
        h.append("")
        emitted.add(code)

    for code in order:
        emit(code)
    h.append("class TRegistroC001 : public TOpenBlocos {")
    h.append(" public:")
    h.append("  TRegistroC001() { IND_MOV = imSemDados; }")
    for t in TOP:
        h.append("  %s Registro%s;" % (model[t]["lst"], t))
    h.append("};")
    h.append("")
    h.append("class TRegistroC990 {")
    h.append(" public:")
    h.append("  int32_t QTD_LIN_C = 0;")
    h.append("};")
    open(saida + "/bloco_c_records.h", "w").write("\n".join(h) + "\n")

    # ---------------- member declarations ----------------
    inc = ["// Generated by efd_writer/tools/gen_bloco_c.py; included inside class TBloco_C. Do not edit."]
    inc.append(" public:")
    for code in order:
        m = model[code]
        if m["creator"]:
            inc.append("  %s* %s();" % (m["cls"], m["creator"]))
    inc.append("  // Records written since the counts were last cleared (the block's line counts).")
    for c in counters:
        inc.append("  int RegistroC%sCount() const { return Contagem(\"C%s\"); }" % (c[1:], c[1:]))
    inc.append("  // Top-level group writers, given the C001 record.")
    for t in TOP:
        inc.append("  void WriteRegistro%s(TRegistroC001& ARegC001);" % t)
    for code in order:
        m = model[code]
        if code in TOP:
            continue
        pcls = model[m["parent"]]["cls"]
        inc.append("  void WriteRegistro%s(%s& ARegPai);" % (code, pcls))
    inc.append(" private:")
    for code in sorted(CHECK_LIST | CHECK_ALWAYS):
        pcls = "TRegistroC001" if code in TOP else model[model[code]["parent"]]["cls"]
        inc.append("  void Verifica_%s(const %s& ARegPai);" % (code, pcls))
    for code in sorted(BEFORE_REC):
        inc.append("  bool Antes_%s(%s& ARec);" % (code, model[code]["cls"]))
    for code in sorted(LIST_GATE):
        inc.append("  bool Grava_%s() const;" % code)
    for code in order:
        types = dict(model[code]["fields"])
        for fld, key, nulo, gate, note in written.get(code, []):
            if types[fld].startswith("TZAVa") and "(ordinal" not in note:
                rt = "int64_t" if key.startswith("N") else "std::string_view"
                inc.append("  %s Codigo_%s_%s(const %s& r) const;" % (rt, code, fld, model[code]["cls"]))
    for code in order:
        if code in written:
            inc.append("  void Linha_%s(const %s& r);" % (code, model[code]["cls"]))
    open(saida + "/bloco_c_members.inc", "w").write("\n".join(inc) + "\n")

    # ---------------- generated writers ----------------
    g = ["// Generated by efd_writer/tools/gen_bloco_c.py from efd_writer/data/bloco_c_*.tsv; do not edit."]
    g.append('#include "efd_writer/bloco_c.h"')
    g.append("")
    # line builders
    for code in order:
        if code not in written:
            continue
        m = model[code]
        types = dict(m["fields"])
        g.append("void TBloco_C::Linha_%s(const %s& r) {" % (code, m["cls"]))
        g.append("  const CtxC& c = FCtx;")
        g.append("  (void)c;")
        g.append('  TLinhaTXT& L = Linha("%s");' % code)
        for fld, key, nulo, gate, note in written[code]:
            t = types[fld]
            nexpr = {"-": "false", "off": "false", "on": "true", "sit": "c.sit",
                     "sit65": "(c.sit || c.mod65)"}[nulo]
            if t.startswith("TZAVa"):
                nz = "true" if key.endswith("?") else nexpr
                if "(ordinal" in note:
                    call = "L.N(static_cast<int64_t>(r.%s), 0, %s);" % (fld, nz)
                elif key.startswith("N"):
                    call = "L.N(Codigo_%s_%s(r), 0, %s);" % (code, fld, nz)
                else:
                    call = "L.C(Codigo_%s_%s(r));" % (code, fld)
            else:
                call = field_call(code, fld, t, key, nexpr)
                alt = re.match(r"when (?:the block's )?`DT_INI` is before (\d{4}-\d\d-\d\d); (\S+) from \1$", note)
                alt2 = re.match(r'(D\(\d+,"[#0.]+"\)\?) before (\d{4}-\d\d-\d\d)$', note)
                if alt:
                    call2 = field_call(code, fld, t, alt.group(2), nexpr)
                    call = "if (c.dtIni < %d) %s else %s" % (serial(alt.group(1)), call, call2)
                elif alt2:
                    call2 = field_call(code, fld, t, alt2.group(1), nexpr)
                    call = "if (c.dtIni < %d) %s else %s" % (serial(alt2.group(2)), call2, call)
            if gate != "-":
                call = "if (%s) %s" % (gate_expr(gate), call)
            g.append("  " + call)
        g.append("}")
        g.append("")

    # list writers
    def children_calls(code, var):
        out = []
        for ch in model[code]["children"]:
            if ch.startswith("1:"):
                c2 = ch[2:]
                out.append("    if (TemDados(%s->Registro%s)) WriteRegistro%s(*%s);" % (var, c2, c2, var))
            else:
                out.append("    WriteRegistro%s(*%s);" % (ch, var))
        return out

    for code in order:
        m = model[code]
        if code in ("C815", "C880"):
            # a single owned child: one line, counted in the block's lines only
            pcls = model[m["parent"]]["cls"]
            g.append("void TBloco_C::WriteRegistro%s(%s& ARegPai) {" % (code, pcls))
            g.append("  Linha_%s(ARegPai.Registro%s);" % (code, code))
            g.append("  GravaLinhaC(nullptr);")
            g.append("}")
            g.append("")
            continue
        top = code in TOP
        pcls = "TRegistroC001" if top else model[m["parent"]]["cls"]
        arg = "ARegC001" if top else "ARegPai"
        g.append("void TBloco_C::WriteRegistro%s(%s& %s) {" % (code, pcls, arg))
        g.append("  auto& lista = %s.Registro%s;" % (arg, code))
        if code in LIST_GATE:
            g.append("  if (!Grava_%s()) return;" % code)
        if code in CHECK_ALWAYS:
            g.append("  Verifica_%s(%s);" % (code, arg))
        if code in CHECK_LIST:
            g.append("  if (lista.Count() > 0) Verifica_%s(%s);" % (code, arg))
        if code in EVENTS_FULL:
            g.append("  EventoC(Eventos().OnBeforeWriteRegistro%s);" % code)
        g.append("  for (int i = 0; i < lista.Count(); ++i) {")
        g.append("    auto* rec = lista.GetItem(i);")
        if code in BEFORE_REC:
            g.append("    if (!Antes_%s(*rec)) continue;" % code)
        g.append("    Linha_%s(*rec);" % code)
        if code in EVENTS_FULL or code in EVENTS_EACH:
            g.append("    GravaLinhaC(Eventos().OnWriteRegistro%s);" % code)
        else:
            g.append("    GravaLinhaC(nullptr);")
        g.extend(children_calls(code, "rec"))
        g.append("  }")
        if code in EVENTS_FULL:
            g.append("  EventoC(Eventos().OnAfterWriteRegistro%s);" % code)
        if top:
            g.append("  lista.Clear();  // frees the group with all its descendants")
        g.append("}")
        g.append("")

    # creation methods
    bymethod = {}
    for method, exc, level, text in msgs:
        bymethod.setdefault(method, {})[level] = (exc, text)
    for code in order:
        m = model[code]
        if not m["creator"]:
            continue
        chain = []
        p = m["parent"]
        while p != "C001":
            chain.append(p)
            p = model[p]["parent"]
        chain.reverse()
        g.append("%s* TBloco_C::%s() {" % (m["cls"], m["creator"]))
        expr = "FRegistroC001->Registro%s" % (chain[0] if chain else code)
        special = bymethod.get(m["creator"], {})
        prev = None
        for i, lvl in enumerate(chain):
            var = "p%s" % lvl
            lst = "FRegistroC001->Registro%s" % lvl if i == 0 else "%s->Registro%s" % (prev, lvl)
            if lvl in special:
                exc, text = special[lvl]
                g.append("  if (%s.Count() == 0)" % lst)
                g.append('    throw %s("%s");' % (exc, text.replace('"', '\\"')))
            g.append("  auto* %s = %s.Last();  // index error when empty" % (var, lst))
            prev = var
        target = "FRegistroC001->Registro%s" % code if not chain else "%s->Registro%s" % (prev, code)
        if code == "C105":
            g.append("  return %s.New(%s);" % (target, prev))
        else:
            g.append("  return %s.New();" % target)
        g.append("}")
        g.append("")

    open(saida + "/bloco_c_gen.cpp", "w").write("\n".join(g) + "\n")
    print("generated %d records, %d creation methods" % (len(order), sum(1 for c in order if model[c]["creator"])))


if __name__ == "__main__":
    main()
