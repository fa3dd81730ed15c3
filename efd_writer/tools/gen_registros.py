#!/usr/bin/env python3
"""Generates the EFD writer's records from efd_writer/data/registros.tsv.

usage: gen_registros.py <data folder> <output folder>

Writes into <output folder>/efd_writer/, per block (every block but 9, whose
counts come from the whole file):
  0, B, G, H: bloco_<x>_registros.h (record and list classes, children before
    parents), bloco_<x>_linhas.inc (one line builder per record, included by
    the block's .cpp), bloco_<x>_linhas_decl.inc (their declarations, inside
    the block's class) and bloco_<x>_mensagens.inc;
  C, K, 1: bloco_<x>_registros.h, bloco_<x>_members.inc (record-creating
    methods, counters, writers and checks declared inside the block's class)
    and bloco_<x>_gen.cpp (their definitions);
  D, E: bloco_<x>_registros.h, bloco_<x>_contadores.inc (counters, inside the
    block's class), bloco_<x>_linhas.h/.cpp (one free line function per shape
    of a record) and, for D, bloco_d_frete.inc (D100's freight codes).
The blocks differ in how their hand-written writers drive the generated part:
0, B, G and H pass field gates as bool parameters, C keeps a context of the
version, period and document, K and 1 test gates against the block itself, D
and E pass what they compute as parameters. What is not plain (checks, rules
that depend on the data, opening and closing records) is written by hand in
the block's .cpp. Files whose text is unchanged are left alone.
"""
import datetime
import os
import re
import sys

import tabelas_tsv

OUT = "efd_writer"


def read_table(path):
    """The table's rows by kind, in file order."""
    rows = {"registro": [], "linha": [], "campo": [], "mensagem": [], "codigo": [], "importa": [], "carrega": []}
    for cols in tabelas_tsv.ler(path):
        rows[cols[0]].append(cols[1:])
    return rows


class Registro:
    def __init__(self, code, block, parent, cls, held, creator, children, gate, note):
        self.code, self.block, self.parent, self.cls, self.held = code, block, parent, cls, held
        self.creator = creator
        self.children = [c for c in children.split(",") if c]
        self.gate, self.note = gate, note
        self.fields = []   # (name, type) in declaration order
        self.writes = {}   # name -> write key of its first line shape
        self.lines = []    # per shape of the line: (name, write, gate) in line order
        self.shapes = []   # (gate, label) of each shape when there are several

    @property
    def line(self):
        return self.lines[0] if self.lines else []


class Modelo:
    def __init__(self, rows):
        self.recs, self.order = {}, []
        for r in rows["registro"]:
            reg = Registro(*r)
            self.recs[reg.code] = reg
            self.order.append(reg.code)
        for code, n, gate, label in rows["linha"]:
            self.recs[code].shapes.append((gate, label))
        placed = []
        for code, pos, name, typ, write, gate, *_ in rows["campo"]:
            reg = self.recs[code]
            reg.fields.append((name, typ))
            reg.writes.setdefault(name, write)
            # A record written in more than one shape gives its place (and
            # gate) in each, separated by "/".
            places = pos.split("/")
            gates = gate.split("/") if "/" in gate else [gate] * len(places)
            for shape, (p, g) in enumerate(zip(places, gates)):
                if p != "-":
                    placed.append((code, shape, int(p), name, write, g))
        for code, shape, pos, name, write, gate in sorted(
                placed, key=lambda p: (self.order.index(p[0]), p[1], p[2])):
            reg = self.recs[code]
            while len(reg.lines) <= shape:
                reg.lines.append([])
            reg.lines[shape].append((name, write, gate))
        self.messages = rows["mensagem"]
        self.codes = rows["codigo"]

    def block(self, letter):
        return [c for c in self.order if self.recs[c].block == letter]

    def children_first(self, letter):
        """The block's records with every record's children before it."""
        order, seen = [], set()

        def visit(code):
            if code in seen:
                return
            seen.add(code)
            for ch in self.recs[code].children:
                visit(ch)
            order.append(code)

        for code in self.block(letter):
            visit(code)
        return order


def read_enums(datadir):
    """Enumeration -> its values, in order."""
    return {cols[0]: cols[1].split(",") for cols in tabelas_tsv.ler(os.path.join(datadir, "enumeracoes.tsv"))}


def read_versions(datadir):
    """Layout code ("013") -> the enumerator of that layout version."""
    for cols in tabelas_tsv.ler(os.path.join(datadir, "enumeracoes.tsv")):
        if cols[0] == "TZAVaVersaoLeiauteSPEDFiscal":
            return dict(zip(cols[3].split(","), cols[1].split(",")))
    raise SystemExit("enumeracoes.tsv: no layout versions")


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


write = tabelas_tsv.escrever


def is_opening(code):
    return code.endswith("001")


def is_closing(code):
    return code.endswith("990")


# ---------------------------------------------------------------------------
# Blocks 0, B, G and H: plain line builders that take their gates as flags.
# ---------------------------------------------------------------------------
FLAG_CPP = {"string": "std::string", "int": "int", "date": "TDateTime", "double": "double",
            "currency": "Currency", "variant": "std::optional<double>", "decimal": "TDecimal"}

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
# Fields whose text the hand-written writer decides (passed in as a code text).
HAND = {("0150", "COD_MUN"): ("int64_t", "N(COD_MUN, 7)"),
        ("H005", "MOT_INV"): ("std::string_view", "C(MOT_INV)")}


def flag_args(size, nulo):
    if nulo:
        return ", %s, true" % (size or "0")
    return ", %s" % size if size else ""


def flag_call(key, value, ftype):
    """Call on the line under construction (TLinhaTXT) for the field's write key."""
    m = re.fullmatch(r"T(?:\((\d+)\))?(\?)?", key)
    if m:
        return "T(%s%s)" % (value, flag_args(m.group(1), m.group(2)))
    m = re.fullmatch(r"N(?:\((\d+)\))?(\?)?", key)
    if m:
        if ftype.startswith("TZAVa"):
            value = "static_cast<int64_t>(%s)" % value
        return "N(%s%s)" % (value, flag_args(m.group(1), m.group(2)))
    m = re.fullmatch(r"D\((\d+)\)(\?)?", key)
    if m:
        return "D(%s, %s%s)" % (value, m.group(1), ", true" if m.group(2) else "")
    m = re.fullmatch(r"DF\((\d+)\)(\?)?", key)
    if m:
        if ftype == "int":
            value = "static_cast<double>(%s)" % value
        return "DF(%s, %s%s)" % (value, m.group(1), ", true" if m.group(2) else "")
    if key in ("DT?", "DT"):
        return "DT(%s)" % value
    m = re.fullmatch(r"VL\((\d+),(\d+)\)", key)
    if m:
        return "VL(%s, %s, %s)" % (value, m.group(1), m.group(2))
    if key.startswith("C:"):
        return "C(%s)" % value
    raise SystemExit("unknown write key %r" % key)


def flag_name(gate):
    # Named after the gate with the layout as the enumeration's ordinal.
    text = re.sub(r"ver(\W+)(\d{3})", lambda m: "ver%s%d" % (m.group(1), int(m.group(2)) - 1), gate)
    return "g_" + re.sub(r"[^A-Za-z0-9]+", "_", text).strip("_")


def flag_block(model, letter, outdir):
    blk = letter.lower()
    codes = model.block(letter)
    recs = model.recs
    order = model.children_first(letter)
    h = ["// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit.\n"
         "#pragma once\n#include <memory>\n#include <optional>\n#include <string>\n\n"
         "#include \"efd_writer/zava_registro_list.h\"\n"]
    for code in order:
        r = recs[code]
        opening = is_opening(code)
        base = " : public TOpenBlocos" if opening else ""
        h.append("class %s%s {\n public:" % (r.cls, base))
        for name, typ in r.fields:
            if opening and name == "IND_MOV":
                continue
            h.append("  %s %s{};" % (FLAG_CPP.get(typ, typ), name))
        members = []
        for ch in r.children:
            ccls = recs[ch].cls
            t = ccls if recs[ch].held == "um" else ccls + "List"
            h.append("  %s* Registro%s() { return &FRegistro%s; }" % (t, ch, ch))
            h.append("  const %s* Registro%s() const { return &FRegistro%s; }" % (t, ch, ch))
            members.append("  %s FRegistro%s;" % (t, ch))
        if opening:
            h.append("  %s() { IND_MOV = imSemDados; }" % r.cls)
        if members:
            h.append("\n private:")
            h.extend(members)
        h.append("};\n")
        if r.held == "lista":
            lcls = r.cls + "List"
            if lcls in LIST_EXTRA:
                h.append("class %s : public TRegistroList<%s> {\n public:" % (lcls, r.cls))
                for x in LIST_EXTRA[lcls]:
                    h.append("  " + x)
                h.append("};\n")
            else:
                h.append("using %s = TRegistroList<%s>;\n" % (lcls, r.cls))
    write(os.path.join(outdir, "bloco_%s_registros.h" % blk), "\n".join(h) + "\n")

    bcls = "TBloco_" + letter
    inc = ["// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit."]
    decl = ["// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit.",
            "// Line builders: each starts the record's line in the line buffer and fills its fields."]
    for code in codes:
        r = recs[code]
        if not r.line or is_closing(code):
            continue
        types = dict(r.fields)
        gates = []
        for _, _, g in r.line:
            if g and g not in gates:
                gates.append(g)
        params = "const %s& r" % r.cls
        params += "".join(", bool %s" % flag_name(g) for g in gates)
        params += "".join(", %s %s" % (HAND[(code, n)][0], n) for n, _, _ in r.line if (code, n) in HAND)
        decl.append("TLinhaTXT& Linha%s(%s);" % (code, params))
        inc.append("TLinhaTXT& %s::Linha%s(%s) {" % (bcls, code, params))
        inc.append('  TLinhaTXT& L = Linha("%s");' % code)
        for name, key, gate in r.line:
            if (code, name) in HAND:
                expr = HAND[(code, name)][1]
            else:
                expr = flag_call(key, "r.%s" % name, types.get(name, ""))
            if gate:
                inc.append("  if (%s) L.%s;" % (flag_name(gate), expr))
            else:
                inc.append("  L.%s;" % expr)
        inc.append("  return L;\n}\n")
    write(os.path.join(outdir, "bloco_%s_linhas.inc" % blk), "\n".join(inc) + "\n")
    write(os.path.join(outdir, "bloco_%s_linhas_decl.inc" % blk), "\n".join(decl) + "\n")

    out = ["// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit."]
    seq = {}
    if not any(model.recs[m[0].split(",")[0]].block == letter for m in model.messages):
        return
    for codes_, kind, about, text in model.messages:
        first = codes_.split(",")[0]
        if recs[first].block != letter:
            continue
        if kind == "pai":
            name = "kMsgPai_Registro%sNew" % first
            comment = "parent missing: " + ",".join("Registro%sNew" % c for c in codes_.split(","))
        else:
            seq[codes_] = seq.get(codes_, 0) + 1
            name = "kMsg%s_%d" % (codes_, seq[codes_])
            comment = about
        out.append("// %s" % comment)
        out.append("inline constexpr const char %s[] = %s;" % (name, cstr(text)))
    write(os.path.join(outdir, "bloco_%s_mensagens.inc" % blk), "\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# Blocks K and 1: list writers and line builders gated by the block itself.
# ---------------------------------------------------------------------------
LIST_CPP = {"date": "TDateTime", "double": "double", "currency": "Currency", "int": "int",
            "string": "std::string", "decimal": "TDecimal"}
LIST_INIT = {"date": " = 0", "double": " = 0", "int": " = 0", "currency": "", "string": "", "decimal": ""}
# First value of the enumerations used as field types (their initial value).
ENUM_INIT = {
    "TZAVaIndEstoque": "estPropInformantePoder",
    "TZAVaTipoDocto": "docDeclaracaoExportacao",
    "TZAVaExportacao": "exDireta",
    "TZAVaConhecEmbarque": "ceAWB",
    "TZAVaMedicao": "medAnalogico",
    "TZAVaCodSit": "sdRegular",
    "TZAVaClasseConsumo": "ccComercial",
    "TZAVaTpLigacao": "tlNenhum",
    "TZAVaGrupoTensao": "gtNenhum",
    "TZAVaIndRec": "trPropria",
    "TZAVaDispositivo": "cdaFormSeguranca",
}
LIST_HEADER = ("// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv.\n"
               "// Do not edit: change the data or the generator and run it again.\n")


class ListBlock:
    def __init__(self, model, letter, versions):
        self.letter = letter
        self.cls = "TBloco_" + letter
        self.versions = versions
        self.recs = model.recs
        self.order = model.block(letter)
        self.opening, self.closing = self.order[0], letter + "990"
        self.types = {c: dict(self.recs[c].fields) for c in self.order}
        self.codes = {}          # (code, field) -> [(value, text)]
        self.messages = {}       # code -> parent message
        self.check_msgs = {}     # code -> check messages in order
        for codes, kind, about, text in model.messages:
            if codes in self.recs and self.recs[codes].block == letter:
                if kind == "pai":
                    self.messages[codes] = text
                else:
                    self.check_msgs.setdefault(codes, []).append(text)
        for code, field, value, text in model.codes:
            if self.recs[code].block == letter:
                # A "none" value is written as an empty field, never as an invented code.
                if value.endswith("Nenhum"):
                    text = ""
                self.codes.setdefault((code, field), []).append((value, text))
        self.hooks = set(self.check_msgs)
        self.fixed_width = set()

    def children(self, code):
        return self.recs[code].children

    def parent(self, code):
        return self.recs[code].parent

    def path(self, code):
        """Codes from the opening record down to code's parent."""
        p, out = self.parent(code), []
        while p:
            out.insert(0, p)
            p = self.parent(p)
        return out

    def body_codes(self):
        return [c for c in self.order if c not in (self.opening, self.closing)]

    def header(self):
        out = [LIST_HEADER, "#pragma once\n#include <cstdint>\n#include <string>\n\n",
               '#include "efd_writer/zava_efd_blocos.h"\n',
               '#include "efd_writer/zava_registro_list.h"\n',
               '#include "helpers/core_types.h"\n\n']
        for code in reversed(self.body_codes()):
            r = self.recs[code]
            out.append("class %s {\n public:\n" % r.cls)
            for name, t in r.fields:
                ctype = LIST_CPP.get(t, t)
                init = LIST_INIT.get(t, " = " + ENUM_INIT.get(t, "{}"))
                out.append("  %s %s%s;\n" % (ctype, name, init))
            kids = self.children(code)
            for c in kids:
                out.append("  TRegistro%sList* Registro%s() { return &FRegistro%s; }\n" % (c, c, c))
                out.append("  const TRegistro%sList* Registro%s() const { return &FRegistro%s; }\n"
                           % (c, c, c))
            if kids:
                out.append("\n private:\n")
            for c in kids:
                out.append("  TRegistro%sList FRegistro%s;\n" % (c, c))
            out.append("};\n")
            out.append("using TRegistro%sList = TRegistroList<%s>;\n\n" % (code, r.cls))
        return "".join(out)

    def creator(self, code):
        r = self.recs[code]
        out = ["%s* %s::Registro%sNew() {\n" % (r.cls, self.cls, code)]
        path = self.path(code)
        # path[0] is the opening record, held by the block.
        out.append("  %s* p0 = FRegistro%s.get();\n" % (self.recs[path[0]].cls, path[0]))
        msg = self.messages.get(code)
        for i, p in enumerate(path[1:], start=1):
            if msg:
                # Every missing level on the way gives the record's own message.
                out.append("  if (p%d->Registro%s()->Count() == 0) throw Exception(%s);\n"
                           % (i - 1, p, cstr(msg)))
            # Without a message the list's own index error applies.
            out.append("  %s* p%d = p%d->Registro%s()->Last();\n"
                       % (self.recs[p].cls, i, i - 1, p))
        out.append("  return p%d->Registro%s()->New();\n}\n\n" % (len(path) - 1, code))
        return "".join(out)

    def field_call(self, code, name, key, t):
        """The line-buffer call that writes one field."""
        v = "r." + name
        nulo = "true" if key.endswith("?") else "false"
        base = key.rstrip("?")
        if (code, name) in self.codes:
            v = "Codigo%s_%s(%s)" % (code, name, v)
            t = "code"
        if t == "code" and base.startswith("N"):
            base = "T"       # a code-table number is written as its text
        m = re.match(r"^T(?:\((\d+)\))?$", base)
        if m:
            if code in self.fixed_width and m.group(1):
                return "TFixo(l, %s, %s)" % (v, m.group(1))
            return "l.T(%s, %s, %s)" % (v, m.group(1) or "0", nulo)
        m = re.match(r"^N(?:\((\d+)\))?$", base)
        if m:
            return "l.N(static_cast<int64_t>(%s), %s, %s)" % (v, m.group(1) or "0", nulo)
        m = re.match(r"^DF\((\w+)\)$", base)
        if m:
            d = "FCasasQtd" if m.group(1) == "q" else m.group(1)
            return "l.DF(%s, %s, %s)" % (v, d, nulo)
        m = re.match(r"^D\((?:(\d+),)?(\d+)\)$", base)
        if m:
            return "l.D(%s, %s, %s, %s)" % (v, m.group(2), nulo, m.group(1) or "0")
        if base == "DT":
            return "l.DT(%s, %s)" % (v, nulo)
        raise SystemExit("write key not handled: %s %s %s" % (code, name, key))

    def gate_expr(self, gate):
        m = re.match(r"^ver>=(\d{3})$", gate)
        if m:
            return "VersaoAPartirDe(%s)" % self.versions[m.group(1)]
        m = re.match(r"^dtini>=(\d{4})-(\d\d)-(\d\d)$", gate)
        if m:
            return "APartirDe(%d, %d, %d)" % tuple(int(x) for x in m.groups())
        raise SystemExit("gate not handled: " + gate)

    def line_builder(self, code):
        r = self.recs[code]
        out = ["void %s::GravaRegistro%s(const %s& r) {\n" % (self.cls, code, r.cls)]
        if not r.line:
            out.append("  (void)r;\n")
        out.append("  TLinhaTXT& l = Linha(%s);\n" % cstr(code))
        for name, key, gate in r.line:
            t = self.types[code].get(name, "")
            e = self.field_call(code, name, key, t)
            if gate:
                out.append("  if (%s) %s;\n" % (self.gate_expr(gate), e))
            else:
                out.append("  %s;\n" % e)
        out.append("  GravaLinha();\n}\n\n")
        return "".join(out)

    def writer(self, code):
        r = self.recs[code]
        parent = self.recs[self.parent(code)].cls
        out = ["void %s::WriteRegistro%s(%s& parent) {\n" % (self.cls, code, parent)]
        out.append("  for (%s& r : *parent.Registro%s()) {\n" % (r.cls, code))
        if code in self.hooks:
            out.append("    Checar%s(parent, r);\n" % code)
        out.append("    GravaRegistro%s(r);\n" % code)
        for c in self.children(code):
            out.append("    WriteRegistro%s(r);\n" % c)
        out.append("  }\n")
        out.append("}\n\n")
        return "".join(out)

    def code_tables(self):
        """One switch per field written through its record's own code table."""
        out = []
        for (code, name), pairs in self.codes.items():
            t = self.types[code][name]
            out.append("const char* Codigo%s_%s(%s v) {\n  switch (v) {\n" % (code, name, t))
            for val, text in pairs:
                out.append("    case %s: return %s;\n" % (val, cstr(text)))
            out.append("  }\n  return \"\";\n}\n\n")
        return "".join(out)

    def source(self, header_name):
        out = [LIST_HEADER, '#include "efd_writer/%s"\n\n' % header_name]
        if self.codes:
            out.append("namespace {\n\n" + self.code_tables() + "}  // namespace\n\n")
        for code in self.body_codes():
            out.append(self.creator(code))
        for code in self.body_codes():
            out.append(self.writer(code))
        for code in self.body_codes():
            out.append(self.line_builder(code))
        return "".join(out)

    def declarations(self):
        """Member declarations the block header pulls in."""
        out = [LIST_HEADER]
        out.append(" public:\n")
        for code in self.body_codes():
            out.append("  %s* Registro%sNew();\n" % (self.recs[code].cls, code))
        out.append("  // Records of each code written since the last reset (the lines counted\n"
                   "  // by the line buffer, so a record that is not written is not counted).\n")
        for code in self.body_codes():
            out.append("  int Registro%sCount() const { return Contagem(\"%s\"); }\n" % (code, code))
        out.append("\n private:\n")
        for code in self.body_codes():
            parent = self.recs[self.parent(code)].cls
            out.append("  void WriteRegistro%s(%s& parent);\n" % (code, parent))
        for code in self.body_codes():
            out.append("  void GravaRegistro%s(const %s& r);\n" % (code, self.recs[code].cls))
        for code in sorted(self.hooks):
            parent = self.recs[self.parent(code)].cls
            out.append("  void Checar%s(const %s& parent, const %s& r);\n"
                       % (code, parent, self.recs[code].cls))
        for code in sorted(self.check_msgs):
            msgs = self.check_msgs[code]
            out.append("  static constexpr const char* kMsg%s[%d] = {\n" % (code, len(msgs)))
            for m in msgs:
                out.append("      %s,\n" % cstr(m))
            out.append("  };\n")
        return "".join(out)


def list_block(model, letter, versions, outdir):
    b = ListBlock(model, letter, versions)
    if letter == "K":
        for code in b.body_codes():
            if code == "K100":
                continue
            p = b.parent(code)
            b.messages[code] = ("O registro %s deve ser filho do registro %s, e não existe "
                                "nenhum %s pai!" % (code, p, p))
    else:
        # The 1700 and 1710 numbering checks report through OnError, and they
        # keep the cut-and-fill text fields of their layout.
        b.hooks = {"1700", "1710"}
        b.fixed_width = {"1700", "1710"}
    name = "bloco_" + letter.lower()
    write(os.path.join(outdir, name + "_registros.h"), b.header())
    write(os.path.join(outdir, name + "_members.inc"), b.declarations())
    write(os.path.join(outdir, name + "_gen.cpp"), b.source(name + ".h"))

# ---------------------------------------------------------------------------
# Block C: the writer keeps a context (version, period, the document's
# situation) and calls hand-written hooks named after the records.
# ---------------------------------------------------------------------------
C_CPP = {"string": "std::string", "currency": "Currency", "date": "TDateTime", "double": "double",
         "int": "int32_t", "variant": "std::optional<double>", "decimal": "TDecimal"}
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
# Counts and consumption of the consolidated utility invoices are whole
# numbers in the layout (and in what the importer reads back): written from
# their amount as an integer, not with two decimals.
WHOLE_NUMBERS = {("C600", "QTD_CONS"), ("C600", "QTD_CANC"), ("C600", "CONS")}
# When a field may be empty beyond its own "?": always, or while the document
# is cancelled, denied or voided (and for model 65).
C_EMPTY = {"": "false", "on": "true", "sit": "c.sit", "sit65": "(c.sit || c.mod65)"}


def serial(iso):
    d = datetime.date.fromisoformat(iso)
    return (d - datetime.date(1899, 12, 30)).days


def split_write(write):
    """(key, empty-when condition, hand-coded, (date, key from that date) or None)."""
    write, _, empty = write.partition("~")
    hand = write.startswith("hand:")
    if hand:
        write = write[len("hand:"):]
    key, _, alt = write.partition(";dtini>=")
    later = tuple(alt.split(":", 1)) if alt else None
    return key, empty, hand, later


def c_field_call(rec, fld, ftype, key, nulo_expr):
    """C++ statement appending one field to the line under construction L."""
    v = "r." + fld
    if (rec, fld) in WHOLE_NUMBERS:
        return "L.N(%s.raw / 10000, 0, %s);" % (v, "true" if key.endswith("?") else nulo_expr)
    nulo = "true" if key.endswith("?") else nulo_expr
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
        if casas > 4 and ftype == "double":
            # The mask works on the value rounded to four decimals; a quantity
            # read with five keeps them all, so it is written from the double.
            return "L.DF(%s, %d, %s);" % (v, casas, nulo)
        return "L.DM(%s, %s, %s);" % (v, m.group(2), nulo)
    m = re.match(r"D\((\d+)(?:,(\d+))?\)$", base)
    if m:
        if m.group(2) is None:
            return "L.D(%s, %s, %s);" % (v, m.group(1), nulo)
        return "L.D(%s, %s, %s, %s);" % (v, m.group(2), nulo, m.group(1))
    raise SystemExit("unknown write key %s for %s.%s" % (key, rec, fld))


def c_gate(g):
    conds = []
    for part in g.split("&"):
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


def c_block(model, outdir):
    recs = model.recs
    order = [c for c in model.block("C") if c not in ("C001", "C990")]
    top = recs["C001"].children
    model_types = {c: dict(recs[c].fields) for c in order}

    h = []
    h.append("// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit.")
    h.append("#pragma once")
    h.append("#include <cstdint>")
    h.append("#include <optional>")
    h.append("#include <string>")
    h.append('#include "efd_writer/bloco_c_base.h"')
    h.append("")
    for code in order:
        h.append("class %s;" % recs[code].cls)
    h.append("")
    emitted = set()

    def emit(code):
        # children before parents
        if code in emitted:
            return
        for ch in recs[code].children:
            emit(ch)
        r = recs[code]
        h.append("class %s {" % r.cls)
        h.append(" public:")
        for name, t in r.fields:
            if t == "decimal" and r.writes.get(name, "").startswith("VL"):
                # An optional number: none until one is given.
                h.append("  TDecimal %s = TDecimal::Nenhum();" % name)
            else:
                h.append("  %s %s{};" % (C_CPP.get(t, t), name))
        for ch in r.children:
            if recs[ch].held == "um":
                h.append("  %s Registro%s;  // one per record, owned" % (recs[ch].cls, ch))
            else:
                h.append("  %sList Registro%s;" % (recs[ch].cls, ch))
        h.append("};")
        if r.held == "lista":
            lst = r.cls + "List"
            if code == "C105":
                h.append("class %s : public BlocoCList<%s> {" % (lst, r.cls))
                h.append(" public:")
                h.append("  using BlocoCList<%s>::New;" % r.cls)
                h.append("  // The owning C100 is given to the record, which keeps nothing of it.")
                h.append("  %s* New(TRegistroC100*) { return New(); }" % r.cls)
                h.append("};")
            elif code == "C400":
                h.append("class %s : public BlocoCList<%s> {" % (lst, r.cls))
                h.append(" public:")
                h.append("  bool LocalizaRegistro(const std::string& pECF_FAB) const;")
                h.append("};")
            else:
                h.append("class %s : public BlocoCList<%s> {};" % (lst, r.cls))
        h.append("")
        emitted.add(code)

    for code in order:
        emit(code)
    h.append("class TRegistroC001 : public TOpenBlocos {")
    h.append(" public:")
    h.append("  TRegistroC001() { IND_MOV = imSemDados; }")
    for t in top:
        h.append("  %sList Registro%s;" % (recs[t].cls, t))
    h.append("};")
    h.append("")
    h.append("class TRegistroC990 {")
    h.append(" public:")
    h.append("  int32_t QTD_LIN_C = 0;")
    h.append("};")
    write(os.path.join(outdir, "bloco_c_registros.h"), "\n".join(h) + "\n")

    def creator(code):
        return None if recs[code].creator == "-" else recs[code].creator

    def parent_cls(code):
        return "TRegistroC001" if code in top else recs[recs[code].parent].cls

    inc = ["// Generated by efd_writer/tools/gen_registros.py; included inside class TBloco_C. Do not edit."]
    inc.append(" public:")
    for code in order:
        if creator(code):
            inc.append("  %s* %s();" % (recs[code].cls, creator(code)))
    inc.append("  // Records written since the counts were last cleared (the block's line counts).")
    for code in order:
        if recs[code].held == "lista":
            inc.append("  int Registro%sCount() const { return Contagem(\"%s\"); }" % (code, code))
    inc.append("  // Top-level group writers, given the C001 record.")
    for t in top:
        inc.append("  void WriteRegistro%s(TRegistroC001& ARegC001);" % t)
    for code in order:
        if code in top:
            continue
        inc.append("  void WriteRegistro%s(%s& ARegPai);" % (code, parent_cls(code)))
    inc.append(" private:")
    for code in sorted(CHECK_LIST | CHECK_ALWAYS):
        inc.append("  void Verifica_%s(const %s& ARegPai);" % (code, parent_cls(code)))
    for code in sorted(BEFORE_REC):
        inc.append("  bool Antes_%s(%s& ARec);" % (code, recs[code].cls))
    for code in sorted(LIST_GATE):
        inc.append("  bool Grava_%s() const;" % code)
    for code in order:
        for fld, write_, _ in recs[code].line:
            key, _, hand, _ = split_write(write_)
            if hand:
                rt = "int64_t" if key.startswith("N") else "std::string_view"
                inc.append("  %s Codigo_%s_%s(const %s& r) const;" % (rt, code, fld, recs[code].cls))
    for code in order:
        if recs[code].line:
            inc.append("  void Linha_%s(const %s& r);" % (code, recs[code].cls))
    write(os.path.join(outdir, "bloco_c_members.inc"), "\n".join(inc) + "\n")

    g = ["// Generated by efd_writer/tools/gen_registros.py from efd_writer/data/registros.tsv; do not edit."]
    g.append('#include "efd_writer/bloco_c.h"')
    g.append("")
    for code in order:
        r = recs[code]
        if not r.line:
            continue
        types = model_types[code]
        g.append("void TBloco_C::Linha_%s(const %s& r) {" % (code, r.cls))
        g.append("  const CtxC& c = FCtx;")
        g.append("  (void)c;")
        g.append('  TLinhaTXT& L = Linha("%s");' % code)
        for fld, write_, gate in r.line:
            t = types[fld]
            key, empty, hand, later = split_write(write_)
            nexpr = C_EMPTY[empty]
            if t.startswith("TZAVa"):
                nz = "true" if key.endswith("?") else nexpr
                if not hand:
                    call = "L.N(static_cast<int64_t>(r.%s), 0, %s);" % (fld, nz)
                elif key.startswith("N"):
                    call = "L.N(Codigo_%s_%s(r), 0, %s);" % (code, fld, nz)
                else:
                    call = "L.C(Codigo_%s_%s(r));" % (code, fld)
            else:
                call = c_field_call(code, fld, t, key, nexpr)
                if later:
                    call = "if (c.dtIni < %d) %s else %s" % (
                        serial(later[0]), call, c_field_call(code, fld, t, later[1], nexpr))
            if gate:
                call = "if (%s) %s" % (c_gate(gate), call)
            g.append("  " + call)
        g.append("}")
        g.append("")

    def children_calls(code, var):
        out = []
        for ch in recs[code].children:
            if recs[ch].held == "um":
                out.append("    if (TemDados(%s->Registro%s)) WriteRegistro%s(*%s);" % (var, ch, ch, var))
            else:
                out.append("    WriteRegistro%s(*%s);" % (ch, var))
        return out

    for code in order:
        r = recs[code]
        if r.held == "um":
            # a single owned child: one line, counted in the block's lines only
            g.append("void TBloco_C::WriteRegistro%s(%s& ARegPai) {" % (code, parent_cls(code)))
            g.append("  Linha_%s(ARegPai.Registro%s);" % (code, code))
            g.append("  GravaLinhaC(nullptr);")
            g.append("}")
            g.append("")
            continue
        is_top = code in top
        arg = "ARegC001" if is_top else "ARegPai"
        g.append("void TBloco_C::WriteRegistro%s(%s& %s) {" % (code, parent_cls(code), arg))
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
        if is_top:
            g.append("  lista.Clear();  // frees the group with all its descendants")
        g.append("}")
        g.append("")

    # A missing parent level raises the record's own message where it has one.
    missing = {}
    for codes, kind, level, text in model.messages:
        if kind.startswith("pai") and recs[codes.split(",")[0]].block == "C":
            missing.setdefault(codes, {})[level] = (kind[4:] or "Exception", text)
    for code in order:
        if not creator(code):
            continue
        chain = []
        p = recs[code].parent
        while p != "C001":
            chain.append(p)
            p = recs[p].parent
        chain.reverse()
        g.append("%s* TBloco_C::%s() {" % (recs[code].cls, creator(code)))
        special = missing.get(code, {})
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
    write(os.path.join(outdir, "bloco_c_gen.cpp"), "\n".join(g) + "\n")

# ---------------------------------------------------------------------------
# Blocks D and E: free line functions that the block writer calls with what
# it computes by hand (codes of its steps, the document's situation, gates).
# ---------------------------------------------------------------------------
# Properties with a setter of their own (type name of the wrapper).
SETTERS = {("D190", "CFOP"): "TCfopSemSinais"}
# Fixed-width CFOP fields written without formatting signs ("5.102" -> "5102"),
# as D190 stores them; cutting "5.102" to four characters would change the code.
WRITE_STRIPPED = {("E510", "CFOP")}
DE_CPP = {"string": "std::string", "currency": "Currency", "date": "TDateTime", "int": "int",
          "decimal": "TDecimal"}
DE_DEFAULT = {"std::string": "", "Currency": "", "TDateTime": " = 0", "int": " = 0", "TDecimal": ""}
DE_HEADER = "// Generated by efd_writer/tools/gen_registros.py from\n// efd_writer/data/registros.tsv; do not edit."


def de_block(model, letter, enums, outdir):
    blk = letter.lower()
    recs = model.recs
    codes = model.block(letter)

    def single_held(code):
        return recs[code].held in ("bloco", "um")

    def cpp_type(code, name, typ):
        if (code, name) in SETTERS:
            return SETTERS[(code, name)]
        return DE_CPP.get(typ, typ)

    order = model.children_first(letter)
    out = DE_HEADER.split("\n") + ["#pragma once", "#include <memory>", "#include <string>", "",
                                   '#include "efd_writer/zava_registro_list.h"', '#include "helpers/core_types.h"'] + \
        (['#include "efd_writer/bloco_d_tipos.h"'] if any(c.lower().startswith(blk) for c, _ in SETTERS) else []) + [""]
    for code in order:
        r = recs[code]
        opening = is_opening(code)
        base = " : public TOpenBlocos" if opening else ""
        out.append("class %s%s {" % (r.cls, base))
        out.append(" public:")
        if opening:
            out.append("  %s() { IND_MOV = imSemDados; }" % r.cls)
        for name, typ in r.fields:
            if opening and name == "IND_MOV":
                continue
            t = cpp_type(code, name, typ)
            out.append("  %s %s%s;" % (t, name, DE_DEFAULT.get(t, "{}")))
        acc, members = [], []
        for ch in r.children:
            chcls = recs[ch].cls
            if single_held(ch):
                # exactly one child, created with the record
                acc.append("  %s* Registro%s() const { return FRegistro%s.get(); }" % (chcls, ch, ch))
                members.append("  std::unique_ptr<%s> FRegistro%s = std::make_unique<%s>();" % (chcls, ch, chcls))
            else:
                acc.append("  %sList* Registro%s() { return &FRegistro%s; }" % (chcls, ch, ch))
                acc.append("  const %sList* Registro%s() const { return &FRegistro%s; }" % (chcls, ch, ch))
                members.append("  %sList FRegistro%s;" % (chcls, ch))
        out.extend(acc)
        if members:
            out.append("")
            out.append(" private:")
            out.extend(members)
        out.append("};")
        if not opening and not is_closing(code) and not single_held(code):
            out.append("using %sList = TRegistroList<%s>;" % (r.cls, r.cls))
        out.append("")
    write(os.path.join(outdir, "bloco_%s_registros.h" % blk), "\n".join(out))

    code_tables = {}
    for code, field, value, text in model.codes:
        if recs[code].block == letter:
            code_tables.setdefault((code, field), []).append((value, text))

    def field_expr(code, name, write_, ptype, params, helpers):
        key, empty, hand, _ = split_write(write_)
        v = "r.%s" % name
        if hand:
            params.append("const std::string& %s" % name)
            return "l.C(%s);" % name
        if ptype in enums:
            values = enums[ptype]
            none = next((x for x in values if x.endswith("Nenhum")), None)
            if (code, name) in code_tables:
                pairs = [(a, b) for a, b in code_tables[(code, name)] if a != "*"]
                other = next((b for a, b in code_tables[(code, name)] if a == "*"), None)
                fn = "Codigo%s_%s" % (code, name)
                body = ["const char* %s(%s v) {" % (fn, ptype), "  switch (v) {"]
                for val, c in pairs:
                    # "None" values are written as empty fields, not as codes.
                    if val == none:
                        c = ""
                    body.append('    case %s: return "%s";' % (val, c))
                body.append("    default: break;")
                body.append("  }")
                body.append('  return "%s";' % (other or ""))
                body.append("}")
                if "\n".join(body) not in helpers:
                    helpers.append("\n".join(body))
                return "l.C(%s(%s));" % (fn, v)
            nulo = "true" if key.endswith("?") else "false"
            ordinal = "static_cast<int64_t>(%s)" % v
            if key.endswith("?"):
                # empty when zero, and for a number outside the enumeration
                return "if (%s < 0 || %s > %d) l.Vazio(); else l.N(%s, 0, true);" % (
                    ordinal, ordinal, len(values) - 1, ordinal)
            if none:
                # "None" values are written as empty fields, not as codes.
                return "if (%s == %s) l.Vazio(); else l.N(%s);" % (v, none, ordinal)
            return "l.N(%s, 0, %s);" % (ordinal, nulo)
        m = re.match(r"^(T|N|D|DT)(?:\((\d+)(?:,(\d+))?\))?(\?)?$", key)
        kind, a, b, q = m.group(1), m.group(2), m.group(3), m.group(4)
        nulo = "true" if q else "false"
        if empty == "sit":
            # empty when zero only while the document is cancelled, denied or voided
            if "bool situacao" not in params:
                params.append("bool situacao")
            nulo = "situacao"
        if kind == "T":
            if (code, name) in SETTERS:
                v = "%s.str()" % v
            if (code, name) in WRITE_STRIPPED:
                v = "ZAVaUtil::RetirarSinaisFormatacao(%s)" % v
            return "l.T(%s, %s, %s);" % (v, a or 0, nulo)
        if kind == "N":
            return "l.N(static_cast<int64_t>(%s), %s, %s);" % (v, a or 0, nulo)
        if kind == "D":
            size, dec = (a, b) if b else (0, a)
            return "l.D(%s, %s, %s, %s);" % (v, dec, nulo, size)
        if kind == "DT":
            return "l.DT(%s, %s);" % (v, nulo)
        raise SystemExit("write key not handled: %s %s" % (code, key))

    decls, defs, helpers = [], [], []
    for code in codes:
        r = recs[code]
        if is_opening(code) or is_closing(code) or not r.lines:
            continue
        ptypes = dict(r.fields)
        labels = [label for _, label in r.shapes] or [""]
        for i, flds in enumerate(r.lines):
            fn = "Linha%s" % code + ("_%d" % (i + 1) if len(r.lines) > 1 else "")
            params, body = [], []
            gate_param = None
            for name, write_, gate in flds:
                expr = field_expr(code, name, write_, ptypes.get(name), params, helpers)
                if gate:
                    if gate_param is None:
                        gate_param = "incluiOpcionais"
                        params.append("bool incluiOpcionais")
                    body.append("  if (incluiOpcionais) { %s }  // %s" % (expr, gate))
                else:
                    body.append("  %s" % expr)
            sig = "void %s(TZAVaTXTClass& f, const %s& r%s)" % (fn, r.cls, "".join(", " + p for p in params))
            label = labels[i]
            decls.append("// %s%s: %d fields" % (code, (", " + label) if label else "", len(flds)))
            decls.append(sig + ";")
            defs.append(sig + " {")
            defs.append('  TLinhaTXT& l = f.Linha("%s");' % code)
            defs.extend(body)
            defs.append("}")
            defs.append("")
    h = DE_HEADER.split("\n") + [
         "// Each function builds the record's line in the line buffer of f; the",
         "// caller adds it (GravaLinha).",
         "#pragma once", "#include <string>", "",
         '#include "efd_writer/bloco_%s_registros.h"' % blk, '#include "efd_writer/zava_txt_class.h"', "",
         "namespace Bloco%sLinhas {" % letter, ""] + decls + ["", "}  // namespace Bloco%sLinhas" % letter, ""]
    c = ["// Generated by efd_writer/tools/gen_registros.py; do not edit.",
         '#include "efd_writer/bloco_%s_linhas.h"' % blk, "", "#include <cstdint>", "", '#include "helpers/zava_util.h"', "",
         "namespace Bloco%sLinhas {" % letter, "", "namespace {", ""] + \
        ["\n\n".join(helpers), "", "}  // namespace", ""] + defs + [
         "}  // namespace Bloco%sLinhas" % letter, ""]
    write(os.path.join(outdir, "bloco_%s_linhas.h" % blk), "\n".join(h))
    write(os.path.join(outdir, "bloco_%s_linhas.cpp" % blk), "\n".join(c))

    # Read-only per-code counters: the lines of each code written since the
    # last reset, as the line buffer counts them.
    cnt = ["// Generated by efd_writer/tools/gen_registros.py; do not edit.",
           "// Included inside the block writer's class."]
    for code in codes:
        if not is_opening(code) and not is_closing(code):
            cnt.append('int Registro%sCount() const { return Contagem("%s"); }' % (code, code))
    write(os.path.join(outdir, "bloco_%s_contadores.inc" % blk), "\n".join(cnt) + "\n")

    if letter == "D":
        frt = ["// Generated by efd_writer/tools/gen_registros.py; do not edit.",
               "// D100 IND_FRT: value, code from 01/07/2012, code before.",
               "constexpr TCodigoFrete CODIGOS_FRETE[] = {"]
        for value, text in code_tables[("D100", "IND_FRT")]:
            before, _, later = text.partition(";dtini>=2012-07-01:")
            frt.append('    {%s, "%s", "%s"},' % (value, later, before))
        frt.append("};")
        write(os.path.join(outdir, "bloco_d_frete.inc"), "\n".join(frt) + "\n")


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: gen_registros.py <data folder> <output folder>")
    datadir = sys.argv[1]
    outdir = os.path.join(sys.argv[2], OUT)
    os.makedirs(outdir, exist_ok=True)
    model = Modelo(read_table(os.path.join(datadir, "registros.tsv")))
    versions = read_versions(datadir)
    for letter in "0GHB":
        flag_block(model, letter, outdir)
    c_block(model, outdir)
    enums = read_enums(datadir)
    for letter in "DE":
        de_block(model, letter, enums, outdir)
    for letter in "K1":
        list_block(model, letter, versions, outdir)


if __name__ == "__main__":
    main()
