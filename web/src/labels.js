// Node labels on a 2D canvas over the stage, drawn where they fit: the
// largest nodes first, each label only where it overlaps no label already
// placed (a grid of occupied cells), and never more than a screenful.

const FONT_PX = 12;
const CELL = 8;
const MAX_LABELS = 200;
const MAX_SCANNED = 20000;

export class Labels {
  constructor(canvas, data, state) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.data = data;
    this.state = state;
    this.visible = true;
    this.dirty = true;
    this.selection = null;
    this.order = null;
  }

  invalidate() { this.dirty = true; }
  setVisible(on) { this.visible = on; this.dirty = true; }
  setSelection(nodes) { this.selection = nodes; this.dirty = true; }

  /// The nodes shown, largest first: those are labelled first.
  setShown(nodes) {
    const sizes = this.state.sizes;
    this.order = Uint32Array.from(nodes).sort((a, b) => sizes[b] - sizes[a] || a - b);
    this.dirty = true;
  }

  draw(t, width, height, ratio) {
    this.dirty = false;
    const c = this.canvas, g = this.context;
    const w = Math.round(width * ratio), h = Math.round(height * ratio);
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, w, h);
    if (!this.visible || !this.order || !this.data.summary.labelled) return;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.font = `${FONT_PX}px system-ui, sans-serif`;
    g.textBaseline = 'middle';
    const cols = Math.ceil(width / CELL) + 1, rows = Math.ceil(height / CELL) + 1;
    const used = new Uint8Array(cols * rows);
    const { space, sizes } = this.state;
    const scale = Math.abs(t[0]);
    const candidates = this.selection ? this.selection : this.order;
    let placed = 0;
    for (let k = 0, scanned = 0; k < candidates.length && placed < MAX_LABELS && scanned < MAX_SCANNED; k++) {
      const i = candidates[k];
      const x = space[2 * i] * t[0] + t[2], y = space[2 * i + 1] * t[1] + t[3];
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      scanned++;
      const r = Math.min(32, (sizes[i] * scale) / 2);
      const lx = x + r + 3;
      // Most candidates of a crowded view fail here, before the costly measure.
      const first = Math.floor(y / CELL) * cols + Math.floor(lx / CELL);
      if (lx >= width || used[first]) continue;
      const text = this.data.labels.get(i);
      if (!text) continue;
      const tw = g.measureText(text).width;
      const c0 = Math.max(0, Math.floor(lx / CELL)), c1 = Math.min(cols - 1, Math.floor((lx + tw) / CELL));
      const r0 = Math.max(0, Math.floor((y - FONT_PX / 2) / CELL)), r1 = Math.min(rows - 1, Math.floor((y + FONT_PX / 2) / CELL));
      let free = true;
      for (let rr = r0; rr <= r1 && free; rr++) for (let cc = c0; cc <= c1; cc++) if (used[rr * cols + cc]) { free = false; break; }
      if (!free) continue;
      for (let rr = r0; rr <= r1; rr++) for (let cc = c0; cc <= c1; cc++) used[rr * cols + cc] = 1;
      // A pale box behind the text: far cheaper for a canvas than a stroked halo.
      g.fillStyle = 'rgba(255,255,255,0.75)';
      g.fillRect(lx - 1, y - FONT_PX / 2 - 1, tw + 2, FONT_PX + 2);
      g.fillStyle = '#222';
      g.fillText(text, lx, y);
      placed++;
    }
  }
}
