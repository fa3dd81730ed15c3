#!/usr/bin/env python3
"""Extracts the record tables of blocks D and E from the layout text.

Run once by hand; the output is committed:
    extract_bloco_d_bloco_e.py <layout.md> <out_dir>
writes <out_dir>/bloco_d_records.tsv and <out_dir>/bloco_e_records.tsv.

Row kinds (tab separated, first column):
  rec   code  class  held_in  children(comma list)
  prop  code  pos  name  type
  line  code  shape  pos  name  key  detail  gate
  new   method  parent  when_missing
  frt   enum  code_from_2012_07_01  code_before  (D100 IND_FRT by period)
  enum  name  values in order (comma list), for the enumerations used here
Mapped enumerations are normalised to "map:value=code;...;*=code" (code may
be empty; "*" is the code of any other value, absent where none is given).
D600, D610 and D690 have no fields in the record model of the layout text;
they get the fields that the block D importer reads for them, with the keys
of the same fields in D500, D510 and D590 (so their data survive a rewrite).
"""
import re
import sys

SECOES = {
    "d": ["3.140", "3.141", "3.142", "3.143"],
    "e": ["3.144", "3.145", "3.146", "3.147"],
}
# Expected counts: records per block (class rows), record-creating methods.
EXPECTED_RECS = {"d": 40, "e": 26}

KEY_RE = re.compile(r"^(T\(\d+\)|T|N\(\d+\)\??|N\??|DF\(\d+\)\??|D\(\d+(?:,\d+)?\)\??|DT\??)(?=\s|$)\s*(.*)$")


def secoes(lines):
    """Maps a numbered section of the text to its lines."""
    out, cur = {}, None
    for ln in lines:
        m = re.match(r"^# \w+ (\d+\.\d+):", ln)
        if m:
            cur = m.group(1)
            out[cur] = []
        elif cur:
            out[cur].append(ln)
    return out


def tables(linhas):
    """Yields (header cells, rows of cells) for every pipe table."""
    linhas = [ln.strip() for ln in linhas]
    i = 0
    while i < len(linhas):
        ln = linhas[i]
        if ln.startswith("|") and i + 1 < len(linhas) and linhas[i + 1].startswith("|---"):
            head = cells(ln)
            rows = []
            i += 2
            while i < len(linhas) and linhas[i].startswith("|"):
                rows.append(cells(linhas[i]))
                i += 1
            yield head, rows
        else:
            i += 1


def cells(ln):
    return [c.strip() for c in ln.strip().strip("|").split(" | ")]


def split_top(text, sep):
    """Splits at sep outside parentheses and quotes."""
    out, depth, cur, quote, i = [], 0, "", False, 0
    while i < len(text):
        ch = text[i]
        if ch == '"':
            quote = not quote
        elif not quote and ch == "(":
            depth += 1
        elif not quote and ch == ")":
            depth -= 1
        if depth == 0 and not quote and text.startswith(sep, i):
            out.append(cur)
            cur = ""
            i += len(sep)
            continue
        cur += ch
        i += 1
    out.append(cur)
    return [s.strip() for s in out if s.strip()]


def parse_props(code, text):
    if text == "none":
        return []
    props = []
    for group in split_top(text, "; "):
        m = re.match(r"^(.*?)\s*\((.*)\)$", group)
        names, typ = m.group(1), m.group(2)
        typ = split_top(typ, ";")[0].strip("`")
        for n in re.findall(r"`(\w+)`", names):
            props.append((n, typ))
    return props


def parse_children(text):
    if text == "none":
        return ""
    return ",".join(re.findall(r"`(Registro\w+)`", text))


def parse_fields(text, previous):
    """Returns [(name, key, detail, gate)] of one line shape."""
    fields, pending, gate = [], [], ""
    items = split_top(text, ", ")
    for item in items:
        m = re.match(r'^as (?:for "\d+"|above)$', item)
        if m:
            fields.extend(previous)
            continue
        m = re.match(r'^(?:as (?:for "\d+"|above), )?then (.*)$', item)
        if m:
            if item.startswith("as "):
                fields.extend(previous)
            item = m.group(1)
        m = re.match(r"^from (\d\d/\d\d/\d{4}) (.*)$", item)
        if m:
            gate = "from " + m.group(1)
            item = m.group(2)
        m = re.match(r"^each (?:amount )?(\S+)(?: \(.*\))?$", item)
        if m:
            for n in pending:
                fields.append((n, m.group(1), "", gate))
            pending = []
            continue
        m = re.match(r"^`(\w+)`\s*(.*)$", item)
        if not m:
            raise SystemExit("cannot read field item: " + item)
        name, rest = m.group(1), m.group(2)
        if not rest:
            pending.append(name)
            continue
        k = KEY_RE.match(rest)
        if not k:
            raise SystemExit("cannot read key: " + item)
        key, detail = k.group(1), k.group(2)
        g = gate
        m2 = re.match(r"^only when (.*)$", detail)
        if m2:
            g, detail = "when " + m2.group(1), ""
        # a closing note about the whole line is not part of the field
        if detail.startswith("(the `?`"):
            detail = ""
        fields.append((name, key, detail.replace("\t", " "), g.replace("`", "")))
    return fields


def unquote(code):
    return "" if code == "empty" else code.strip('"')


def read_enums(linhas):
    enums = {}
    for head, body in tables(linhas):
        if head[0] == "Enumeration" or (body and body[0][0].startswith("`TZAVa")):
            for c in body:
                enums[c[0].strip("`")] = [v.strip() for v in c[1].split(",")]
    return enums


def normalise_map(text, enums):
    """Turns the mapping text of a field into value=code pairs."""
    inner = re.match(r"^mapped \((.*)\)$", text).group(1)
    pairs, pending, other = [], [], None
    m = re.match(r'^((?:"\d+", )*"\d+") for `(\w+)` to `(\w+)`, empty for `(\w+)`$', inner)
    if m:
        codes = re.findall(r'"(\d+)"', m.group(1))
        values = next(v for v in enums.values() if m.group(2) in v)
        first = values.index(m.group(2))
        if values[first + len(codes) - 1] != m.group(3):
            raise SystemExit("mapping range does not fit: " + text)
        pairs = list(zip(values[first:first + len(codes)], codes)) + [(m.group(4), "")]
        return "map:" + ";".join("%s=%s" % p for p in pairs)
    for item in split_top(inner, ", "):
        m = re.match(r'^(?:`(\w+)` and )?any other value "?(\d*)"?$', item)
        if m:
            if m.group(1):
                pending.append(m.group(1))
            other = m.group(2)
            pairs += [(v, other) for v in pending]
            pending = []
            continue
        m = re.match(r'^`(\w+)`(?: "?(\d+|empty)"?)?$', item)
        if not m:
            raise SystemExit("cannot read mapping item: " + item)
        if m.group(2) is None:
            pending.append(m.group(1))
            continue
        code = "" if m.group(2) == "empty" else m.group(2)
        pairs += [(v, code) for v in pending + [m.group(1)]]
        pending = []
    if pending:
        raise SystemExit("mapping without code: " + text)
    out = ["%s=%s" % p for p in pairs]
    if other is not None:
        out.append("*=" + other)
    return "map:" + ";".join(out)


def main():
    src, out_dir = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8") as f:
        sec = secoes(f.read().split("\n"))
    enums = read_enums(sec["3.104"])
    for blk, nums in SECOES.items():
        rows, recs, props, lines = [], 0, {}, {}
        for num in nums:
            for head, body in tables(sec[num]):
                if head[:3] == ["Code", "Class", "Held in"]:
                    for c in body:
                        code = c[0]
                        rows.append(["rec", code, c[1].strip("`"), c[2], parse_children(c[4])])
                        recs += 1
                        props[code] = parse_props(code, c[3])
                elif head[:2] == ["Code", "Fields and keys"]:
                    for c in body:
                        m = re.match(r"^(\w\d{3})(?:, (.*))?$", c[0])
                        code, shape = m.group(1), m.group(2) or ""
                        prev = lines.get(code, [("", [])])[-1][1]
                        if c[1].startswith("none"):
                            flds = []
                        else:
                            flds = parse_fields(c[1], prev)
                        lines.setdefault(code, []).append((shape, flds))
                elif head[0] == "`IND_FRT`":
                    for c in body:
                        rows.append(["frt", c[0].strip("`")] + [unquote(x) for x in c[1:3]])
                elif head[0] == "Method":
                    for c in body:
                        for meth in re.findall(r"`(\w+)`", c[0]):
                            rows.append(["new", meth, c[1], c[2] if len(c) > 2 else ""])
        if recs != EXPECTED_RECS[blk]:
            raise SystemExit("block %s: %d records, expected %d" % (blk, recs, EXPECTED_RECS[blk]))
        if blk == "d":
            add_importer_fields(sec["5.104"], props, lines)
        used = sorted({t for plist in props.values() for _, t in plist if t in enums})
        for t in used:
            rows.append(["enum", t, ",".join(enums[t])])
        for code, plist in props.items():
            for i, (n, t) in enumerate(plist):
                rows.append(["prop", code, str(i + 1), n, t])
        for code, shapes in lines.items():
            for shape, flds in shapes:
                for i, (n, k, d, g) in enumerate(flds):
                    if d.startswith("mapped ("):
                        d = normalise_map(d, enums)
                    rows.append(["line", code, shape, str(i + 1), n, k, d, g])
        with open("%s/bloco_%s_records.tsv" % (out_dir, blk), "w", encoding="utf-8") as f:
            for r in rows:
                f.write("\t".join(r) + "\n")
        print("block %s: %d records, %d props, %d line shapes" % (
            blk.upper(), recs, sum(len(p) for p in props.values()),
            sum(len(s) for s in lines.values())))


# The eight D500 amounts whose empty-when-zero rule follows the document
# situation; D600 has no situation, so they are written as plain amounts.
D500_SITUATION_AMOUNTS = {"VL_DOC", "VL_DESC", "VL_SERV", "VL_SERV_NT", "VL_TERC", "VL_DA",
                          "VL_BC_ICMS", "VL_ICMS"}
SIBLING = {"D600": "D500", "D610": "D510", "D690": "D590"}
READER_TYPE = {"V": "Currency", "D": "TDateTime", "I": "text", "": "text"}
KEY_OF_TYPE = {"Currency": "D(2)", "TDateTime": "DT?", "text": "T", "Integer": "N"}


def add_importer_fields(linhas, props, lines):
    found = 0
    for head, body in tables(linhas):
        if head[:2] != ["Code", "Entity"]:
            continue
        for c in body:
            code = c[0]
            if code not in SIBLING:
                continue
            found += 1
            sib = SIBLING[code]
            sib_types = dict(props[sib])
            sib_keys = {n: k for n, k, _, _ in lines[sib][0][1]}
            plist, flds = [], []
            for item in split_top(c[4], ", "):
                m = re.match(r"^`(\w+)`\s*([VDI]?)$", item)
                name, reader = m.group(1).upper(), m.group(2)
                typ = sib_types.get(name, READER_TYPE[reader])
                if name.startswith("QTD_") and reader == "I":
                    typ = "Integer"
                key = sib_keys.get(name, KEY_OF_TYPE[typ])
                if code == "D600" and name in D500_SITUATION_AMOUNTS:
                    key = key.rstrip("?")
                plist.append((name, typ))
                flds.append((name, key, "", ""))
            props[code] = plist
            lines[code] = [("", flds)]
    if found != 3:
        raise SystemExit("importer rows of D600, D610, D690 not found")


if __name__ == "__main__":
    main()
