#!/usr/bin/env python3
"""Writes the structure-aware seeds of the GraphML fuzz target.

  make_graphml_seeds.py CORPUS_DIR     (usually fuzz/corpus/graphml)

Each seed is a whole document made from a fixed random seed, so the set is
the same on every run: keys of every GraphML type, graph-tool's and our own
(vmr:type) on every domain, with and without <default>, empty values,
for="all" keys on graphs, ids repeated across domains, nested graphs with
and without edgedefault, edges before their nodes (at the top level and
inside nested graphs), subgraph keys, yEd's graphics and Gephi's
attributes, character references and CDATA, and the encodings expat reads
(UTF-8 with and without a byte order mark, UTF-16 both ways, ISO-8859-1,
US-ASCII), plus a few documents that must be refused (a DTD, an unknown
encoding, an entity). Files are named seed-gen-NNN; older ones of that name
are replaced.
"""

import os
import random
import sys

TYPES = ["boolean", "int", "long", "float", "double", "string", "short", "vector_float",
         "vector_int", "vector_string", "vector_boolean", "python_object", None]
OURS = ["color", "layout", "size", "graph", "double-list", "integer-list", "string-list",
        "boolean-list", "coord-list", "color-list", "size-list"]


def value_of(rng, t):
    if t == "boolean":
        return rng.choice(["true", "false", "1", "0", "TRUE", " False ", ""])
    if t in ("int", "short"):
        return rng.choice(["0", "-1", "2147483647", "-2147483648", " 42 ", "+7", ""])
    if t == "long":
        return rng.choice(["9007199254740993", "-9000000000", "5", "", "2147483648"])
    if t in ("float", "double"):
        return rng.choice(["0.1", "-0", "1e300", "1e-320", "INF", "-INF", "NaN", ".5", "-.25",
                           "0." + "0" * 330 + "1", "7.038531e-26", "", "3.4028235e38"])
    if t == "vector_float":
        return rng.choice(["1.5, 2", "", "0.1", "1e-300, -0"])
    if t == "vector_int":
        return rng.choice(["1, -2, 3", "", "7"])
    if t == "vector_string":
        return rng.choice(["a, b c", "", "x,y, z"])
    if t == "vector_boolean":
        return rng.choice(["1, 0", "", "true"])
    return rng.choice(["", "text", "  spaced  ", "&amp;&lt;&gt;", "&#233;t&#xE9;", "<![CDATA[<raw>]]>",
                       "\u00fc\u6771", "line\nbreak"])


def our_value(rng, t, edge):
    table = {
        "color": ["(255,0,0,255)", "(1,2,3,4)"],
        "layout": ["((1,2,3),(4,5,6))", "()"] if edge else ["(1.5,-2,0)", "(0,0,0)"],
        "size": ["(1,2,3)", "(0,0,0)"],
        "graph": ["(1, 4)", "()"] if edge else ["0", "1"],
        "double-list": ["(0.1, -1e+300)", "()"],
        "integer-list": ["(1, -2)", "()"],
        "string-list": ['("a", "b\\"")', "()"],
        "boolean-list": ["(true, false)", "()"],
        "coord-list": ["((0,0,1))", "()"],
        "color-list": ["((1,2,3,4))", "()"],
        "size-list": ["((1,2,3))", "()"],
    }
    return rng.choice(table[t])


def key_xml(rng, i, domain, shared_id):
    kid = shared_id if shared_id else "k%d" % i
    name = rng.choice(["w", "label", "x", "y", "size", "r", "g", "b", "name", "graphml::id",
                       "viewColor", "c", "c (node)", "weight"]) if rng.random() < 0.5 else "a%d" % i
    if rng.random() < 0.2:
        our = rng.choice(OURS)
        t = "string"
        head = '<key id="%s" for="%s" attr.name="%s" attr.type="string" vmr:type="%s"' % (kid, domain, name, our)
        default = our_value(rng, our, domain == "edge") if rng.random() < 0.5 else None
        return kid, ("our", our), head, default
    t = rng.choice(TYPES)
    attrs = ' attr.type="%s"' % t if t else ""
    head = '<key id="%s" for="%s" attr.name="%s"%s' % (kid, domain, name, attrs)
    default = value_of(rng, t or "string") if rng.random() < 0.4 else None
    return kid, ("graphml", t or "string"), head, default


def document(rng, index):
    keys = []
    out = []
    domains = ["node", "edge", "all", "graph"]
    shared = "label" if rng.random() < 0.3 else None
    for i in range(rng.randint(0, 8)):
        domain = rng.choice(domains)
        kid, kind, head, default = key_xml(rng, i, domain, shared if i < 2 else None)
        if default is None:
            out.append(head + "/>")
        else:
            out.append(head + "><default>%s</default></key>" % default)
        keys.append((kid, domain, kind))
    if rng.random() < 0.3:
        out.append('<key id="ng" for="node" yfiles.type="nodegraphics"/>')
        out.append('<key id="eg" for="edge" yfiles.type="edgegraphics"/>')
        keys.append(("ng", "node", ("yfiles", None)))
        keys.append(("eg", "edge", ("yfiles", None)))
    if rng.random() < 0.2:
        out.append('<key id="sg" for="node" attr.name="subgraph 1" attr.type="boolean" vmr:subgraph="1" vmr:parent="0"/>')
        out.append('<key id="sge" for="edge" attr.name="subgraph 1" attr.type="boolean" vmr:subgraph="1" vmr:parent="0"/>')
        keys.append(("sg", "node", ("graphml", "boolean")))
        keys.append(("sge", "edge", ("graphml", "boolean")))

    def data(domain):
        parts = []
        for kid, kdomain, kind in keys:
            if kdomain != domain and not (kdomain == "all" and domain != "graph"):
                continue
            if rng.random() < 0.5:
                continue
            if kind[0] == "yfiles":
                if domain == "node":
                    parts.append('<data key="%s"><y:ShapeNode><y:Geometry x="%d" y="%d" width="30" height="20"/>'
                                 '<y:Fill color="#%06X"/><y:NodeLabel>L<y:LabelModel/></y:NodeLabel></y:ShapeNode></data>'
                                 % (kid, rng.randint(-99, 99), rng.randint(-99, 99), rng.randint(0, 0xFFFFFF)))
                else:
                    parts.append('<data key="%s"><y:PolyLineEdge><y:Path sx="0" sy="0" tx="0" ty="0"><y:Point x="1" y="2"/>'
                                 '</y:Path><y:LineStyle color="#FF0000"/></y:PolyLineEdge></data>' % kid)
            elif kind[0] == "our":
                parts.append('<data key="%s">%s</data>' % (kid, our_value(rng, kind[1], domain == "edge")))
            else:
                parts.append('<data key="%s">%s</data>' % (kid, value_of(rng, kind[1])))
        return "".join(parts)

    counter = [0]

    def new_id():
        counter[0] += 1
        return rng.choice(["n%d" % (counter[0] - 1), "v%d" % counter[0], "\u00e9%d" % counter[0]])

    def graph_body(depth, ids):
        body = []
        pending_edges = []
        for _ in range(rng.randint(0, 5)):
            nid = new_id()
            ids.append(nid)
            inner = data("node")
            if depth < 3 and rng.random() < 0.2:
                ed = rng.choice(['', ' edgedefault="undirected"', ' edgedefault="directed"'])
                inner += '<graph id="%s:"%s>%s</graph>' % (nid, ed, graph_body(depth + 1, ids))
            body.append('<node id="%s">%s</node>' % (nid, inner))
            if rng.random() < 0.3:
                pending_edges.append(len(body))
        for _ in range(rng.randint(0, 6)):
            if not ids:
                break
            s, t = rng.choice(ids), rng.choice(ids)
            if rng.random() < 0.15:
                t = "later%d" % counter[0]
                body.append('<node id="%s"/>' % t)
                ids.append(t)
            attrs = ''
            if rng.random() < 0.2:
                attrs += ' directed="%s"' % rng.choice(["true", "false"])
            if rng.random() < 0.3:
                attrs += ' id="e%d"' % rng.randint(0, 3)
            edge = '<edge source="%s" target="%s"%s>%s</edge>' % (s, t, attrs, data("edge"))
            # Edges may come before the nodes they name.
            body.insert(rng.randint(0, len(body)), edge) if rng.random() < 0.4 else body.append(edge)
        if rng.random() < 0.3:
            body.insert(0, data("graph"))
        return "".join(body)

    edgedefault = rng.choice(['', ' edgedefault="undirected"', ' edgedefault="directed"'])
    body = graph_body(0, [])
    text = ('<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:y="http://www.yworks.com/xml/graphml" '
            'xmlns:vmr="urn:vemra:graphml">' + "".join(out) +
            '<graph id="G"%s>%s</graph></graphml>\n' % (edgedefault, body))
    return encode(rng, text)


def encode(rng, text):
    choice = rng.random()
    if choice < 0.6:
        return ('<?xml version="1.0" encoding="UTF-8"?>\n' + text).encode("utf-8")
    if choice < 0.68:
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    if choice < 0.76:
        return ('<?xml version="1.0" encoding="UTF-16"?>\n' + text).encode("utf-16")
    if choice < 0.82:
        return ('<?xml version="1.0" encoding="UTF-16"?>\n' + text).encode("utf-16-be")
    if choice < 0.92:
        return ('<?xml version="1.0" encoding="ISO-8859-1"?>\n' + text).encode("latin-1", errors="replace")
    return ('<?xml version="1.0" encoding="US-ASCII"?>\n' + text).encode("ascii", errors="xmlcharrefreplace")


REFUSED = [
    b'<?xml version="1.0"?>\n<!DOCTYPE graphml [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
    b'<graphml><graph><node id="&b;"/></graph></graphml>\n',
    b'<?xml version="1.0" encoding="windows-1252"?><graphml><graph/></graphml>\n',
    b'<graphml><graph><node id="&undefined;"/></graph></graphml>\n',
    b'<!DOCTYPE graphml SYSTEM "http://example.invalid/graphml.dtd"><graphml><graph/></graphml>\n',
]


def main(argv):
    if len(argv) != 1:
        print(__doc__)
        return 2
    folder = argv[0]
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-gen-"):
            os.remove(os.path.join(folder, name))
    rng = random.Random(20261225)
    count = 0
    for i in range(240):
        with open(os.path.join(folder, "seed-gen-%03d" % count), "wb") as f:
            f.write(document(rng, i))
        count += 1
    for text in REFUSED:
        with open(os.path.join(folder, "seed-gen-%03d" % count), "wb") as f:
            f.write(text)
        count += 1
    print("%d seeds in %s" % (count, folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
