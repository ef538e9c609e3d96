// The page of vmrb view in a real browser (headless Chromium, software
// WebGL), on both samples: it draws every node in its colour, shows a
// node's label on hover, finds a node and flies to it, shows one subgraph
// alone, selects a node with its neighbours, colours by a property.
// Skipped (status 77) where no Chromium is installed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { examples, launchBrowser, openPage, skipReason, startViewer, stopViewer, tool } from './support.mjs';

const skip = skipReason();
if (skip) {
  console.log(`skipped: ${skip}`);
  process.exit(77);
}

/// What the file says, read by the tool's own JSON dump: colours, labels,
/// subgraph members, sizes.
function expected(file) {
  const doc = JSON.parse(execFileSync(tool, ['dump', '--json', file], { maxBuffer: 1 << 26 }));
  const root = doc.graphs[0];
  const prop = (name) => root.properties.find((p) => p.name === name);
  const value = (p, i) => (String(i) in p.nodeValues ? p.nodeValues[String(i)] : p.nodeDefault);
  const colour = prop('viewColor'), label = prop('viewLabel');
  return {
    count: doc.nodes,
    colourOf: (i) => value(colour, i),
    labelOf: (i) => value(label, i),
    graphs: doc.graphs,
  };
}

/// The red, green and blue of one pixel of the page, from a 1x1 PNG
/// screenshot (its one row is as good as unfiltered: there is no neighbour
/// to predict from).
async function pixel(page, x, y) {
  const png = await page.screenshot({ clip: { x: Math.floor(x), y: Math.floor(y), width: 1, height: 1 }, type: 'png' });
  let at = 8;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    if (type === 'IDAT') data.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  return [...raw.subarray(1, 4)];
}

/// Nodes whose disc lies clear of every other node by some pixels, so that
/// the pixel at their centre can only be theirs.
async function clearNodes(page, wanted) {
  return page.evaluate((wanted) => {
    const v = window.vmrbView;
    const shown = [...v.state.shown];
    const at = shown.map((i) => v.nodeOnPage(i)), r = shown.map((i) => v.nodeDiameterOnPage(i) / 2);
    const stage = document.getElementById('stage').getBoundingClientRect();
    const clear = [];
    for (let k = 0; k < shown.length && clear.length < wanted; k++) {
      if (r[k] < 4 || at[k][0] < stage.left + 5 || at[k][1] < stage.top + 5 || at[k][0] > stage.right - 5 || at[k][1] > stage.bottom - 5) continue;
      let alone = true;
      for (let j = 0; j < shown.length && alone; j++)
        if (j !== k && Math.hypot(at[j][0] - at[k][0], at[j][1] - at[k][1]) < r[j] + r[k] + 3) alone = false;
      if (alone) clear.push({ index: shown[k], x: at[k][0], y: at[k][1] });
    }
    return clear;
  }, wanted);
}

async function labelsOff(page) {
  await page.click('#show-labels');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const samples = ['karate.vmrb', 'lesmis.vmrb'];
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

for (const name of samples) {
  describe(name, () => {
    const file = join(examples, name);
    const truth = expected(file);
    let viewer, page;
    before(async () => {
      viewer = await startViewer(file);
      page = await openPage(browser, viewer);
      await page.evaluate(() => window.vmrbView.complete);
    });
    after(async () => {
      await page?.close();
      const end = await stopViewer(viewer);
      assert.deepEqual(end, { code: 0, signal: null });
    });

    test('loads the whole graph', async () => {
      const counts = await page.$eval('#counts', (e) => e.textContent);
      const edges = truth.graphs[0].edges.length;
      assert.match(counts, new RegExp(`^${truth.count} nodes, ${edges} edges`));
      assert.equal(await page.evaluate(() => window.vmrbView.state.shown.length), truth.count);
    });

    test("the pixel at a node's centre has the node's colour", async () => {
      await labelsOff(page);
      await page.mouse.move(1199, 799);
      const nodes = await clearNodes(page, 6);
      assert.ok(nodes.length >= 3, `only ${nodes.length} nodes stand clear`);
      for (const n of nodes) {
        const colour = truth.colourOf(n.index);
        assert.deepEqual(await pixel(page, n.x, n.y), colour.slice(0, 3), `node ${n.index} at ${n.x}, ${n.y}`);
      }
      await labelsOff(page);
    });

    test("hovering a node shows its label", async () => {
      const [n] = await clearNodes(page, 1);
      await page.mouse.move(n.x, n.y);
      await page.waitForFunction(() => !document.getElementById('tooltip').hidden, { timeout: 20000 });
      await page.waitForFunction((label) => document.querySelector('#tooltip .label').textContent === label,
        { timeout: 20000 }, truth.labelOf(n.index));
      await page.mouse.move(1199, 799);
    });

    test('the search flies to a node and selects it', async () => {
      // The last node: found by its whole label.
      const target = truth.count - 1;
      const label = truth.labelOf(target);
      const before = await page.evaluate(() => window.vmrbView.state.cosmos.getZoomLevel());
      await page.click('#search', { clickCount: 3 });
      await page.type('#search', label);
      await page.keyboard.press('Enter');
      await page.waitForFunction((label) => document.querySelector('#selection .label')?.textContent === label, { timeout: 20000 }, label);
      await new Promise((r) => setTimeout(r, 1200));
      const { at, zoom, centre } = await page.evaluate((i) => {
        const r = document.getElementById('stage').getBoundingClientRect();
        return { at: window.vmrbView.nodeOnPage(i), zoom: window.vmrbView.state.cosmos.getZoomLevel(), centre: [r.left + r.width / 2, r.top + r.height / 2] };
      }, target);
      assert.ok(zoom > before, `zoom ${before} -> ${zoom}`);
      assert.ok(Math.hypot(at[0] - centre[0], at[1] - centre[1]) < 5, `node at ${at}, stage centre ${centre}`);
    });

    test('the subgraph picker shows only its nodes', async () => {
      const sub = truth.graphs[1];
      await page.select('#subgraph', String(sub.id));
      await page.waitForFunction((n) => window.vmrbView.state.shown.length === n, { timeout: 20000 }, sub.nodes.length);
      const shown = await page.evaluate(() => [...window.vmrbView.state.shown].sort((a, b) => a - b));
      assert.deepEqual(shown, sub.nodes);
      assert.match(await page.$eval('#counts', (e) => e.textContent), new RegExp(`^${sub.nodes.length} nodes, ${sub.edges.length} edges in subgraph ${sub.id}`));
      // Where a node outside the subgraph would be drawn, only the background shows.
      await labelsOff(page);
      await page.evaluate(() => window.vmrbView.complete);
      const outside = await page.evaluate((members) => {
        const v = window.vmrbView, inside = new Set(members);
        const stage = document.getElementById('stage').getBoundingClientRect();
        for (let i = 0; i < v.state.data.summary.nodes; i++) {
          if (inside.has(i)) continue;
          const [x, y] = v.nodeOnPage(i);
          if (x < stage.left || y < stage.top || x > stage.right || y > stage.bottom) continue;
          const near = members.some((j) => Math.hypot(v.nodeOnPage(j)[0] - x, v.nodeOnPage(j)[1] - y) < v.nodeDiameterOnPage(j) / 2 + 4);
          if (!near) return { i, x, y };
        }
        return null;
      }, sub.nodes);
      if (outside) {
        const [r, g, b] = await pixel(page, outside.x, outside.y);
        // Background, or an edge of the subgraph passing by: never the hidden node's colour.
        assert.notDeepEqual([r, g, b], truth.colourOf(outside.i).slice(0, 3), `hidden node ${outside.i}`);
      }
      await labelsOff(page);
      await page.select('#subgraph', '0');
      await page.waitForFunction((n) => window.vmrbView.state.shown.length === n, { timeout: 20000 }, truth.count);
    });

    test('a click selects a node and highlights its neighbours', async () => {
      await page.mouse.move(1199, 799);
      const [n] = await clearNodes(page, 1);
      await page.mouse.click(n.x, n.y);
      await page.waitForFunction((label) => document.querySelector('#selection .label')?.textContent === label, { timeout: 20000 }, truth.labelOf(n.index));
      const neighbours = new Set();
      const doc = truth.graphs[0];
      const ends = JSON.parse(execFileSync(tool, ['dump', '--json', file])).edges;
      for (const e of doc.edges) { const [s, t] = ends[e]; if (s === n.index) neighbours.add(t); if (t === n.index) neighbours.add(s); }
      neighbours.delete(n.index);
      assert.match(await page.$eval('#selection', (e) => e.textContent), new RegExp(`${neighbours.size} neighbours?`));
      const highlighted = await page.evaluate(() => window.vmrbView.state.cosmos.config.highlightedPointIndices.length);
      assert.equal(highlighted, neighbours.size + 1);
      await page.mouse.click(5, 795);
      await page.waitForFunction(() => document.getElementById('selection').textContent === '', { timeout: 20000 });
    });

    test('colours by a chosen property, with a legend', async () => {
      const categorical = await page.evaluate(() => window.vmrbView.state.data.summary.properties.find((p) => p.by === 'category' && p.name !== 'viewLabel')?.name);
      if (!categorical) return;
      await page.select('#colour-by', categorical);
      await page.waitForFunction(() => document.querySelectorAll('#legend .swatch').length > 1, { timeout: 20000 });
      const legend = await page.$eval('#legend', (e) => e.textContent);
      assert.match(legend, new RegExp(`Colour by ${categorical}`));
      await page.select('#colour-by', '');
      await page.waitForFunction(() => document.getElementById('legend').textContent === '', { timeout: 20000 });
    });

    if (name === 'lesmis.vmrb' && process.env.VMRB_VIEW_SCREENSHOT) {
      test('makes the screenshot of the README', async () => {
        await page.select('#colour-by', '');
        await page.click('#search', { clickCount: 3 });
        await page.type('#search', 'Valj');
        // Valjean, node 10, with his neighbours.
        await page.evaluate(() => window.vmrbView.select(10));
        await page.mouse.move(1199, 799);
        await page.evaluate(() => window.vmrbView.complete);
        await page.screenshot({ path: process.env.VMRB_VIEW_SCREENSHOT });
      });
    }
  });
}
