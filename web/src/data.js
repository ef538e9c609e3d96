// What the page fetches from the tool: the summary as JSON, the bulk as
// little-endian typed arrays (this page runs on little-endian machines only,
// as every browser platform is), a node's properties as JSON when asked.

const decoder = new TextDecoder();

async function fetchOk(path) {
  const res = await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
  if (!res.ok) throw new Error(`${path}: ${res.status} ${(await res.text()).trim()}`);
  return res;
}

export async function json(path) {
  return (await fetchOk(path)).json();
}

export async function bytes(path) {
  return (await fetchOk(path)).arrayBuffer();
}

/// The labels blob: nodeCount + 1 Uint32 offsets, then the UTF-8 bytes.
export class Labels {
  constructor(buffer, count) {
    this.offsets = new Uint32Array(buffer, 0, count + 1);
    this.text = new Uint8Array(buffer, 4 * (count + 1));
    this.cache = new Map();
    this.lower = null;
  }
  get(i) {
    let s = this.cache.get(i);
    if (s === undefined) {
      s = decoder.decode(this.text.subarray(this.offsets[i], this.offsets[i + 1]));
      if (this.cache.size < 50000) this.cache.set(i, s);
    }
    return s;
  }
  /// Every label in lower case, made on the first search.
  all() {
    if (!this.lower) {
      const n = this.offsets.length - 1;
      this.lower = new Array(n);
      for (let i = 0; i < n; i++) this.lower[i] = this.get(i).toLowerCase();
    }
    return this.lower;
  }
}

export async function loadGraph() {
  const [summary, positions, nodeColours, nodeSizes, edges, edgeColours, labels] = await Promise.all([
    json('/api/graph'),
    bytes('/api/positions'),
    bytes('/api/node-colours'),
    bytes('/api/node-sizes'),
    bytes('/api/edges'),
    bytes('/api/edge-colours'),
    bytes('/api/labels'),
  ]);
  return {
    summary,
    positions: new Float32Array(positions),
    nodeColours: new Uint8Array(nodeColours),
    nodeSizes: new Float32Array(nodeSizes),
    edges: new Uint32Array(edges),
    edgeColours: new Uint8Array(edgeColours),
    labels: new Labels(labels, summary.nodes),
  };
}

const details = new Map();
export async function nodeDetails(index) {
  if (!details.has(index)) details.set(index, json(`/api/node?index=${index}`));
  return details.get(index);
}

export async function propertyValues(name) {
  const q = encodeURIComponent(name);
  const [meta, values] = await Promise.all([json(`/api/property?name=${q}`), bytes(`/api/property?name=${q}&part=values`)]);
  return { meta, values: meta.kind === 'number' ? new Float32Array(values) : new Uint32Array(values) };
}

export async function subgraph(id) {
  const [nodes, edges] = await Promise.all([bytes(`/api/subgraph?id=${id}`), bytes(`/api/subgraph?id=${id}&part=edges`)]);
  return { nodes: new Uint32Array(nodes), edges: new Uint32Array(edges) };
}
