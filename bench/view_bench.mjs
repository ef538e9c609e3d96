// The viewer's benchmark: for each graph file, the time from starting
// `vmrb view` to the page's first frame and to its first complete frame
// (every edge drawn), and the frame time of a zoom step, in headless
// Chromium with software WebGL (SwiftShader). Each run starts its own
// browser before the clock starts: its start-up is not the viewer's (and
// one browser loading the largest graph again and again has had its tab
// crash here, the software GPU's memory, it seems, not given back).
//   node bench/view_bench.mjs [--runs N] FILE...
// Prints one key=value block per file, times in seconds.
import { performance } from 'node:perf_hooks';
import { launchBrowser, openPage, skipReason, startViewer, stopViewer } from '../tests/view/support.mjs';

const args = process.argv.slice(2);
let runs = 3;
if (args[0] === '--runs') { runs = Number(args[1]); args.splice(0, 2); }
const why = skipReason();
if (why) {
  console.error(`view bench: ${why}`);
  process.exit(77);
}

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const ZOOM_STEPS = 6;

async function once(file) {
  const browser = await launchBrowser();
  const startedAt = performance.timeOrigin + performance.now();
  const viewer = await startViewer(file);
  const linkAt = performance.timeOrigin + performance.now();
  const page = await openPage(browser, viewer);
  await page.evaluate(() => window.vmrbView.complete);
  const t = await page.evaluate(() => ({ origin: performance.timeOrigin, ...window.vmrbView.timings }));
  // Zoom in by 1.25 a step about the centre: the frame that shows each step
  // (points and the first pass of edges, finished by the GPU), then the
  // time until that view has every edge.
  const frames = [], wholes = [];
  for (let k = 0; k < ZOOM_STEPS; k++) {
    frames.push(await page.evaluate(() => window.vmrbView.zoomStep(1.25)));
    wholes.push(await page.evaluate(() => window.vmrbView.drawnWhole()));
  }
  const summary = await page.evaluate(() => window.vmrbView.state.data.summary);
  await page.close();
  await stopViewer(viewer);
  await browser.close();
  return {
    nodes: summary.nodes, edges: summary.edges,
    link: (linkAt - startedAt) / 1000,
    loaded: (t.origin + t.loaded - startedAt) / 1000,
    prepared: (t.origin + t.prepared - startedAt) / 1000,
    first: (t.origin + t.firstFrame - startedAt) / 1000,
    // The first frame may already hold every edge.
    complete: (t.origin + Math.max(t.complete, t.firstFrame) - startedAt) / 1000,
    zoomFrame: median(frames) / 1000,
    zoomFrameMax: Math.max(...frames) / 1000,
    zoomWhole: median(wholes.map((w, k) => w + frames[k])) / 1000,
  };
}

{
  for (const file of args) {
    const results = [];
    for (let r = 0; r < runs; r++) results.push(await once(file));
    const m = (key) => median(results.map((x) => x[key])).toFixed(3);
    console.log(`file=${file}\nnodes=${results[0].nodes}\nedges=${results[0].edges}\nruns=${runs}`);
    for (const key of ['link', 'loaded', 'prepared', 'first', 'complete', 'zoomFrame', 'zoomFrameMax', 'zoomWhole']) console.log(`${key}=${m(key)}`);
    console.log();
  }
}
