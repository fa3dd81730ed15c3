#!/usr/bin/env python3
"""Extracts the SPED entity catalogue from the project's design document.

Usage: extract_catalogue.py <design.md> <out.tsv>

Reads the entity bullet lists (one entity per line), the table of join columns
that do not follow the naming rule and the registration-order paragraph, checks
them against each other and against the stated totals, and writes one
tab-separated data file:

  E  class  table  register  parent_class  join_column  join_exception  reg_index  lists  lists_without_remove
  C  name  kind  length  precision  scale

Each E line is followed by its C lines (data columns in declaration order, the
identifier `id` excluded). `-` marks an empty value. Run once; the output is
committed and the build generates code from it.
"""
import re
import sys

KIND_RE = re.compile(r"^(s)\((\d+)\)$|^(int)$|^(dbl)$|^(dbl)\((\d+),(\d+)\)$|^(dt)$|^(dbl\?)$")


def split_top(text, sep):
    """Splits on sep outside parentheses."""
    out, depth, cur, i = [], 0, "", 0
    while i < len(text):
        ch = text[i]
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if depth == 0 and text.startswith(sep, i):
            out.append(cur)
            cur = ""
            i += len(sep)
            continue
        cur += ch
        i += 1
    out.append(cur)
    return [p.strip() for p in out]


def class_of_code(code):
    return "Tspedf_reg" + code.lower()


def table_of(cls):
    return cls[1:]


def parse_entity_line(line):
    # - `Tname` (header): columns.
    m = re.match(r"^- `(T\w+)` \(", line)
    if not m:
        return None
    cls = m.group(1)
    i = m.end()
    depth = 1
    while depth:
        if line[i] == "(":
            depth += 1
        elif line[i] == ")":
            depth -= 1
        i += 1
    header = line[m.end():i - 1]
    rest = line[i:]
    assert rest.startswith(": "), line
    cols_text = rest[2:].rstrip()
    assert cols_text.endswith("."), line
    cols_text = cols_text[:-1]

    ent = {"class": cls, "register": "-", "parent": "-", "join": "-", "lists": [], "noremove": []}
    for item in split_top(header, ";"):
        if re.fullmatch(r"[0-9A-Z]\d{3}", item):
            ent["register"] = item
        elif item == "no parent":
            pass
        elif item.startswith("parent "):
            pm = re.fullmatch(r'parent (root|[0-9A-Z]\d{3}|`T\w+`)(?:, join column "(\w+)")?', item)
            assert pm, item
            p = pm.group(1)
            ent["parent"] = "Tsped_fiscal" if p == "root" else (p.strip("`") if p.startswith("`") else class_of_code(p))
            if pm.group(2):
                ent["join"] = pm.group(2)
        elif item.startswith("lists "):
            body = item[len("lists "):]
            note = re.search(r"\(the lists of (.*) cascade without remove\)", body)
            if note:
                ent["noremove"] = [class_of_code(c.strip()) for c in note.group(1).split(",")]
                body = body[:note.start()].strip()
            for c in body.split(","):
                c = c.strip()
                ent["lists"].append(c.strip("`") if c.startswith("`") else class_of_code(c))
        else:
            raise SystemExit("unknown header item: %r in %s" % (item, cls))

    cols = []
    for c in split_top(cols_text, ","):
        name, kind = c.split(" ", 1)
        km = KIND_RE.match(kind)
        assert km, c
        if km.group(1):
            cols.append((name, "text", int(km.group(2)), 0, 0))
        elif km.group(3):
            cols.append((name, "int", 0, 0, 0))
        elif km.group(4):
            cols.append((name, "dbl", 0, 0, 0))
        elif km.group(5):
            cols.append((name, "num", 0, int(km.group(6)), int(km.group(7))))
        elif km.group(8):
            cols.append((name, "dt", 0, 0, 0))
        else:
            cols.append((name, "dblnull", 0, 0, 0))
    ent["cols"] = cols
    return ent


def section(lines, start_title, end_title):
    """Lines from the heading that ends with start_title up to the one ending with end_title."""
    def heading(l, title):
        return l.startswith("# ") and l.endswith(": " + title)
    s = next(i for i, l in enumerate(lines) if heading(l, start_title))
    e = next(i for i in range(s + 1, len(lines)) if heading(lines[i], end_title))
    return lines[s:e]


def parse_join_table(lines):
    s = next(i for i, l in enumerate(lines) if l.startswith("Join columns (and parent-reference fields)"))
    out = {}
    for l in lines[s + 1:]:
        if l.startswith("These ") and "names are part of the stored schema" in l:
            break
        if not l.startswith("| `"):
            continue
        cells = [c.strip() for c in l.strip().strip("|").split("|")]
        classes = re.findall(r"`(T\w+)`", cells[0])
        parent = re.findall(r"`(T\w+)`", cells[1])[0]
        join = cells[2].strip("`")
        for c in classes:
            out[c] = (parent, join)
    return out


def parse_registration(lines, entities):
    para = next(l for l in lines if l.startswith("Registration runs once"))
    body = para.split("in this order: ", 1)[1]
    body = body.split(". Registration only", 1)[0]
    codes = sorted(e["register"] for e in entities if e["register"] != "-")
    order = []
    for part in body.split("; "):
        part = part.strip()
        for prefix in ("then ", "and last "):
            if part.startswith(prefix):
                part = part[len(prefix):]
        part = re.sub(r"^the block \w entities ", "", part)
        rm = re.fullmatch(r"(?:from )?([0-9A-Z]\d{3}) to ([0-9A-Z]\d{3})(?: in code order)?(?: except (.*))?", part)
        if rm:
            lo, hi = rm.group(1), rm.group(2)
            skip = set(x.strip() for x in rm.group(3).split(",")) if rm.group(3) else set()
            order += [class_of_code(c) for c in codes if c[0] == lo[0] and lo <= c <= hi and c not in skip]
            continue
        for tok in re.split(r",\s*|\s+and\s+", part):
            tok = tok.strip()
            if not tok:
                continue
            if tok.startswith("`"):
                order.append(tok.strip("`"))
            else:
                assert re.fullmatch(r"[0-9A-Z]\d{3}", tok), tok
                order.append(class_of_code(tok))
    return order


def main():
    src, out = sys.argv[1], sys.argv[2]
    lines = open(src, encoding="utf-8").read().splitlines()
    cat = section(lines, "Entity catalogue: root and block 0", "Production-order editing in the data module")
    entities = [e for e in (parse_entity_line(l) for l in cat) if e]
    byname = {e["class"]: e for e in entities}
    assert len(entities) == len(byname) == 222, len(entities)

    model = section(lines, "Entity model and database mapping", "ERP data module and server settings")
    joins = parse_join_table(model)
    n_exc = 0
    for e in entities:
        if e["parent"] == "-":
            assert e["join"] == "-"
            e["exception"] = 0
            continue
        rule = table_of(e["parent"]) + "_id"
        if e["join"] == "-":
            e["join"] = rule
        e["exception"] = int(e["join"] != rule)
        n_exc += e["exception"]
        if e["exception"]:
            assert joins.get(e["class"]) == (e["parent"], e["join"]), e["class"]
    assert n_exc == len(joins) == 25, (n_exc, len(joins))

    # Every parent lists its children, and every child names that parent.
    for e in entities:
        for c in e["lists"]:
            assert byname[c]["parent"] == e["class"], (e["class"], c)
        for c in e["noremove"]:
            assert c in e["lists"]
    assert sum(len(e["lists"]) for e in entities) == sum(1 for e in entities if e["parent"] != "-")

    order = parse_registration(model, entities)
    assert len(order) == len(set(order)) == 222 and set(order) == set(byname), len(order)
    for i, c in enumerate(order):
        byname[c]["reg"] = i

    kinds = {}
    for e in entities:
        for c in e["cols"]:
            kinds[c[1]] = kinds.get(c[1], 0) + 1
    kinds["int"] = kinds.get("int", 0) + 222
    total = sum(kinds.values())
    expect = {"text": 638, "int": 422, "dbl": 655, "num": 6, "dblnull": 1, "dt": 118}
    assert kinds == expect and total == 1840, (kinds, total)

    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("# SPED entity catalogue (generated by tools/extract_catalogue.py; do not edit).\n")
        f.write("# E class table register parent join_column join_exception reg_index lists lists_without_remove\n")
        f.write("# C name kind length precision scale   (kinds: text int dbl num dt dblnull)\n")
        for e in entities:
            f.write("\t".join(["E", e["class"], table_of(e["class"]), e["register"], e["parent"], e["join"],
                               str(e["exception"]), str(e["reg"]), ",".join(e["lists"]) or "-",
                               ",".join(e["noremove"]) or "-"]) + "\n")
            for c in e["cols"]:
                f.write("\t".join(["C", c[0], c[1], str(c[2]), str(c[3]), str(c[4])]) + "\n")
    print("entities %d, columns %d %s" % (len(entities), total, kinds))


if __name__ == "__main__":
    main()
