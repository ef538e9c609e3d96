#!/usr/bin/env python3
"""Writes the hostile GraphML documents of the robustness measurements.

  graphml_hostile.py DIR

  colliding-ids.graphml     200,000 nodes whose 16-character ids share the
                            low 20 bits of their FNV-1a hash (the former id
                            table's unseeded hash), about 6 MB
  colliding-edges.graphml   20,000 such nodes and 300,000 edges among them
  random-ids.graphml        the same as the first with random ids
  nested-10000.graphml      <graph> nested 10,000 deep, one node in each
  entities.graphml          an internal entity of 1,000 bytes referred to
                            537,000 times, padded to keep expat's
                            amplification limit (6.5 MB, 537 MB expanded)
  real-underflow.graphml    a double of 0. followed by 330 zeros and a 1
  real-overflow.graphml     a double of 1e400
  float-attribute.graphml   the float 7.038531e-26 as a graph attribute

Each is made the same on every run (fixed seeds).
"""

import os
import random
import sys

MASK = (1 << 20) - 1
PRIME = 16777619
PRIME_INVERSE = pow(PRIME, -1, 1 << 32)
ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789"


def forward(state, text):
    for c in text.encode():
        state = ((state ^ c) * PRIME) & 0xFFFFFFFF
    return state


def backward(state, text):
    """The low 20 bits a state must have before text so that FNV-1a ends in state."""
    for c in reversed(text.encode()):
        state = (((state * PRIME_INVERSE) & 0xFFFFFFFF) ^ c) & MASK
    return state


def colliding_ids(count, rng):
    """count distinct ids of 16 characters whose FNV-1a hashes agree in
    their low 20 bits: meet in the middle over 8-character halves (the low
    bits of each step depend on the low bits of the state only)."""
    target = 0x5A5A5 & MASK
    halves = max(1200, int((count * (MASK + 1)) ** 0.5 * 1.15))
    by_state = {}
    for _ in range(halves):
        prefix = "".join(rng.choice(ALPHABET) for _ in range(8))
        by_state.setdefault(forward(2166136261, prefix) & MASK, []).append(prefix)
    ids = set()
    while len(ids) < count:
        suffix = "".join(rng.choice(ALPHABET) for _ in range(8))
        for prefix in by_state.get(backward(target, suffix), ()):
            ids.add(prefix + suffix)
            if len(ids) == count:
                break
    return sorted(ids)


def head():
    return '<?xml version="1.0" encoding="UTF-8"?>\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'


def nodes_document(ids, edges=()):
    parts = [head(), '<graph edgedefault="directed">\n']
    parts += ['<node id="%s"/>\n' % i for i in ids]
    parts += ['<edge source="%s" target="%s"/>\n' % e for e in edges]
    parts.append("</graph>\n</graphml>\n")
    return "".join(parts)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 1:
        print(__doc__)
        return 2
    folder = argv[0]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(27)
    ids = colliding_ids(200000, rng)
    write(folder, "colliding-ids.graphml", nodes_document(ids))
    few = ids[:20000]
    edges = [(rng.choice(few), rng.choice(few)) for _ in range(300000)]
    write(folder, "colliding-edges.graphml", nodes_document(few, edges))
    random_ids = sorted({"".join(rng.choice(ALPHABET) for _ in range(16)) for _ in range(200000)})
    write(folder, "random-ids.graphml", nodes_document(random_ids))
    depth = 10000
    write(folder, "nested-10000.graphml",
          head() + "<graph>" + "".join('<node id="v%d"><graph>' % i for i in range(depth)) +
          "</graph></node>" * depth + "</graph></graphml>\n")
    entity = "x" * 1000
    # The padding comes first, so that the ratio of expanded to read bytes
    # stays under expat's limit of 100 all the way.
    write(folder, "entities.graphml",
          '<?xml version="1.0"?>\n<!DOCTYPE graphml [<!ENTITY a "%s">]>\n' % entity + head()[39:] +
          "<!--" + " " * 4900000 + "-->\n"
          '<key id="s" for="node" attr.name="s" attr.type="string"/>\n<graph>' +
          "".join('<node id="n%d"><data key="s">%s</data></node>\n' % (i, "&a;" * 1000) for i in range(537)) +
          "</graph>\n</graphml>\n")
    real_key = '<key id="d" for="node" attr.name="d" attr.type="double"/>\n'
    write(folder, "real-underflow.graphml", head() + real_key +
          '<graph><node id="n0"><data key="d">0.' + "0" * 330 + "1</data></node></graph></graphml>\n")
    write(folder, "real-overflow.graphml", head() + real_key +
          '<graph><node id="n0"><data key="d">1e400</data></node></graph></graphml>\n')
    write(folder, "float-attribute.graphml", head() +
          '<key id="f" for="graph" attr.name="f" attr.type="float" xmlns:vmr="urn:vemra:graphml" vmr:type="float"/>\n'
          '<graph><data key="f">7.038531e-26</data></graph></graphml>\n')
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
