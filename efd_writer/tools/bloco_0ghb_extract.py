#!/usr/bin/env python3
"""Extracts the record tables of blocks 0, G, H and B from the design text into
TSV files under efd_writer/data/ (run once; the output is committed).

usage: bloco_0ghb_extract.py <design text .md> <output data folder>

Per block it writes:
  bloco_<x>_records.tsv   code, class, held_by, fields (NAME:TYPE;...), children (NAME:list|one;...)
  bloco_<x>_lines.tsv     code, pos, field, key, gate   (field order of the written line)
  bloco_<x>_gates.tsv     code, gate, note              (gate of the whole line and the raw note)
  bloco_<x>_messages.tsv  code, kind, text              (creation and check messages)
Gates are small expressions: ver>=N / ver==N (ordinal of COD_VER), dtini>=YYYY-MM-DD,
dtfin>=YYYY-MM-DD, ativ==industrial, joined by '&'; 'hand' marks a rule written by hand.
"""
import re
import sys
from pathlib import Path

MONTHS = {m: i + 1 for i, m in enumerate(
    "January February March April May June July August September October November December".split())}

BLOCKS = {
    "0": {"part": "Block 0 records and writer", "expect": 22},
    "g": {"part": "Block G records and writer", "expect": 7},
    "h": {"part": "Block H records and writer", "expect": 7},
    "b": {"part": "Block B records and writer", "expect": 13},
}


def part_lines(text, heading):
    lines = text.split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("# ") and l.endswith(": " + heading))
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def tables(lines):
    """Yields (header cells, rows of cells) for every markdown table."""
    i = 0
    while i < len(lines):
        if lines[i].startswith("|") and i + 1 < len(lines) and lines[i + 1].startswith("|---"):
            head = split_row(lines[i])
            rows = []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(split_row(lines[i]))
                i += 1
            yield head, rows
        else:
            i += 1


def split_row(line):
    cells, cur, tick, quote = [], "", False, False
    body = line.strip()[1:-1]
    k = 0
    while k < len(body):
        c = body[k]
        if c == "\\" and k + 1 < len(body):
            cur += body[k:k + 2]
            k += 2
            continue
        if c == "`":
            tick = not tick
        if c == '"' and not tick:
            quote = not quote
        if c == "|" and not tick and not quote:
            cells.append(cur.strip())
            cur = ""
        else:
            cur += c
        k += 1
    cells.append(cur.strip())
    return cells


def date_of(s):
    m = re.search(r"(\d{1,2}) (%s) (\d{4})" % "|".join(MONTHS), s)
    return "%s-%02d-%02d" % (m.group(3), MONTHS[m.group(2)], int(m.group(1)))


def gate_of(note):
    """Turns a gate phrase into a gate expression (empty when none is found)."""
    parts = []
    for m in re.finditer(r"(`DT_INI`|`DT_FIN`)[^.;,]*?on or after (\d{1,2} \w+ \d{4})", note):
        parts.append(("dtini" if "INI" in m.group(1) else "dtfin") + ">=" + date_of(m.group(2)))
    m = re.search(r"version (?:is )?(\d+) or above|from version (\d+)", note)
    if m:
        parts.append("ver>=" + (m.group(1) or m.group(2)))
    m = re.search(r"vlVersao1(\d\d)", note)
    if m:
        parts.append("ver==" + str(int(m.group(1))))
    if "atIndustrial" in note:
        parts.append("ativ==industrial")
    if "versions above 2" in note:
        parts.append("ver>2")
    return "&".join(parts)


TYPE_WORDS = {"string": "string", "strings": "string", "Integer": "Integer", "TDateTime": "TDateTime",
              "Double": "Double", "Variant": "Variant", "Currency": "Currency", "Extended": "Extended"}


def parse_fields(cell):
    """Parses a declaration list: names share the type written after the last of them."""
    fields, children, pending = [], [], []
    cell = re.sub(r"\(one, created with[^)]*\)", "", cell)
    cell = re.sub(r";[^()]*\)", ")", cell)
    for seg in re.split(r";\s*", cell):
        seg = seg.strip()
        if not seg:
            continue
        if seg.startswith("child") or seg.startswith("children"):
            body = re.sub(r"^child(ren)?( lists?)?:?\s*", "", seg)
            for item in re.split(r",\s*", body):
                names = re.findall(r"`(\w+)`", item)
                if not names:
                    continue
                kind = "one" if "(one" in item or seg.startswith("child `") else "list"
                if "list" in item:
                    kind = "list"
                children.append((names[0], kind))
            continue
        if seg.startswith("created with"):
            continue
        for item in split_top(seg):
            item = item.strip()
            m = re.match(r"`(\w+)`\s*(.*)$", item)
            if not m:
                continue
            name, rest = m.group(1), m.group(2).strip()
            rest = rest.strip("()` ")
            rest = re.sub(r";.*", "", rest)
            typ = ""
            if rest:
                first = rest.split()[0].strip("`(),;")
                typ = TYPE_WORDS.get(first, first if first.startswith("TZAVa") else "")
            pending.append(name)
            if typ:
                for n in pending:
                    fields.append((n, typ))
                pending = []
    if pending:
        raise SystemExit("names without type: %s in %r" % (pending, cell))
    return fields, children


def split_top(seg):
    out, cur, depth = [], "", 0
    for c in seg:
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if c == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += c
    out.append(cur)
    return out


def parse_line_fields(code, cell, gate_note, records):
    """Field order and keys of one written line, with per-field gates."""
    m = re.match(r"the same fields and keys as (\w+)", cell)
    if m:
        return None, m.group(1)
    if cell.startswith("the fourteen values in declaration order, each"):
        key = re.search(r"each (\S+)$", cell).group(1)
        return [(n, key, "") for n, _ in records[code]["fields"]], None
    out = []
    if cell.startswith("version 2:"):
        full, later = cell.split("; versions above 2:")
        dropped = re.findall(r"`(\w+)`", later.split("(")[0].split("without", 1)[1])
        for name, key in pairs(full[len("version 2:"):]):
            out.append((name, key, "ver==2" if name in dropped else ""))
        return out, None
    gate = ""
    for chunk in re.split(r"(,\s*then\s+(?:from version \d+ on:)?)", cell):
        if re.match(r",\s*then", chunk):
            m = re.search(r"from version (\d+)", chunk)
            gate = "ver>=" + m.group(1) if m else tail_gate(code, gate_note)
            continue
        for name, key in pairs(chunk):
            out.append((name, key, gate))
    return out, None


def tail_gate(code, note):
    g = gate_of(note)
    if not g:
        raise SystemExit("no gate for the tail of %s: %r" % (code, note))
    return g


def pairs(chunk):
    res = []
    for item in split_top(chunk):
        item = item.strip()
        m = re.match(r"`(\w+)`\s*(?:`([^`]+)`|([A-Z][A-Za-z]*(?:\(\d+(?:,\d+)?\))?\??(?::\w+)?))?", item)
        if not m:
            continue
        key = m.group(2) or m.group(3) or ""
        res.append((m.group(1), key))
    return res


def record_gate(code, note):
    """Gate of the whole line; 'hand' when a rule depends on the record's data."""
    n = note.split(";")[0]
    if code == "0305":
        return gate_of(n) + "&hand"
    if code == "G110":
        return "ver>=2"
    if code == "G125":
        return "ver>=2"
    if code == "G126":
        return "ver>2"
    if code == "H030":
        return "same:H020"
    if code in ("0220", "0200", "H005", "H010", "G130", "G140", "0150"):
        return ""
    if code == "H020" or code == "H011" or code == "0002" or code in ("0210", "0300", "0500"):
        return gate_of(n)
    return ""


def main():
    src, outdir = Path(sys.argv[1]), Path(sys.argv[2])
    text = src.read_text(encoding="utf-8")
    for blk, info in BLOCKS.items():
        lines = part_lines(text, info["part"])
        records, order, lines_out, gates_out, msgs = {}, [], [], [], []
        for head, rows in tables(lines):
            h0 = head[0]
            if h0 in ("Record", "Code") and head[1] == "Class":
                for r in rows:
                    code = r[0]
                    fields, children = parse_fields(r[3])
                    if len(r) > 4 and r[4] and r[4] != "none":
                        children += [(n, "list") for n in re.findall(r"`(\w+)`", r[4])]
                    cls = re.findall(r"`(\w+)`", r[1])[0]
                    records[code] = {"class": cls, "held": r[2], "fields": fields, "children": children}
                    order.append(code)
            elif h0 in ("Record", "Code") and head[1].startswith("Fields"):
                for r in rows:
                    code = r[0]
                    note = r[2] if len(r) > 2 else ""
                    flds, same = parse_line_fields(code, r[1], note, records)
                    if same:
                        flds = [x for x in lines_out if x[0] == same]
                        flds = [(x[2], x[3], x[4]) for x in flds]
                    if code == "0150":
                        flds = [(n, k or "hand", g) for n, k, g in flds]
                    for i, (n, k, g) in enumerate(flds, 1):
                        lines_out.append((code, str(i), n, k, g))
                    gates_out.append((code, record_gate(code, note), note))
            elif h0 == "Record" and head[1] == "Condition reported":
                for r in rows:
                    msgs.append((r[0], "check:" + r[1], unquote(r[2])))
            elif h0 == "Operation" and head[1] == "Result":
                for r in rows:
                    for q in re.findall(r'"((?:[^"\\]|\\.)*deve ser filho(?:[^"\\]|\\.)*)"', r[1]):
                        ops = re.findall(r"`(\w+New)`", r[0])
                        msgs.append((",".join(ops), "parent", q.replace('\\"', '"')))
        if len(records) != info["expect"]:
            raise SystemExit("block %s: %d records, expected %d" % (blk, len(records), info["expect"]))
        written = {x[0] for x in lines_out}
        if written != set(records):
            raise SystemExit("block %s: line table codes differ: %s" % (blk, written ^ set(records)))
        for code, _, name, _, _ in lines_out:
            known = {n for n, _ in records[code]["fields"]} | {"IND_MOV"}
            if name not in known:
                raise SystemExit("block %s: %s writes %s, which it does not declare" % (blk, code, name))
        base = outdir / ("bloco_%s" % blk)
        with open(str(base) + "_records.tsv", "w", encoding="utf-8") as f:
            f.write("code\tclass\theld_by\tfields\tchildren\n")
            for c in order:
                r = records[c]
                f.write("\t".join([c, r["class"], r["held"].replace("`", ""),
                                   ";".join("%s:%s" % x for x in r["fields"]),
                                   ";".join("%s:%s" % x for x in r["children"])]) + "\n")
        with open(str(base) + "_lines.tsv", "w", encoding="utf-8") as f:
            f.write("code\tpos\tfield\tkey\tgate\n")
            for row in lines_out:
                f.write("\t".join(row) + "\n")
        with open(str(base) + "_gates.tsv", "w", encoding="utf-8") as f:
            f.write("code\tgate\tnote\n")
            for row in gates_out:
                f.write("\t".join(row) + "\n")
        with open(str(base) + "_messages.tsv", "w", encoding="utf-8") as f:
            f.write("code\tkind\ttext\n")
            for row in msgs:
                f.write("\t".join(row) + "\n")
        print("block %s: %d records, %d line fields, %d messages" % (blk, len(records), len(lines_out), len(msgs)))


def unquote(s):
    s = s.strip()
    m = re.match(r'^"((?:[^"\\]|\\.)*)"', s)
    return m.group(1).replace('\\"', '"') if m else s


if __name__ == "__main__":
    main()
