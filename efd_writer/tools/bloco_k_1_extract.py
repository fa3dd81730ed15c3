#!/usr/bin/env python3
"""Extracts the record tables of blocks K and 1 from the layout text into TSV
data files (run once; the output is committed under efd_writer/data/).

usage: bloco_k_1_extract.py <layout.md> <data dir>

Written files:
  bloco_k_records.tsv  bloco_k_fields.tsv  bloco_k_checks.tsv
  bloco_1_records.tsv  bloco_1_fields.tsv  bloco_1_parents.tsv  bloco_1_codes.tsv

records: code, class, parent code ("" for the block), properties
         ("NAME:type;..."), child codes ("c;c")
fields:  code, fields in file order ("NAME KEY [gate];...")
         gate is "ver>=vlVersaoNNN" or "dtini>=YYYY-MM-DD"
"""
import re
import sys

TYPE_MAP = {
    "TDateTime": "date", "Double": "double", "Extended": "double",
    "Currency": "currency", "Integer": "int", "string": "string",
}


def die(msg):
    sys.stderr.write("bloco_k_1_extract: " + msg + "\n")
    sys.exit(1)


TITLES = {
    "K": "Block K records and writer",
    "1": "Block 1 frame with records 1001, 1010 and 1990",
    "1100": "Block 1 exports, credits and ST refunds",
    "1300": "Block 1 fuels, plants, energy, payments, documents and air transport",
    "1900": "Block 1 sub-assessments and state funds",
    "B": "Block B records and writer",
}


def part_lines(lines, number):
    """The section whose heading has the title known under `number`."""
    start = None
    for i, ln in enumerate(lines):
        if ln.startswith("# ") and ln.endswith(": " + TITLES[number]):
            start = i
        elif start is not None and ln.startswith("# "):
            return lines[start:i]
    if start is None:
        die("part not found: " + number)
    return lines[start:]


def table_after(lines, header_prefix):
    """Rows (lists of cells) of the first table whose header starts so."""
    for i, ln in enumerate(lines):
        if ln.startswith(header_prefix):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                cells = [c.strip() for c in row.strip().strip("|").split("|")]
                rows.append(cells)
            return rows
    die("table not found: " + header_prefix)


def split_top(text):
    """Splits on commas outside parentheses and quotes."""
    out, depth, quote, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quote = not quote
        elif not quote and ch == "(":
            depth += 1
        elif not quote and ch == ")":
            depth -= 1
        if ch == "," and depth == 0 and not quote:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def names(text):
    return re.findall(r"`(\w+)`", text)


def expand_range(a, b):
    m1, m2 = re.match(r"(.*?)(\d+)$", a), re.match(r"(.*?)(\d+)$", b)
    width = len(m1.group(2))
    return ["%s%0*d" % (m1.group(1), width, n)
            for n in range(int(m1.group(2)), int(m2.group(2)) + 1)]


def parse_props(text):
    """'`A`, `B` (`TDateTime`), `C` to `E` in order (`Currency`)' -> [(name, type)]"""
    props, pending = [], []
    for item in split_top(text):
        m = re.match(r"^(.*?)\s*\(`?([\w]+)`?(?:;[^)]*)?\)$", item)
        body = m.group(1) if m else item
        rm = re.match(r"^`(\w+)` to `(\w+)`(?: in order)?$", body)
        pending += expand_range(rm.group(1), rm.group(2)) if rm else names(body)
        if m:
            t = m.group(2)
            t = TYPE_MAP.get(t, t)
            props += [(n, t) for n in pending]
            pending = []
    if pending:
        die("property without type: " + text)
    return props


def held_parent(held):
    m = re.search(r"of (\w+)", held)
    if not m or m.group(1) in ("the",):
        return ""
    return m.group(1)


def parse_fields(text, code, props):
    """Field list of a write table row -> [(name, key, gate)]"""
    out, pending = [], []
    for item in split_top(text):
        item = re.sub(r"^then ", "", item)
        m = re.match(r"^`(\w+)` (\S+?)(?: \((.*)\))?$", item)
        if m:
            gate = ""
            note = m.group(3) or ""
            dm = re.search(r"`DT_INI` is (\d\d)/(\d\d)/(\d{4}) or later", note)
            if dm:
                gate = "dtini>=%s-%s-%s" % (dm.group(3), dm.group(2), dm.group(1))
            out.append((m.group(1), m.group(2), gate))
            continue
        em = re.match(r"^each (\S+)$", item)
        if em:
            out += [(n, em.group(1), "") for n in pending]
            pending = []
            continue
        rm = re.match(r"^`(\w+)` to `(\w+)`$", item)
        if rm:
            pending += expand_range(rm.group(1), rm.group(2))
            continue
        if re.match(r"^`\w+`$", item):
            pending += names(item)
            continue
        qm = re.match(r"^the (\w+) quantities of (\w+) in the same order$", item)
        if qm:
            pending += [n for n, t in props[qm.group(2)] if t == "double"]
            continue
        if re.match(r"^the \w+ values in declaration order$", item):
            pending += [n for n, _ in props[code]]
            continue
        die("field item not understood (%s): %s" % (code, item))
    if pending:
        die("fields without key: " + code)
    return out


def fmt_fields(fields):
    return ";".join(" ".join(x for x in f if x) for f in fields)


def write_tsv(path, header, rows):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


def check(what, got, want):
    if got != want:
        die("%s: %d rows, expected %d" % (what, got, want))


def block_k(lines, out):
    part = part_lines(lines, "K")
    recs = table_after(part, "| Code | Class | Held in | Properties")
    check("K records", len(recs), 22)
    props, rows = {}, []
    for code, cls, held, prop, kids in recs:
        p = [] if prop == "none" else parse_props(prop)
        # K001's IND_MOV comes from the opening-record base.
        p = [x for x in p if x[0] != "IND_MOV"]
        props[code] = p
        child = [re.sub(r"^Registro", "", n) for n in names(kids)]
        parent = held_parent(held)
        rows.append([code, names(cls)[0], parent,
                     ";".join("%s:%s" % x for x in p), ";".join(child)])
    write_tsv(out + "/bloco_k_records.tsv",
              ["code", "class", "parent", "props", "children"], rows)

    flds = table_after(part, "| Code | Fields and keys |")
    check("K fields", len(flds), 22)
    write_tsv(out + "/bloco_k_fields.tsv", ["code", "fields"],
              [[c, fmt_fields(parse_fields(f, c, props))] for c, f in flds])

    chks = table_after(part, "| Code | Condition that fails | Message |")
    check("K checks", len(chks), 23)
    write_tsv(out + "/bloco_k_checks.tsv", ["code", "condition", "message"],
              [[c, cond, msg.strip('"')] for c, cond, msg in chks])


def block_1(lines, out):
    frame = part_lines(lines, "1")
    model = table_after(frame, "| Code | Class | Held in | Part |")
    check("1 model", len(model), 21)
    versions = table_after(frame, "| Layout version")
    check("1010 versions", len(versions), 3)

    props, rows, fields = {}, [], {}
    parents = {}
    for codes, _, held, _ in model:
        hl = [h.strip() for h in held.split(";")]
        cds = [c.strip() for c in codes.split(",")]
        for i, c in enumerate(cds):
            h = hl[min(i, len(hl) - 1)]
            # "`Registro1360` and `Registro1370` of 1350"
            parents[c] = held_parent(h)
            if c in ("1001", "1990"):
                parents[c] = ""
    # 1010: properties and gated fields from the version table.
    f1010, seen = [], set()
    gates = ["", "ver>=vlVersao112", "ver>=vlVersao113"]
    for (ver, flist), gate in zip(versions, gates):
        for n in names(flist):
            if n not in seen:
                seen.add(n)
                f1010.append((n, "T", gate))
    props["1010"] = [(n, "string") for n, _, _ in f1010]
    fields["1010"] = f1010
    rows.append(["1001", "TRegistro1001", "", "", ""])
    rows.append(["1010", "TRegistro1010", "1001",
                 ";".join("%s:string" % n for n, _, _ in f1010), ""])

    kids_of = {}
    counts = {"1100": (7, 7), "1300": (16, 16), "1900": (12, 12)}
    for number, (nrec, nfld) in counts.items():
        part = part_lines(lines, number)
        recs = table_after(part, "| Code | Class | Held in | Properties")
        check(number + " classes", len(recs), nrec)
        for code, cls, held, prop, kids in recs:
            props[code] = parse_props(prop)
            kids_of[code] = [re.sub(r"^Registro", "", n) for n in names(kids)]
            if held_parent(held) != parents.get(code):
                die("parent of %s differs from the block model" % code)
            rows.append([code, names(cls)[0], parents[code],
                         ";".join("%s:%s" % x for x in props[code]),
                         ";".join(kids_of[code])])
        flds = table_after(part, "| Code | Fields and keys |")
        check(number + " fields", len(flds), nfld)
        for c, f in flds:
            if f.startswith("see below"):
                continue
            fields[c] = parse_fields(f, c, props)
        if number == "1300":
            # 1391: the line of "014" and later; earlier versions stop at OBS.
            text = "\n".join(part)
            m = re.search(r'- "014" \(`vlVersao113`\) or later: (.*)\.\n', text)
            if not m:
                die("1391 version list not found")
            f = parse_fields(m.group(1), "1391", props)
            cut = [n for n, _, _ in f].index("OBS") + 1
            if "up to `OBS`" not in text:
                die("1391 earlier-version rule not found")
            fields["1391"] = f[:cut] + [(n, k, "ver>=vlVersao113")
                                         for n, k, _ in f[cut:]]
    rows.append(["1990", "TRegistro1990", "", "QTD_LIN_1:int", ""])
    # 1001's children, in the order of its list declaration.
    m = re.search(r"creates all of them with itself: (.*?) \(list classes", "\n".join(frame))
    rows[0][4] = ";".join(re.sub(r"^Registro", "", n) for n in names(m.group(1)))
    check("1001 lists", len(rows[0][4].split(";")), 17)
    write_tsv(out + "/bloco_1_records.tsv",
              ["code", "class", "parent", "props", "children"], rows)
    order = [r[0] for r in rows if r[0] in fields]
    check("1 field rows", len(order), 36)
    write_tsv(out + "/bloco_1_fields.tsv", ["code", "fields"],
              [[c, fmt_fields(fields[c])] for c in order])

    # Parent messages, where the text gives one.
    whole = "\n".join(lines[lines.index(part_lines(lines, "1")[0]):])
    whole = whole[:whole.index(part_lines(lines, "B")[0])]
    msgs = []
    for m in re.finditer(r'"(O registro (\d{4}) deve ser filho do registro (\d{4}), '
                         r'e não existe nenhum \d{4} pai!)"', whole):
        if m.group(2) not in [x[0] for x in msgs]:
            msgs.append((m.group(2), m.group(3), m.group(1)))
    check("1 parent messages", len(msgs), 13)
    write_tsv(out + "/bloco_1_parents.tsv", ["code", "parent", "message"],
              [list(x) for x in msgs])

    codes = []
    p162 = part_lines(lines, "1100")
    for row in table_after(p162, "| Value | Code | Value | Code |"):
        for v, c in ((row[0], row[1]), (row[2], row[3])):
            if v:
                codes.append(("1100", "TP_CHC", names(v)[0], c.strip('"')))
    check("TP_CHC codes", len(codes), 22)
    p163 = part_lines(lines, "1300")
    tabs = table_after(p163, "| Field | Value, code |")
    check("1500/1700 code tables", len(tabs), 5)
    n0 = len(codes)
    for field, pairs in tabs:
        rec, fname = field.split(" ")[0], names(field)[0]
        for item in split_top(pairs):
            om = re.match(r"^every other value \((.*)\) (\S+)$", item)
            if om:
                codes += [(rec, fname, n, om.group(2)) for n in names(om.group(1))]
                continue
            vm = re.match(r'^`(\w+)` (?:"(\d*)"|(\d+)|(empty field))$', item)
            if not vm:
                die("code item not understood: " + item)
            code = vm.group(2) if vm.group(2) is not None else (vm.group(3) or "")
            codes.append((rec, fname, vm.group(1), code))
    # 9 + 8 + 4 (the "every other" pair gives two) + 15 + 6
    check("1500/1700 code pairs", len(codes) - n0, 42)
    write_tsv(out + "/bloco_1_codes.tsv", ["code", "field", "value", "text"],
              [list(x) for x in codes])


def main():
    if len(sys.argv) != 3:
        die("usage: bloco_k_1_extract.py <layout.md> <data dir>")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    block_k(lines, sys.argv[2])
    block_1(lines, sys.argv[2])


if __name__ == "__main__":
    main()
