// Colour and size by a property: numbers on a colour ramp (and a size
// range), categories in a palette of distinct colours, with the legend.

// viridis at five stops: perceptually even and readable in grey.
const RAMP = [[68, 1, 84], [59, 82, 139], [33, 145, 140], [94, 201, 98], [253, 231, 37]];
// Tableau 10 and two more: distinct at a glance.
const PALETTE = [[78, 121, 167], [242, 142, 43], [225, 87, 89], [118, 183, 178], [89, 161, 79], [237, 201, 72],
  [176, 122, 161], [255, 157, 167], [156, 117, 95], [186, 176, 172], [31, 119, 180], [148, 103, 189]];
const OTHER = [200, 200, 200];

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

export function rampColour(f) {
  const x = Math.min(1, Math.max(0, Number.isFinite(f) ? f : 0)) * (RAMP.length - 1);
  const k = Math.min(RAMP.length - 2, Math.floor(x)), u = x - k;
  return RAMP[k].map((c, j) => Math.round(c + (RAMP[k + 1][j] - c) * u));
}

/// Writes the colours into rgba (4 bytes a node); returns what the legend shows.
export function colourByProperty({ meta, values }, rgba) {
  const n = values.length;
  if (meta.kind === 'number') {
    const span = meta.max - meta.min || 1;
    for (let i = 0; i < n; i++) {
      const c = rampColour((values[i] - meta.min) / span);
      rgba[4 * i] = c[0]; rgba[4 * i + 1] = c[1]; rgba[4 * i + 2] = c[2]; rgba[4 * i + 3] = 255;
    }
    return { kind: 'number' };
  }
  const listed = meta.categories.length;
  for (let i = 0; i < n; i++) {
    const c = values[i] < listed ? PALETTE[values[i] % PALETTE.length] : OTHER;
    rgba[4 * i] = c[0]; rgba[4 * i + 1] = c[1]; rgba[4 * i + 2] = c[2]; rgba[4 * i + 3] = 255;
  }
  return { kind: 'category' };
}

/// Diameters from half to three times the base size over the values' range.
export function sizeByProperty({ meta, values }, base, sizes) {
  const span = meta.max - meta.min || 1;
  let typical = 0;
  for (let i = 0; i < base.length; i++) typical += base[i];
  typical /= Math.max(1, base.length);
  for (let i = 0; i < values.length; i++) {
    const f = Math.min(1, Math.max(0, (values[i] - meta.min) / span));
    sizes[i] = typical * (0.5 + 2.5 * (Number.isFinite(f) ? f : 0));
  }
}

export function legendHtml({ meta }) {
  const title = `<p>Colour by <b>${escapeHtml(meta.name)}</b></p>`;
  if (meta.kind === 'number') {
    const stops = RAMP.map((c, k) => `rgb(${c}) ${(100 * k) / (RAMP.length - 1)}%`).join(', ');
    return `${title}<div class="ramp" data-stops="${stops}"></div><div class="ends"><span>${meta.min}</span><span>${meta.max}</span></div>`;
  }
  const rows = meta.categories.map((c, k) =>
    `<div><span class="swatch" data-colour="rgb(${PALETTE[k % PALETTE.length]})"></span>${escapeHtml(c.value || '(empty)')} <small>(${c.count})</small></div>`);
  return `${title}${rows.join('')}<div><span class="swatch" data-colour="rgb(${OTHER})"></span>other</div>`;
}

/// Paints the legend's swatches: the page's rules allow no style attribute
/// in markup, so the colours are set through the DOM.
export function paintLegend(root) {
  for (const s of root.querySelectorAll('[data-colour]')) s.style.background = s.dataset.colour;
  for (const r of root.querySelectorAll('[data-stops]')) r.style.background = `linear-gradient(to right, ${r.dataset.stops})`;
}
