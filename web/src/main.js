// The page of `vmrb view`. cosmos.gl draws the nodes and handles pan, zoom
// (mouse, wheel, touch), hover and click; the edges are drawn by our own
// progressive layer underneath (edges.js), the labels on a 2D canvas above.
// Node indices are the server's: 0 .. N-1 in the graph's order ("global");
// cosmos sees only the nodes shown, numbered 0 .. shown-1 ("local").
import { Graph as Cosmos } from '@cosmos.gl/graph';
import { loadGraph, nodeDetails, propertyValues, subgraph } from './data.js';
import { EdgeLayer, shuffledOrder } from './edges.js';
import { Labels } from './labels.js';
import { colourByProperty, sizeByProperty, legendHtml, paintLegend } from './styling.js';

const SPACE = 4096;
const $ = (id) => document.getElementById(id);
const started = performance.now();
const timings = {};
let resolveReady, resolveComplete;
const ready = new Promise((r) => { resolveReady = r; });
let complete = new Promise((r) => { resolveComplete = r; });

const state = {
  data: null,
  space: null,        // Float32 x, y per global node in cosmos space units
  baseSizes: null,    // Float32 diameter per global node in space units
  colours: null,      // RGBA bytes per global node as shown now
  sizes: null,        // Float32 as shown now
  shown: null,        // Uint32 global index per local index
  localOf: null,      // Int32 local index per global, -1 when not shown
  edgeOrder: null,    // Uint32 edge indices in drawing order (all)
  edgesShown: null,   // the ones shown
  neighbours: null,   // CSR: offsets, list (edge indices) per global node
  selected: -1,
  subgraph: 0,
  cosmos: null,
  edgeLayer: null,
  labels: null,
  transformKey: '',
  lastTransform: [1, 1, 0, 0],
};

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function setStatus(text) {
  $('status').textContent = text;
}

/// Graph units to cosmos space: centred, the larger side filling 80% of the
/// space. The graph's y grows upwards, like cosmos's.
function toSpace(positions, count) {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (let i = 0; i < count; i++) {
    const x = positions[2 * i], y = positions[2 * i + 1];
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    if (x < minX) minX = x; if (x > maxX) maxX = x;
    if (y < minY) minY = y; if (y > maxY) maxY = y;
  }
  if (!(minX <= maxX)) { minX = minY = -1; maxX = maxY = 1; }
  const span = Math.max(maxX - minX, maxY - minY, 1e-9);
  const scale = (0.8 * SPACE) / span;
  const cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  const space = new Float32Array(2 * count);
  for (let i = 0; i < count; i++) {
    const x = positions[2 * i], y = positions[2 * i + 1];
    space[2 * i] = Number.isFinite(x) ? (x - cx) * scale + SPACE / 2 : SPACE / 2;
    space[2 * i + 1] = Number.isFinite(y) ? (y - cy) * scale + SPACE / 2 : SPACE / 2;
  }
  return { space, scale };
}

/// Node diameters in space units: the graph's own, else one that keeps
/// nodes of an even spread apart.
function baseSizes(data, scale) {
  const n = data.summary.nodes;
  const sizes = new Float32Array(n);
  const fallback = Math.min(40, Math.max(2, (0.35 * 0.8 * SPACE) / Math.sqrt(Math.max(1, n))));
  for (let i = 0; i < n; i++) {
    const d = data.nodeSizes[i] * scale;
    sizes[i] = data.summary.sized && d > 0 ? d : fallback;
  }
  return sizes;
}

function incidence(edges, n) {
  const offsets = new Uint32Array(n + 1);
  const m = edges.length / 2;
  for (let e = 0; e < m; e++) { offsets[edges[2 * e] + 1]++; if (edges[2 * e + 1] !== edges[2 * e]) offsets[edges[2 * e + 1] + 1]++; }
  for (let i = 0; i < n; i++) offsets[i + 1] += offsets[i];
  const fill = offsets.slice(0, n);
  const list = new Uint32Array(offsets[n]);
  for (let e = 0; e < m; e++) {
    const s = edges[2 * e], t = edges[2 * e + 1];
    list[fill[s]++] = e;
    if (t !== s) list[fill[t]++] = e;
  }
  return { offsets, list };
}

function pushPoints() {
  const { shown, space, colours, sizes } = state;
  const n = shown.length;
  const pos = new Float32Array(2 * n), rgba = new Float32Array(4 * n), size = new Float32Array(n);
  for (let k = 0; k < n; k++) {
    const i = shown[k];
    pos[2 * k] = space[2 * i]; pos[2 * k + 1] = space[2 * i + 1];
    for (let c = 0; c < 4; c++) rgba[4 * k + c] = colours[4 * i + c] / 255;
    size[k] = sizes[i];
  }
  const cosmos = state.cosmos;
  cosmos.setPointPositions(pos, true);
  cosmos.setPointColors(rgba);
  cosmos.setPointSizes(size);
  cosmos.render(0, 0);
  wake();
}

function pushColoursAndSizes() {
  const { shown, colours, sizes } = state;
  const n = shown.length;
  const rgba = new Float32Array(4 * n), size = new Float32Array(n);
  for (let k = 0; k < n; k++) {
    const i = shown[k];
    for (let c = 0; c < 4; c++) rgba[4 * k + c] = colours[4 * i + c] / 255;
    size[k] = sizes[i];
  }
  state.cosmos.setPointColors(rgba);
  state.cosmos.setPointSizes(size);
  state.cosmos.render(0, 0);
  wake();
  state.labels.invalidate();
}

function pushEdges() {
  const { data, space } = state;
  state.edgeLayer.setEdges(space, data.edges, data.edgeColours, state.edgesShown);
}

/// cosmos's space-to-screen map as scale and offset per axis, CSS pixels
/// of the stage.
function currentTransform() {
  const a = state.cosmos.spaceToScreenPosition([0, 0]);
  const b = state.cosmos.spaceToScreenPosition([SPACE, SPACE]);
  return [(b[0] - a[0]) / SPACE, (b[1] - a[1]) / SPACE, a[0], a[1]];
}

function screenOf(i, t = state.lastTransform) {
  return [state.space[2 * i] * t[0] + t[2], state.space[2 * i + 1] * t[1] + t[3]];
}

// cosmos draws every animation frame, even when nothing moves: a hundred
// thousand points cost a software rasteriser a good part of each frame, and
// that time would be the edge layer's. So its frames run only while the
// view is being used (pointer, wheel, touch, a change of what is shown, an
// animation) and stop shortly after. startFrames and stopFrames are
// cosmos's own loop controls (not in its typings; the version is pinned).
const AWAKE_MS = 700;
let awakeUntil = 0, asleep = false;
function wake(ms = AWAKE_MS) {
  awakeUntil = Math.max(awakeUntil, performance.now() + ms);
  if (asleep) {
    asleep = false;
    state.cosmos.startFrames();
  }
}
function sleepWhenIdle() {
  if (!asleep && performance.now() > awakeUntil) {
    state.cosmos.stopFrames();
    asleep = true;
  }
}

let frameWaiters = [];
function frameLoop() {
  sleepWhenIdle();
  const stage = $('stage');
  const t = currentTransform();
  state.lastTransform = t;
  const key = t.join(',');
  const ratio = window.devicePixelRatio || 1;
  const drew = state.edgeLayer.frame(t, stage.clientWidth, stage.clientHeight, ratio);
  if (key !== state.transformKey || state.labels.dirty) {
    state.transformKey = key;
    state.labels.draw(t, stage.clientWidth, stage.clientHeight, ratio);
  }
  if (drew || frameWaiters.length) {
    const waiting = frameWaiters;
    frameWaiters = [];
    for (const w of waiting) w();
  }
  requestAnimationFrame(frameLoop);
}
const nextFrame = () => new Promise((r) => frameWaiters.push(r));

// --- hover, selection -------------------------------------------------------

let hovered = -1;
async function showTooltip(global, event) {
  hovered = global;
  const tip = $('tooltip');
  const label = state.data.labels.get(global);
  tip.innerHTML = `<div class="label">${escapeHtml(label || `node ${global}`)}</div>`;
  tip.hidden = false;
  placeTooltip(global, event);
  const details = await nodeDetails(global).catch(() => null);
  if (!details || hovered !== global) return;
  tip.innerHTML = `<div class="label">${escapeHtml(details.label || `node ${details.id}`)}</div>` + propertyTable(details);
}

function placeTooltip(global, event) {
  const tip = $('tooltip');
  let x, y;
  if (event && event.clientX !== undefined) { x = event.clientX; y = event.clientY; } else {
    const stage = $('stage').getBoundingClientRect();
    const p = screenOf(global); x = stage.left + p[0]; y = stage.top + p[1];
  }
  tip.style.left = `${Math.min(x + 14, window.innerWidth - 330)}px`;
  tip.style.top = `${Math.min(y + 14, window.innerHeight - 120)}px`;
}

function hideTooltip() {
  hovered = -1;
  $('tooltip').hidden = true;
}

function propertyTable(details) {
  const rows = details.properties
    .filter((p) => p.name !== 'viewLabel')
    .map((p) => `<tr><td>${escapeHtml(p.name)}</td><td>${escapeHtml(p.value)}</td></tr>`);
  return `<table><tr><td>id</td><td>${details.id}</td></tr><tr><td>edges</td><td>${details.degree}</td></tr>${rows.join('')}</table>`;
}

function neighboursOf(global) {
  const { offsets, list } = state.neighbours;
  const edges = [], nodes = new Set([global]);
  const inView = state.edgeShownSet;
  for (let k = offsets[global]; k < offsets[global + 1]; k++) {
    const e = list[k];
    if (inView && !inView[e]) continue;
    edges.push(e);
    nodes.add(state.data.edges[2 * e]);
    nodes.add(state.data.edges[2 * e + 1]);
  }
  return { edges, nodes: [...nodes] };
}

async function select(global) {
  const { data, space } = state;
  state.selected = global;
  if (global < 0 || state.localOf[global] < 0) {
    state.selected = -1;
    state.cosmos.setConfigPartial({ highlightedPointIndices: undefined, outlinedPointIndices: undefined });
    wake();
    state.edgeLayer.setHighlight(space, data.edges, data.edgeColours, null);
    $('selection').innerHTML = '';
    state.labels.setSelection(null);
    return;
  }
  const { edges, nodes } = neighboursOf(global);
  const local = nodes.map((i) => state.localOf[i]).filter((k) => k >= 0);
  state.cosmos.setConfigPartial({ highlightedPointIndices: local, outlinedPointIndices: [state.localOf[global]] });
  wake();
  state.edgeLayer.setHighlight(space, data.edges, data.edgeColours, Uint32Array.from(edges));
  state.labels.setSelection(nodes);
  const sel = $('selection');
  sel.innerHTML = `<h2 class="label">${escapeHtml(data.labels.get(global) || `node ${global}`)}</h2><p>${nodes.length - 1} ${nodes.length === 2 ? 'neighbour' : 'neighbours'}</p>`;
  const details = await nodeDetails(global).catch(() => null);
  if (details && state.selected === global) sel.innerHTML += propertyTable(details);
}

// --- search -------------------------------------------------------------------

function findNodes(text, limit = 20) {
  const needle = text.trim().toLowerCase();
  if (!needle) return [];
  const all = state.data.labels.all();
  const exact = [], prefix = [], inside = [];
  for (let i = 0; i < all.length && exact.length < limit; i++) {
    if (state.localOf[i] < 0) continue;
    const l = all[i];
    if (l === needle) exact.push(i);
    else if (prefix.length < limit && l.startsWith(needle)) prefix.push(i);
    else if (inside.length < limit && l.includes(needle)) inside.push(i);
  }
  return [...exact, ...prefix, ...inside].slice(0, limit);
}

const FLY_MS = 600;
/// Zooms to the node with its neighbours around it, centred on the node.
async function flyTo(global) {
  if (state.localOf[global] < 0) return;
  const { space, sizes } = state;
  const x = space[2 * global], y = space[2 * global + 1];
  let reach = 4 * sizes[global];
  for (const i of neighboursOf(global).nodes) reach = Math.max(reach, Math.abs(space[2 * i] - x), Math.abs(space[2 * i + 1] - y));
  // Never more than a third of the space: a hub's neighbours may be anywhere.
  reach = Math.min(reach * 1.1, SPACE / 6);
  wake(FLY_MS + AWAKE_MS);
  state.cosmos.setZoomTransformByPointPositions(new Float32Array([x - reach, y - reach, x + reach, y + reach]), FLY_MS, undefined, 0);
  await select(global);
}

function showMatches() {
  const list = $('matches');
  const found = findNodes($('search').value);
  list.innerHTML = found.map((i, k) => `<li data-index="${i}"${k === 0 ? ' class="active"' : ''}>${escapeHtml(state.data.labels.get(i) || `node ${i}`)}</li>`).join('');
}

// --- subgraphs, colour and size by ---------------------------------------------

async function showSubgraph(id) {
  const { data } = state;
  const n = data.summary.nodes;
  state.subgraph = id;
  let nodes, edgeSet = null;
  if (id === 0) {
    nodes = new Uint32Array(n);
    for (let i = 0; i < n; i++) nodes[i] = i;
  } else {
    const members = await subgraph(id);
    nodes = members.nodes;
    edgeSet = new Uint8Array(data.summary.edges);
    for (const e of members.edges) edgeSet[e] = 1;
  }
  state.shown = nodes;
  state.localOf = new Int32Array(n).fill(-1);
  for (let k = 0; k < nodes.length; k++) state.localOf[nodes[k]] = k;
  state.edgeShownSet = edgeSet;
  state.edgesShown = edgeSet ? state.edgeOrder.filter((e) => edgeSet[e]) : state.edgeOrder;
  await select(-1);
  pushPoints();
  pushEdges();
  state.labels.setShown(nodes);
  fitView(0);
  $('counts').textContent = `${nodes.length.toLocaleString()} nodes, ${state.edgesShown.length.toLocaleString()} edges` +
    (id ? ` in subgraph ${id}` : '') + (data.summary.layoutComputed ? ' (laid out by vmrb: the file has no positions)' : '');
}

function fitView(duration) {
  const { shown, space } = state;
  if (!shown.length) return;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const i of shown) {
    const x = space[2 * i], y = space[2 * i + 1], r = state.sizes[i] / 2;
    minX = Math.min(minX, x - r); maxX = Math.max(maxX, x + r);
    minY = Math.min(minY, y - r); maxY = Math.max(maxY, y + r);
  }
  const pad = Math.max(maxX - minX, maxY - minY, 1) * 0.04;
  wake(duration + AWAKE_MS);
  state.cosmos.setZoomTransformByPointPositions(new Float32Array([minX - pad, minY - pad, maxX + pad, maxY + pad]), duration, undefined, 0);
}

async function styleNodes() {
  const { data } = state;
  const colourBy = $('colour-by').value, sizeBy = $('size-by').value;
  const legends = [];
  state.colours = data.nodeColours.slice();
  state.sizes = state.baseSizes.slice();
  if (colourBy) {
    const property = await propertyValues(colourBy);
    legends.push(legendHtml(property, colourByProperty(property, state.colours)));
  }
  if (sizeBy) {
    const property = await propertyValues(sizeBy);
    sizeByProperty(property, state.baseSizes, state.sizes);
    legends.push(`<p>Size by <b>${escapeHtml(sizeBy)}</b>: ${property.meta.min} to ${property.meta.max}</p>`);
  }
  $('legend').innerHTML = legends.join('');
  paintLegend($('legend'));
  pushColoursAndSizes();
}

function fillPickers(summary) {
  const sub = $('subgraph');
  const depth = new Map([[summary.graph, 0]]);
  for (const g of summary.subgraphs) {
    const d = (depth.get(g.parent) ?? 0) + 1;
    depth.set(g.id, d);
    const option = document.createElement('option');
    option.value = g.id;
    option.textContent = `${'\u2003'.repeat(d - 1)}${g.name || `subgraph ${g.id}`} (${g.nodes} nodes)`;
    sub.appendChild(option);
  }
  for (const p of summary.properties) {
    if (!p.by) continue;
    const o = document.createElement('option');
    o.value = p.name; o.textContent = p.name;
    $('colour-by').appendChild(o);
    if (p.by === 'number') {
      const s = document.createElement('option');
      s.value = p.name; s.textContent = p.name;
      $('size-by').appendChild(s);
    }
  }
}

function wireControls() {
  $('search').addEventListener('input', showMatches);
  $('search').addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    const first = $('matches').querySelector('li');
    if (first) flyTo(Number(first.dataset.index));
  });
  $('matches').addEventListener('click', (e) => {
    const li = e.target.closest('li');
    if (li) flyTo(Number(li.dataset.index));
  });
  $('subgraph').addEventListener('change', (e) => showSubgraph(Number(e.target.value)));
  $('colour-by').addEventListener('change', styleNodes);
  $('size-by').addEventListener('change', styleNodes);
  $('show-labels').addEventListener('change', (e) => state.labels.setVisible(e.target.checked));
  window.addEventListener('resize', () => { state.labels.invalidate(); wake(); });
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'wheel', 'touchstart', 'touchmove'])
    $('stage').addEventListener(type, () => wake(), { passive: true, capture: true });
}

// --- start ------------------------------------------------------------------------

async function start() {
  setStatus('loading the graph…');
  const data = await loadGraph();
  timings.loaded = performance.now() - started;
  state.data = data;
  const n = data.summary.nodes;
  document.title = `${data.summary.title} – vmrb view`;
  $('title').textContent = data.summary.name && data.summary.name !== data.summary.title ? `${data.summary.name}` : data.summary.title;
  const { space, scale } = toSpace(data.positions, n);
  state.space = space;
  state.baseSizes = baseSizes(data, scale);
  state.colours = data.nodeColours.slice();
  state.sizes = state.baseSizes.slice();
  state.edgeOrder = shuffledOrder(data.summary.edges);
  state.neighbours = incidence(data.edges, n);

  state.edgeLayer = new EdgeLayer($('edges'));
  state.edgeLayer.onComplete = () => {
    if (!timings.complete) {
      state.edgeLayer.sync();
      timings.complete = performance.now() - started;
    }
    resolveComplete();
  };
  state.labels = new Labels($('labels'), data, state);
  state.cosmos = new Cosmos($('points'), {
    backgroundColor: [0, 0, 0, 0],
    spaceSize: SPACE,
    enableSimulation: false,
    rescalePositions: false,
    scalePointsOnZoom: true,
    pixelRatio: window.devicePixelRatio || 1,
    renderLinks: false,
    enableDrag: false,
    fitViewOnInit: false,
    transitionDuration: 0,
    attribution: '',
    pointGreyoutOpacity: 0.15,
    renderHoveredPointRing: true,
    hoveredPointRingColor: '#222',
    outlinedPointRingColor: '#000',
    hoveredPointCursor: 'pointer',
    onPointMouseOver: (local, _pos, event) => showTooltip(state.shown[local], event),
    onPointMouseOut: hideTooltip,
    onPointClick: (local) => select(state.shown[local]),
    onBackgroundClick: () => select(-1),
  });
  await state.cosmos.ready;
  timings.rendererReady = performance.now() - started;
  fillPickers(data.summary);
  wireControls();
  await showSubgraph(0);
  timings.prepared = performance.now() - started;
  requestAnimationFrame(frameLoop);
  await nextFrame();
  state.edgeLayer.sync();
  timings.firstFrame = performance.now() - started;
  setStatus('');
  document.body.dataset.state = 'ready';
  resolveReady();
  await complete;
  document.body.dataset.state = 'complete';
}

/// What the browser tests and the benchmark ask of the page.
window.vmrbView = {
  ready,
  get complete() { return complete; },
  timings,
  state,
  /// Where global node i is, in CSS pixels of the page.
  nodeOnPage(i) {
    const stage = $('stage').getBoundingClientRect();
    const p = screenOf(i, currentTransform());
    return [stage.left + p[0], stage.top + p[1]];
  },
  nodeDiameterOnPage(i) {
    return Math.abs(currentTransform()[0]) * state.sizes[i];
  },
  /// Zooms by factor about the stage's centre and waits for the frame that
  /// shows it, finished by the GPU; resolves to that time in ms.
  async zoomStep(factor) {
    const t0 = performance.now();
    complete = new Promise((r) => { resolveComplete = r; });
    wake();
    state.cosmos.setZoomLevel(state.cosmos.getZoomLevel() * factor, 0);
    await nextFrame();
    state.edgeLayer.sync();
    return performance.now() - t0;
  },
  /// Waits until every edge of the view is drawn; resolves to the time in ms.
  async drawnWhole() {
    const t0 = performance.now();
    await complete;
    state.edgeLayer.sync();
    return performance.now() - t0;
  },
  showSubgraph,
  select,
  flyTo,
};

start().catch((error) => {
  setStatus(`The graph could not be shown: ${error.message}`);
  document.body.dataset.state = 'failed';
  console.error(error);
});
