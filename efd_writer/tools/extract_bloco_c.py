#!/usr/bin/env python3
"""Extracts the block C record model and write tables from the design text.

Run once by hand:  python3 extract_bloco_c.py <design.md> <out-dir>
It writes bloco_c_records.tsv (one row per record: class, list, parent,
creator, children, fields with types) and bloco_c_fields.tsv (one row per
written field: record, position, field, key, nulo rule, gate, note), and
checks the counts the text gives. Standard library only.
"""
import re
import sys

TYPES = {"string", "Currency", "TDateTime", "Double", "Integer", "Variant", "Extended"}
GROUP_TYPES = {"strings": "string", "Currency": "Currency", "TDateTime": "TDateTime",
               "Double": "Double", "Integer": "Integer", "Variant": "Variant",
               "Extended": "Extended", "all Currency": "Currency"}


def split_top(text, sep=","):
    parts, depth, cur = [], 0, []
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur).strip())
            cur = []
        else:
            cur.append(ch)
    if "".join(cur).strip():
        parts.append("".join(cur).strip())
    return parts


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def parse_model_fields(text, known):
    text = text.split("; its constructor")[0]
    m = re.match(r"the fields of (C\d{3}) in the same order, then (.*)", text)
    if m:
        return list(known[m.group(1)]) + parse_model_fields(m.group(2), known)
    m = re.match(r"as (C\d{3})", text)
    if m:
        return list(known[m.group(1)])
    m = re.match(r"the fields of (C\d{3}), same types and order", text)
    if m:
        return list(known[m.group(1)])
    out, pending = [], []
    for item in split_top(text):
        m = re.match(r"`(\w+)`\s*(.*)$", item)
        if not m:
            raise SystemExit("cannot read field item: %r" % item)
        name, rest = m.group(1), m.group(2).strip()
        rest = re.sub(r" \(two underscores\)$", "", rest)
        if rest == "":
            pending.append(name)
            continue
        g = re.match(r"\(([^)]*)\)$", rest)
        if g and g.group(1) in GROUP_TYPES:
            for p in pending + [name]:
                out.append((p, GROUP_TYPES[g.group(1)]))
            pending = []
            continue
        if rest.startswith("(the reimbursement-reason code"):
            out.append((name, "TZAVaMotivoRessarcimento"))
            continue
        t = re.match(r"`?(TZAVa\w+)`?$", rest)
        if t:
            out.append((name, t.group(1)))
        elif rest in TYPES:
            out.append((name, rest))
        else:
            raise SystemExit("unknown type %r for %s" % (rest, name))
        if pending:
            raise SystemExit("untyped fields before %s: %r" % (name, pending))
    if pending:
        raise SystemExit("untyped fields at end: %r" % pending)
    return out


def parse_children(text):
    if text == "none":
        return []
    m = re.search(r"\(((?:C\d{3}, )+C\d{3}) in this order\)", text)
    if m:
        return [c.strip() for c in m.group(1).split(",")]
    m = re.match(r"one `Registro(C\d{3})` object", text)
    if m:
        return ["1:" + m.group(1)]
    return re.findall(r"`Registro(C\d{3})`", text)


KEY_RE = re.compile(r'(DF\(\d+\)\??|D\(\d+,"[#0.]+"\)\??|D\(\d+(?:,\d+)?\)\??|DT\??|VL\(\d+,\d+\)|'
                    r'T\(\d+\)\??|T\??|N\(\d+\)\??|N\??)')


def expand_for_each(text):
    def rep(m):
        key = m.group(1)
        names = re.findall(r"`(\w+)`", m.group(2))
        return ", ".join("`%s` %s" % (n, key) for n in names)
    return re.sub(r'(?:then )?(DF\(\d+\)\??|D\(\d+\)\??|VL\(\d+,\d+\)) for each of ((?:`\w+`(?:, | and )?)+)',
                  rep, text)


def parse_line_fields(text, written):
    """-> list of (field, key, note)."""
    m = re.match(r"the (C\d{3}) fields with their keys, then (.*)", text)
    if m:
        return list(written[m.group(1)]) + parse_line_fields(m.group(2), written)
    m = re.match(r"as (C\d{3})$", text)
    if m:
        return list(written[m.group(1)])
    text = expand_for_each(text)
    out = []
    for item in split_top(text):
        m = re.match(r"`(\w+)` (.*)$", item)
        if not m and out and KEY_RE.match(item):
            # an alternative key of the previous field ("N(9) from 2013-10-01")
            f, k, n = out[-1]
            out[-1] = (f, k, (n + "; " + item).strip("; "))
            continue
        if not m:
            raise SystemExit("cannot read line item: %r" % item)
        name, rest = m.group(1), m.group(2)
        k = KEY_RE.match(rest)
        if not k:
            raise SystemExit("no key in %r" % item)
        note = rest[k.end():].strip()
        out.append((name, k.group(1), note))
    return out


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    lines = open(src, encoding="utf-8").read().split("\n")
    start = next(i for i, l in enumerate(lines)
                 if l.startswith("# ") and l.endswith("Block C frame and record-creation rules"))
    end = next(i for i, l in enumerate(lines) if i > start and l.startswith("# ") and l.endswith("Block D frame"))
    part = lines[start:end]

    # Record model rows: | Cxxx | `TRegistroCxxx` (...) | parent | fields | children |
    records, known = [], {}
    for l in part:
        c = cells(l) if l.startswith("| C") else None
        if c and len(c) == 5 and c[1].startswith("`TRegistro"):
            code = c[0]
            cls = re.match(r"`(\w+)`", c[1]).group(1)
            lst = re.search(r"\(`(\w+List)`", c[1])
            creator = re.search(r"`(\w+New)`", c[2])
            parent = re.match(r"(?:last |its )?(C\d{3})", c[2]).group(1)
            flds = parse_model_fields(c[3], known)
            known[code] = flds
            records.append((code, cls, lst.group(1) if lst else "", parent,
                            creator.group(1) if creator else "", parse_children(c[4]), flds))
    if len(records) != 76:
        raise SystemExit("expected 76 record rows, got %d" % len(records))

    # Write tables: two-/three-column rows "| Cxxx | fields | rule |" and "| Cxxx | fields |".
    written, rules = {}, {}
    for l in part:
        if not l.startswith("| C"):
            continue
        c = cells(l)
        if c[1].startswith("`TRegistro") or c[0] in ("C176", "C177"):
            continue
        if re.fullmatch(r"C\d{3}", c[0]) and len(c) in (2, 3):
            written[c[0]] = [(f, k, n) for f, k, n in parse_line_fields(c[1], written)]
            rules[c[0]] = c[2] if len(c) == 3 else ""
    gates = {}
    # C176: groups joined by prose gates.
    c176 = next(cells(l) for l in part if l.startswith("| C176 | always"))
    txt = c176[1]
    m = re.match(r"always: (.*); then, only when the block's `DT_INI` is 2017-01-01 or later: (.*), and, when "
                 r"moreover the 0000 `COD_VER` is `vlVersao112` or later, (.*)$", txt)
    g1, g2, g3 = (parse_line_fields(m.group(i), written) for i in (1, 2, 3))
    written["C176"] = g1 + g2 + g3
    gates["C176"] = [""] * len(g1) + ["dtini>=2017-01-01"] * len(g2) + ["dtini>=2017-01-01,ver>=013"] * len(g3)
    rules["C176"] = c176[2]
    c177 = next(cells(l) for l in part if l.startswith("| C177 | with"))
    m = re.match(r"with the 0000 `COD_VER` `vlVersao112` or later: (.*); before: (.*)$", c177[1])
    a, b = parse_line_fields(m.group(1), written), parse_line_fields(m.group(2), written)
    written["C177"] = a + b
    gates["C177"] = ["ver>=013"] * len(a) + ["ver<013"] * len(b)
    rules["C177"] = c177[2]

    # Numbered tables of C100 (with Nulo), C170 and C500 (with Written).
    idx = [j for j, l in enumerate(part) if l.strip().startswith("| # | Field |")]
    tabs = []
    for j in idx:
        rows, k = [], j + 2
        while part[k].strip().startswith("|"):
            rows.append(cells(part[k]))
            k += 1
        tabs.append((cells(part[j]), rows))
    nulo = {}
    for head, rows in tabs:
        if head == ["#", "Field", "Key", "Nulo"]:
            rec = "C100"
        elif head == ["#", "Field", "Key"]:
            rec = "C170"
        elif head == ["#", "Field", "Key", "Written"]:
            rec = "C500"
        else:
            raise SystemExit("unknown numbered table %r" % head)
        flist, glist, nlist = [], [], []
        for r in rows:
            names = re.findall(r"`(\w+)`", r[1])
            key = KEY_RE.match(r[2]).group(1) if KEY_RE.match(r[2]) else r[2]
            note = r[2][len(key):].strip() if KEY_RE.match(r[2]) else ""
            if r[2].startswith("mask and decimals of step 2") or r[2].startswith("as field 26"):
                key, note = "D(4,\"#0.0000\")?", "D(2,\"#0.00\")? before 2012-01-01"
            for n in names:
                flist.append((n, key, note))
                g = ""
                if rec == "C500":
                    g = {"always": "", "from `vlVersao113` (code \"014\")": "ver>=014",
                         "from `vlVersao113`": "ver>=014", "from `vlVersao115` (code \"016\")": "ver>=016",
                         "from `vlVersao115`": "ver>=016"}[r[3]]
                if rec == "C170" and "vlVersao112" in r[2]:
                    g = "ver>=013"
                glist.append(g)
                if rec == "C100":
                    nlist.append({"off": "off", "on": "on", "step 4": "sit",
                                  "on for `COD_MOD` \"65\", else step 4": "sit65"}[r[3]])
                else:
                    nlist.append("")
        written[rec], gates[rec] = flist, glist
        if rec == "C100":
            nulo[rec] = nlist
    # C800 from its step 3 prose.
    s3 = next(l for l in part if l.startswith("3. Fields after the code \"C800\""))
    body = s3.split(": ", 1)[1].rstrip(".")
    c800 = []
    for item in split_top(body):
        m = re.match(r"`(\w+)` (.*)$", item)
        k = KEY_RE.match(m.group(2))
        c800.append((m.group(1), k.group(1), m.group(2)[k.end():].strip()))
    written["C800"] = c800
    nulo["C800"] = ["sit" if "step 2" in n else "" for _, _, n in c800]
    if c800[3][0] == "DT_DOC":
        nulo["C800"][3] = "sit"

    # C113 and C170 gates from their rules.
    if "C113" in written:
        gates["C113"] = ["ver>=011" if f == "CHV_DOCe" else "" for f, _, _ in written["C113"]]

    counts = {"C100": 28, "C170": 37, "C500": 39, "C800": 16, "C176": 26, "C181": 20, "C690": 10}
    for rec, n in counts.items():
        if len(written[rec]) != n:
            raise SystemExit("%s: expected %d written fields, got %d" % (rec, n, len(written[rec])))
    model = {r[0]: r for r in records}
    for rec, flds in written.items():
        names = {f for f, _ in model[rec][6]}
        for f, _, _ in flds:
            if f not in names:
                raise SystemExit("%s writes unknown field %s" % (rec, f))
    if len(written) != 76:
        raise SystemExit("expected 76 written records, got %d: %s" % (len(written), sorted(set(model) - set(written))))

    with open(outdir + "/bloco_c_records.tsv", "w", encoding="utf-8") as f:
        f.write("# record\tclass\tlist\tparent\tcreator\tchildren\tfields (name:type, declaration order)\n")
        for code, cls, lst, parent, creator, children, flds in records:
            f.write("\t".join([code, cls, lst or "-", parent, creator or "-", ",".join(children) or "-",
                               ",".join("%s:%s" % x for x in flds)]) + "\n")
    def limpa(nota):
        # cross-references of the source text are not data
        return re.sub(r",? \(?P" + r"art \d+\.\d+\)?", "", nota)

    with open(outdir + "/bloco_c_fields.tsv", "w", encoding="utf-8") as f:
        f.write("# record\tpos\tfield\tkey\tnulo\tgate\tnote\n")
        for code, *_ in records:
            rows = written[code]
            for i, (fld, key, note) in enumerate(rows):
                g = gates.get(code, [""] * len(rows))[i]
                n = nulo.get(code, [""] * len(rows))[i]
                f.write("\t".join([code, str(i + 1), fld, key, n or "-", g or "-", limpa(note) or "-"]) + "\n")
    with open(outdir + "/bloco_c_rules.tsv", "w", encoding="utf-8") as f:
        f.write("# record\trule text of the write table\n")
        for code, *_ in records:
            if rules.get(code):
                f.write("%s\t%s\n" % (code, limpa(rules[code])))
    # Parent messages of the creation methods.
    msgs = []
    for l in part:
        c = cells(l) if l.startswith("| `Registro") else None
        if c and len(c) == 4 and c[3].startswith('"'):
            method = c[0].strip("`")
            exc = "EZAVaSPEDFiscalException" if "EZAVaSPEDFiscalException" in c[1] else "Exception"
            level = re.match(r"(C\d{3})", c[2]).group(1)
            msgs.append((method, exc, level, c[3][1:-1]))
    if len(msgs) != 9:
        raise SystemExit("expected 9 parent messages, got %d" % len(msgs))
    with open(outdir + "/bloco_c_messages.tsv", "w", encoding="utf-8") as f:
        f.write("# method\texception\tmissing level\tmessage\n")
        for m in msgs:
            f.write("\t".join(m) + "\n")
    # Counter order of the block.
    cl = next(l for l in part if "74 record counters" in l)
    order = re.findall(r"C\d{3}", cl.split(": ", 1)[1].split(" (in this order)")[0])
    if len(order) != 74:
        raise SystemExit("expected 74 counters, got %d" % len(order))
    with open(outdir + "/bloco_c_counters.tsv", "w", encoding="utf-8") as f:
        f.write("# counters of block C in declaration order\n")
        f.write("\n".join(order) + "\n")
    print("records %d, written records %d, fields %d" % (len(records), len(written),
                                                        sum(len(v) for v in written.values())))


if __name__ == "__main__":
    main()
