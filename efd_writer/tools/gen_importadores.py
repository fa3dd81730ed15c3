#!/usr/bin/env python3
"""Generates the record importers of blocks 0, 1, C, D, E, G and H from the
same record table as the writer (efd_writer/data/registros.tsv).

    gen_importadores.py <registros.tsv> <entity_catalogue.tsv> <memory_fields.tsv> <out.cpp>

Each `importa` row names a record the importer reads, in the order of the
generated switch. Its fields are the record's `campo` rows: those of the
record's first line shape in line order, then those not on it whose reading
column says they are read. The reading column holds "-" (not read) or
[entity field][:reader][@layout][?]: the entity field when it is not the
writer's name in lower case, the reader when it is not the one the field's
kind calls for (F: the value with all its digits) and "?" for a field that may
be missing (read as empty). A field is read from the layout of its writer
gate's ver>=NNN term, or of its @layout; a "?" field without @layout from
every layout. A record read in two shapes names them in the `importa` row:
"linha" for the writer's own shapes, or a gate that the fields of one shape
carry. A record with no writer fields lists its fields in the `importa` row,
as name:reader[@layout][?].

Every field must name a column (or a memory field) of its entity whose kind
fits its reader; every parent must be the entity's parent in the catalogue.

For the records of CHECK_ONLY it also writes a check-only routine: whether
every field of a line surely reads (efd_import/leitor/tulvo_efd_conferir.h), tried
first when the entities are dropped (SoConferir); a line it is not sure of
goes through the readers as any other.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tabelas_tsv  # noqa: E402
from gen_registros import Modelo, read_table  # noqa: E402

READER_KINDS = {"T": {"text"}, "D": {"dt"}, "V": {"dbl", "num"}, "F": {"dbl", "num"},
                "I": {"int"}, "N": {"int"}, "X": {"dblnull"}, "P": {"dec"}}
KIND_READER = {"text": "T", "dt": "D", "dbl": "V", "num": "V", "int": "I", "dblnull": "X", "dec": "P"}
CALL = {"T": "Texto", "D": "Data", "V": "Valor", "F": "ValorExato", "I": "Inteiro", "N": "InteiroOuVazio",
        "X": "Variante", "P": "Decimal"}
KEYWORDS = {"compl"}
# Records that most of block C's lines are: a check-only reading of them
# (SoConferir) first tries one straight-line routine that makes no entity.
CHECK_ONLY = ("C170", "C190", "C100")  # (most frequent first)
CHECK_CALL = {"V": "Valor", "F": "Exato", "I": "Inteiro", "N": "Inteiro", "D": "Data"}


# Fields whose loader hook (carregar_regras.cpp) converts them by hand: the
# converter it calls (or "enum:<enumeration>", its codes compared as
# integers; "numero", a number of the file's decimal form) and the guard under
# which it does.
HOOK_CHECKS = {
    ("C500", "FIN_DOCe"): ("StrToFinalidadeEmissaoDocumentoEletronico", None),
    ("C500", "IND_DEST"): ("IntToIndicadorDestinatarioAcessante", "e->ind_dest > 0"),
    ("C500", "ENER_INJET"): ("numero", None),
    ("C500", "OUTRAS_DED"): ("numero", None),
    ("H005", "MOT_INV"): ("StrToMotInv",
                          "!r.CampoVazio() || !MotivoInventarioDispensado(r.VersaoLeiaute(), r.FimDoPeriodo())"),
    ("1100", "TP_CHC"): ("enum:TZAVaConhecEmbarque", None),
}


def read_tsv(path):
    return tabelas_tsv.ler(path)


def refused_codes(conversoes, data_dir):
    """The converters that refuse a code outside their table (neither read
    as an integer nor given a fallback): name -> (codes, integer argument),
    and each enumeration's codes. `conversoes`: the rows of conversoes_texto.tsv."""
    out = {}
    for rot, _en, especiais, inteiro, _padrao, senao, exc, *_ in conversoes:
        if inteiro == "sim" or senao or exc == "-":
            continue
        out[rot] = ([par.split("=")[0] for par in especiais.split(";")], rot.startswith("IntTo"))
    enums = {row[0]: row[3].split(",") for row in read_tsv(os.path.join(data_dir, "enumeracoes.tsv"))}
    return out, enums


def field_checks(rows, conversoes, data_dir):
    """(code, field) -> the check of a field read whose loader would refuse
    what it holds: ("codigos", texts) or ("inteiros", values) or ("numero",),
    with its guard. The line then fails where it stands, in the layout's terms."""
    refused, enums = refused_codes(conversoes, data_dir)
    checks = {}
    for c in rows["campo"]:
        code, name, ftype, loading = c[0], c[2], c[3], c[8] if len(c) > 8 else ""
        guard = None
        if loading == "conv":
            conv = "StrTo" + ftype[len("TZAVa"):]
        elif loading == "manual":
            conv, guard = HOOK_CHECKS.get((code, name), (None, None))
        else:
            conv = loading
        if not conv:
            continue
        if conv == "numero":
            checks[(code, name)] = (("numero",), guard)
        elif conv.startswith("enum:"):
            values = sorted({int(x) for x in enums[conv[5:]] if x})
            checks[(code, name)] = (("inteiros", values), guard)
        elif conv in refused:
            codes, integer = refused[conv]
            checks[(code, name)] = (("inteiros" if integer else "codigos", codes), guard)
    for key in HOOK_CHECKS:
        if key not in checks:
            raise SystemExit(f"{key[0]}.{key[1]}: no longer loaded by hand")
    return checks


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
    """C++ condition of a shape, a gate of the table: ver>=NNN, ver==NNN or
    dtfin<=YYYY-MM-DD."""
    m = re.fullmatch(r"ver(>=|==)(\d{3})", cond)
    if m:
        return f"r.VersaoLeiaute() {m.group(1)} {int(m.group(2))}"
    if cond.startswith("dtfin<="):
        y, m, d = (int(x) for x in cond[7:].split("-"))
        return f"r.FimDoPeriodo() <= tv::EncodeDate({y}, {m}, {d})"
    raise SystemExit(f"{code}: unknown shape condition {cond}")


class Field:
    def __init__(self, name, reader, gate=0, optional=False, label=None):
        self.name, self.reader, self.gate, self.optional = name, reader, gate, optional
        self.written_from = gate
        # The field's name in the layout, for the failure texts.
        self.label = label or name.upper()


def parse_fields(text):
    out = []
    for item in text.split(","):
        name, rest = item.split(":")
        optional = rest.endswith("?")
        reader, _, gate = rest.rstrip("?").partition("@")
        out.append(Field(name, reader, int(gate) if gate else 0, optional))
    return out


def layout_gate(gate):
    """The layout from which a field is read: the gate's ver>=NNN term."""
    for term in gate.split("&"):
        m = re.fullmatch(r"ver>=(\d{3})", term)
        if m:
            return int(m.group(1))
    return 0


def read_fields(model, rows, code, columns, shape):
    """A record's importer fields from its writer fields and reading column:
    (fields, shape condition, shape fields)."""
    reg = model.recs[code]
    campos = {c[2]: c for c in rows["campo"] if c[0] == code}

    def fields(line, plain):
        names = [name for name, _ in line]
        out = []
        for name, gate in line + [(n, campos[n][5]) for n, _ in reg.fields if n not in names]:
            leitura = campos[name][7]
            if leitura == "-" or (name not in names and not leitura):
                continue
            optional = leitura.endswith("?") and not plain
            leitura, _, layout = leitura.rstrip("?").partition("@")
            entity, _, reader = leitura.partition(":")
            entity = entity or name.lower()
            if not reader:
                reader = KIND_READER.get(columns.get(entity), "T")
                # An integer the writer writes back as a number (an amount, or N, or by hand
                # through N) keeps an empty field empty.
                tipo, chave = campos[name][3], campos[name][4]
                if reader == "I" and (tipo in ("currency", "double") or
                                      (tipo == "int" and re.match(r"N\b|N\(|hand$", chave))):
                    reader = "N"
            if layout:
                from_layout = int(layout)
            else:
                from_layout = 0 if optional else layout_gate(gate)
            field = Field(entity, reader, from_layout, optional, name)
            # The first layout the writer writes the field in, for the fixtures.
            field.written_from = int(m.group(1)) if (m := re.search(r"ver[>=]=(\d{3})", gate)) else 0
            out.append(field)
        return out

    line = [(name, gate) for name, _, gate in reg.line]
    if shape == "linha":
        # The writer's last shape, and its first one while that one's gate holds.
        last = [(name, gate) for name, _, gate in reg.lines[-1]]
        return fields(last, False), reg.shapes[0][0], fields(line, True)
    if shape:
        # The fields gated on the shape's condition stand in for the others.
        return (fields([f for f in line if f[1] != shape], False), shape,
                fields([f for f in line if f[1] in ("", shape)], True))
    return fields(line, False), None, None


def read_importers(table, classes, rows=None):
    """The importer's records in switch order: code -> dict, order. `rows`:
    the table already read, if it is."""
    rows = rows or read_table(table)
    model = Modelo(rows)
    records, order = {}, []
    for code, created, fields, shape in rows["importa"]:
        reg = model.recs.get(code)
        if reg is None:
            raise SystemExit(f"{code}: no record {code} in the table")
        cls = classes.get("Tspedf_reg" + code.lower(), {"columns": {}})
        rec = {"entity": "Tspedf_reg" + code.lower(), "parent": reg.parent or "root",
               "once": created == "once", "shape": None}
        if fields:
            rec["fields"] = parse_fields(fields)
        else:
            rec["fields"], cond, shape_fields = read_fields(model, rows, code, cls["columns"], shape)
            if cond:
                rec["shape"] = shape_condition(code, cond)
                rec["shape_fields"] = shape_fields
        records[code] = rec
        order.append(code)
    return records, order


def main(table, cat, mem, out):
    classes = load_catalogue(cat, mem)
    rows = read_table(table)
    records, order = read_importers(table, classes, rows)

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
    data_dir = os.path.dirname(os.path.abspath(table))
    conversoes = read_tsv(os.path.join(data_dir, "conversoes_texto.tsv"))
    checks = field_checks(rows, conversoes, data_dir)
    for code in CHECK_ONLY:
        if any(c == code for c, _ in checks):
            raise SystemExit(f"{code}: the check-only routine does not check codes")

    def member(name):
        return name + "_" if name in KEYWORDS else name

    def list_expr(code):
        """Expression of the list that receives a record, by the last-parent rule."""
        parent = records[code]["parent"]
        lst = f"spedf_reg{code.lower()}List"
        if parent == "root":
            return f"raiz.{lst}"
        return f"r.Ultimo({list_expr(parent)})->{lst}"

    def has_grandchildren(code):
        return any(records[c]["parent"] != "root" and records[records[c]["parent"]]["parent"] == code
                   for c in order)

    def emit_check(w, code, rec):
        """The straight-line check of a line of `code`: true when the readers
        surely accept every field (the cursor then stands past the last one)."""
        if rec["shape"]:
            raise SystemExit(f"{code}: a check-only routine for a record of two shapes")
        fields = rec["fields"]
        mandatory = sum(1 for f in fields if not (f.optional or f.gate))
        if any(f.optional or f.gate for f in fields[:mandatory]):
            raise SystemExit(f"{code}: an optional field before a mandatory one")
        w(f"// A check-only reading of {code} that surely succeeds, without the readers; false: they decide.")
        w(f"bool Conferido{code}(TTulvoSpedFiscalImportar_Base& r) {{")
        gate = max((f.gate for f in fields), default=0)
        if gate:
            w(f"  if (r.VersaoLeiaute() < {gate}) return false;")
        w("  const TDelimitador& d = *r.Delimitador;")
        w("  const int b = r.Indice;  // the code's item (1 or more)")
        w("  const int n = d.Count() - 1 - b;  // the fields present")
        if mandatory == len(fields):
            w(f"  if (n != {mandatory} || b < 1) return false;")
        else:
            w(f"  if (n < {mandatory} || n > {len(fields)} || b < 1) return false;")
        w("  const TulvoEFDConferir::TLinha l(d, r.SeparadorDecimal);")
        terms = []
        if any(f.reader == "T" for f in fields):
            terms.append("l.Textos()")
        for i, f in enumerate(fields, 1):
            if f.reader == "T":
                continue
            if f.reader not in CHECK_CALL:
                raise SystemExit(f"{code}: no check-only form for reader {f.reader}")
            # From the 7th field on (the 8th item or later) it ends 8 bytes or more into the line.
            call = CHECK_CALL[f.reader] + ("<true>" if f.reader in ("V", "F") and i >= 7 else "")
            term = f"l.{call}(d.ItemApos(b + {i}))"
            terms.append(term if i <= mandatory else f"(n < {i} || {term})")
        w("  // Every check runs: one branch for the line.")
        w("  const bool certo = " + " &\n                     ".join(terms) + ";")
        w("  if (!certo) return false;")
        w(f"  r.Indice = b + {len(fields)};")
        w("  return true;")
        w("}")
        w("")

    def quoted(t):
        return '"' + t.replace("\\", "\\\\").replace('"', '\\"') + '"'

    def reason(items):
        shown = [str(x) if x != "" else "vazio" for x in items]
        listed = shown[0] if len(shown) == 1 else ", ".join(shown[:-1]) + " ou " + shown[-1]
        return f"não é um dos códigos do campo ({listed})"

    # The code lists of the checked fields, one per list.
    code_lists = {}

    def code_list(kind, items):
        key = (kind, tuple(items))
        if key not in code_lists:
            code_lists[key] = f"kCodigos{len(code_lists)}"
        return code_lists[key]

    def emit_fields(w, fields, indent, code):
        for f in fields:
            call = f"r.{CALL[f.reader]}(e->{member(f.name)});"
            w(indent + call)
            check = checks.get((code, f.label))
            if not check:
                continue
            (kind, *items), guard = check
            if kind == "numero":
                if f.reader != "T":
                    raise SystemExit(f"{code}.{f.label}: a number checked is read as text")
                stmt = "r.ConferirNumero();"
            elif kind == "inteiros" or f.reader == "I":
                if f.reader != "I":
                    raise SystemExit(f"{code}.{f.label}: integer codes of a field read with {f.reader}")
                # An integer read is given to a text converter as its decimal text.
                values = items[0] if kind == "inteiros" else [
                    int(x) for x in items[0] if re.fullmatch(r"-?[1-9]\d*|0", x)]
                stmt = f"r.ConferirCodigo(e->{member(f.name)}, {code_list('int32_t', values)});"
            else:
                if f.reader != "T":
                    raise SystemExit(f"{code}.{f.label}: text codes of a field read with {f.reader}")
                stmt = f"r.ConferirCodigo({code_list('std::string_view', items[0])});"
            w(indent + (f"if ({guard}) {stmt}" if guard else stmt))

    lines = []
    w = lines.append
    w("// Generated by efd_writer/tools/gen_importadores.py from efd_writer/data/registros.tsv. Do not edit.")
    w('#include "efd_import/leitor/tulvo_efd_blocos.h"')
    w('#include "efd_import/leitor/tulvo_efd_conferir.h"')
    w('#include "helpers/date_time.h"')
    w('#include "sped_model/entidades/sped_entities.h"')
    w("")
    w("namespace {")
    w("")
    w("constexpr uint32_t Codigo(const char* c) {")
    w("  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |")
    w("         uint32_t(uint8_t(c[3])) << 24;")
    w("}")
    w("")
    lists_at = len(lines)
    for code in order:
        rec = records[code]
        ent = rec["entity"]
        if code in CHECK_ONLY:
            emit_check(w, code, rec)
        w(f"void Registro{code}(TTulvoSpedFiscalImportar_Base& r) {{")
        w("  Tsped_fiscal& raiz = r.Raiz();")
        w(f"  auto& lista = {list_expr(code)};")
        if code in CHECK_ONLY:
            w(f"  if (r.SoConferir && Conferido{code}(r)) {{")
            if rec["once"]:
                w("    r.Unico(lista);")
            else:
                children = [c for c in order if records[c]["parent"] == code]
                if has_grandchildren(code):
                    # The last one, emptied, stands for a new one: the records under it look for
                    # theirs in it, and nothing else reads it.
                    clear = children
                else:
                    w(f"    // Nothing kept: one entity stands for every {code} of its parent, for the records under it")
                    w("    // (those it holds once emptied for the next one).")
                    clear = [c for c in children if records[c]["once"]]
                if clear:
                    w(f"    {rec['entity']}* e = r.UnicoDaRaiz(lista);")
                    for c in clear:
                        w(f"    e->spedf_reg{c.lower()}List = {{}};")
                else:
                    w("    r.UnicoDaRaiz(lista);")
            w("    return;")
            w("  }")
        # (the tree's own records, once each, take a second line as the first's: a file of several parts)
        criar = "Novo" if not rec["once"] else "UnicoDaRaiz" if rec["parent"] == "root" else "Unico"
        w(f"  {ent}* e = r.{criar}(lista);")
        if code == "0001":
            w("  e->sped_fiscal_id.Set(&raiz);")
        if rec["shape"]:
            w(f"  if ({rec['shape']}) {{")
            emit_fields(w, rec["shape_fields"], "    ", code)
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
            emit_fields(w, [f], "  ", code)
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
        hot = [c for c in CHECK_ONLY if c in codes]
        if hot:
            # The codes of most lines before the search among the others.
            w("  const uint32_t codigo = Codigo(reg.data());")
            for code in hot:
                w(f'  if (codigo == Codigo("{code}")) {{')
                w(f"    Registro{code}(r);")
                w("    return true;")
                w("  }")
        w(f"  switch ({'codigo' if hot else 'Codigo(reg.data())'}) {{")
        for code in codes:
            if code not in hot:
                w(f'    case Codigo("{code}"): Registro{code}(r); return true;')
        w("    default: return false;")
        w("  }")
        w("}")
        w("")
    def names(fields):
        return "{" + ", ".join(f'{{"{f.label}"}}' for f in fields) + "}"

    w("namespace {")
    w("")
    w("template <size_t n>")
    w("const TCampoRegistro* Item(const TCampoRegistro (&campos)[n], int item) {")
    w("  return item >= 2 && static_cast<size_t>(item - 2) < n ? &campos[item - 2] : nullptr;")
    w("}")
    w("")
    w("}  // namespace")
    w("")
    w("const TCampoRegistro* TulvoEFDRegistros::Campo(const TTulvoSpedFiscalImportar_Base& r, std::string_view reg,")
    w("                                               int item) {")
    w("  if (reg.size() != 4) return nullptr;")
    w("  switch (Codigo(reg.data())) {")
    for code in order:
        rec = records[code]
        if not rec["fields"] and not rec.get("shape_fields"):
            continue
        w(f'    case Codigo("{code}"): {{')
        if rec["shape"]:
            w(f"      static const TCampoRegistro forma[] = {names(rec['shape_fields'])};")
            w(f"      if ({rec['shape']}) return Item(forma, item);")
        w(f"      static const TCampoRegistro campos[] = {names(rec['fields'])};")
        w("      return Item(campos, item);")
        w("    }")
    w("    default: return nullptr;")
    w("  }")
    w("}")
    w("")
    w("std::string_view TulvoEFDRegistros::Pai(std::string_view reg) {")
    w("  if (reg.size() != 4) return {};")
    w("  switch (Codigo(reg.data())) {")
    for code in order:
        if records[code]["parent"] != "root":
            w(f'    case Codigo("{code}"): return "{records[code]["parent"]}";')
    w("    default: return {};")
    w("  }")
    w("}")
    w("")
    w("void TulvoEFDRegistros::Falha(const TTulvoSpedFiscalImportar_Base& r, const std::exception& e) {")
    w("  const std::string_view reg = r.LerRegistro();")
    w("  r.FalhaRegistro(e, Campo(r, reg, r.Indice), Pai(reg));")
    w("}")
    w("")
    # The layouts the program reads: those the writer's version converter knows.
    versoes = next(r for r in conversoes if r[0] == "StrToVersaoLeiauteSPEDFiscal")
    codigos = [par.split("=")[0] for par in versoes[2].split(";")]
    mensagem = versoes[7]
    if "%s" not in mensagem or any(not re.fullmatch(r"\d{3}", c) for c in codigos):
        raise SystemExit("StrToVersaoLeiauteSPEDFiscal: a message with %s and codes of three digits expected")
    antes, _, depois = mensagem.partition("%s")
    w("bool TulvoEFDRegistros::LeiauteConhecido(std::string_view versao) {")
    w("  static constexpr std::string_view versoes[] = {" + ", ".join(f'"{c}"' for c in codigos) + "};")
    w("  for (std::string_view v : versoes)")
    w("    if (v == versao) return true;")
    w("  return false;")
    w("}")
    w("")
    w("std::string TulvoEFDRegistros::LeiauteDesconhecido(std::string_view versao) {")
    fim = f'{depois} O programa lê os leiautes de "{codigos[0]}" a "{codigos[-1]}".'
    w(f"  return {quoted(antes)} + std::string(versao) + {quoted(fim)};")
    w("}")
    w("")
    w("const std::vector<std::string_view>& TulvoEFDRegistros::Codigos() {")
    w("  static const std::vector<std::string_view> codigos{")
    for i in range(0, len(order), 10):
        w("      " + ", ".join(f'"{c}"' for c in order[i:i + 10]) + ",")
    w("  };")
    w("  return codigos;")
    w("}")
    defs = ["// The codes a converter of the loaders takes, for the fields it converts."]
    for (ctype, items), name in code_lists.items():
        values = ", ".join(quoted(x) if ctype == "std::string_view" else str(x) for x in items)
        defs.append(f"constexpr {ctype} {name}_v[] = {{{values}}};")
        defs.append(f"constexpr TCodigosCampo<{ctype}> {name}{{{name}_v, {quoted(reason(items))}}};")
    defs.append("")
    lines[lists_at:lists_at] = defs
    tabelas_tsv.escrever(out, "\n".join(lines) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:5])
