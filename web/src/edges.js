// The edge layer: every edge as a thin quad, in its colour, on a WebGL 2
// canvas under the points. A million edges are more than a software
// rasteriser draws in one frame (seconds for the overview of a large
// graph), so a view is drawn progressively: the edges are kept in a fixed
// shuffled order, each frame adds the next chunk on top of what the canvas
// already holds (preserveDrawingBuffer), and any change of view starts over.
// The first frame of a view thus shows an even sample of all edges at once,
// and the picture fills in while the view rests. Each chunk is waited for
// (the GPU works behind the page's back, so only then is its cost known)
// and the next one sized to the frame's time budget. Many edges are drawn
// as one-pixel lines, few as quads of some width.

const VERTEX = `#version 300 es
in vec2 corner;
in vec4 ends;
in vec4 colour;
uniform vec4 transform; // screen = space * transform.xy + transform.zw (CSS px)
uniform vec2 viewport;  // CSS px
uniform float width;
uniform float alpha;
out vec4 shade;
void main() {
  vec2 a = ends.xy * transform.xy + transform.zw;
  vec2 b = ends.zw * transform.xy + transform.zw;
  vec2 d = b - a;
  float len = length(d);
  vec2 dir = len > 0.0 ? d / len : vec2(1.0, 0.0);
  vec2 normal = vec2(-dir.y, dir.x);
  vec2 p = mix(a, b, corner.x) + normal * (corner.y - 0.5) * width;
  vec2 clip = p / viewport * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
  shade = vec4(colour.rgb, colour.a * alpha);
}`;

// Lines: two vertices an edge, each its end and the edge's colour, so that a
// chunk is a plain range of vertices (re-pointing instanced attributes at
// each chunk makes the driver convert the whole buffer again).
const LINE_VERTEX = `#version 300 es
in vec2 at;
in vec4 colour;
uniform vec4 transform;
uniform vec2 viewport;
uniform float alpha;
out vec4 shade;
void main() {
  vec2 p = at * transform.xy + transform.zw;
  vec2 clip = p / viewport * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
  shade = vec4(colour.rgb, colour.a * alpha);
}`;

const FRAGMENT = `#version 300 es
precision mediump float;
in vec4 shade;
out vec4 colour;
void main() { colour = vec4(shade.rgb * shade.a, shade.a); }`;

const FIRST_CHUNK = 20000;
const MIN_CHUNK = 2000;
const FRAME_BUDGET_MS = 100;
const FIRST_SHARE = 0.4;
/// Above this many edges they are drawn as lines, below as quads.
const LINES_ABOVE = 20000;

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
  return shader;
}

/// A shuffled order of 0 .. n-1, the same on every load.
export function shuffledOrder(n) {
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  let s = 0x9e3779b9;
  for (let i = n - 1; i > 0; i--) {
    s ^= s << 13; s ^= s >>> 17; s ^= s << 5;
    const j = (s >>> 0) % (i + 1);
    const t = order[i]; order[i] = order[j]; order[j] = t;
  }
  return order;
}

export class EdgeLayer {
  constructor(canvas) {
    this.canvas = canvas;
    const gl = canvas.getContext('webgl2', { antialias: false, preserveDrawingBuffer: true, premultipliedAlpha: true, alpha: true });
    if (!gl) throw new Error('this browser has no WebGL 2');
    this.gl = gl;
    const link = (vertex) => {
      const program = gl.createProgram();
      gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertex));
      gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      return program;
    };
    const program = link(VERTEX);
    this.program = program;
    this.lineProgram = link(LINE_VERTEX);
    this.lineLoc = {
      at: gl.getAttribLocation(this.lineProgram, 'at'),
      colour: gl.getAttribLocation(this.lineProgram, 'colour'),
      transform: gl.getUniformLocation(this.lineProgram, 'transform'),
      viewport: gl.getUniformLocation(this.lineProgram, 'viewport'),
      alpha: gl.getUniformLocation(this.lineProgram, 'alpha'),
    };
    this.lineVao = gl.createVertexArray();
    this.lineBuffer = gl.createBuffer();
    gl.bindVertexArray(this.lineVao);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.lineBuffer);
    gl.enableVertexAttribArray(this.lineLoc.at);
    gl.vertexAttribPointer(this.lineLoc.at, 2, gl.FLOAT, false, 12, 0);
    gl.enableVertexAttribArray(this.lineLoc.colour);
    gl.vertexAttribPointer(this.lineLoc.colour, 4, gl.UNSIGNED_BYTE, true, 12, 8);
    this.loc = {
      corner: gl.getAttribLocation(program, 'corner'),
      ends: gl.getAttribLocation(program, 'ends'),
      colour: gl.getAttribLocation(program, 'colour'),
      transform: gl.getUniformLocation(program, 'transform'),
      viewport: gl.getUniformLocation(program, 'viewport'),
      width: gl.getUniformLocation(program, 'width'),
      alpha: gl.getUniformLocation(program, 'alpha'),
    };
    this.vao = gl.createVertexArray();
    gl.bindVertexArray(this.vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, null);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    // A quad's four corners, then a line's two ends.
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(this.loc.corner);
    gl.vertexAttribPointer(this.loc.corner, 2, gl.FLOAT, false, 0, 0);
    this.layers = { all: this.makeLayer(), highlight: this.makeLayer() };
    this.chunk = FIRST_CHUNK;
    this.width = 1;
    this.dimmed = false;
    this.key = '';
    this.drawn = 0;
    this.highlightDrawn = false;
    this.perEdge = undefined;
    this.latency = undefined;
    this.frames = 0;
    this.asLines = false;
    this.onComplete = null;
  }

  makeLayer() {
    const gl = this.gl;
    return { ends: gl.createBuffer(), colours: gl.createBuffer(), count: 0 };
  }

  fill(layer, space, edges, colours, indices) {
    const gl = this.gl;
    const n = indices.length;
    const ends = new Float32Array(4 * n);
    const rgba = new Uint8Array(4 * n);
    for (let k = 0; k < n; k++) {
      const e = indices[k];
      const s = edges[2 * e], t = edges[2 * e + 1];
      ends[4 * k] = space[2 * s]; ends[4 * k + 1] = space[2 * s + 1];
      ends[4 * k + 2] = space[2 * t]; ends[4 * k + 3] = space[2 * t + 1];
      rgba[4 * k] = colours[4 * e]; rgba[4 * k + 1] = colours[4 * e + 1];
      rgba[4 * k + 2] = colours[4 * e + 2]; rgba[4 * k + 3] = colours[4 * e + 3];
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, layer.ends);
    gl.bufferData(gl.ARRAY_BUFFER, ends, gl.STATIC_DRAW);
    gl.bindBuffer(gl.ARRAY_BUFFER, layer.colours);
    gl.bufferData(gl.ARRAY_BUFFER, rgba, gl.STATIC_DRAW);
    layer.count = n;
  }

  fillLines(space, edges, colours, indices) {
    const gl = this.gl;
    const n = indices.length;
    const bytes = new ArrayBuffer(24 * n);
    const f = new Float32Array(bytes), u = new Uint8Array(bytes);
    for (let k = 0; k < n; k++) {
      const e = indices[k];
      const s = edges[2 * e], t = edges[2 * e + 1];
      f[6 * k] = space[2 * s]; f[6 * k + 1] = space[2 * s + 1];
      f[6 * k + 3] = space[2 * t]; f[6 * k + 4] = space[2 * t + 1];
      for (let c = 0; c < 4; c++) {
        u[24 * k + 8 + c] = colours[4 * e + c];
        u[24 * k + 20 + c] = colours[4 * e + c];
      }
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, this.lineBuffer);
    gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.STATIC_DRAW);
    this.layers.all.count = n;
  }

  drawLines(first, count, alpha, transform, w, h) {
    const gl = this.gl;
    gl.useProgram(this.lineProgram);
    gl.bindVertexArray(this.lineVao);
    gl.uniform4f(this.lineLoc.transform, ...transform);
    gl.uniform2f(this.lineLoc.viewport, w, h);
    gl.uniform1f(this.lineLoc.alpha, alpha);
    gl.drawArrays(gl.LINES, 2 * first, 2 * count);
    gl.useProgram(this.program);
    gl.bindVertexArray(this.vao);
  }

  /// The edges to draw (indices into edges, in drawing order) with node
  /// positions in space units.
  setEdges(space, edges, colours, indices) {
    this.asLines = indices.length > LINES_ABOVE;
    if (this.asLines) this.fillLines(space, edges, colours, indices);
    else this.fill(this.layers.all, space, edges, colours, indices);
    this.width = 1.5;
    this.restart();
  }

  /// Edges drawn on top at full strength while the others are dimmed
  /// (a selected node's); null for none.
  setHighlight(space, edges, colours, indices) {
    this.dimmed = indices !== null;
    this.fill(this.layers.highlight, space, edges, colours, indices || []);
    this.restart();
  }

  restart() {
    this.key = '';
  }

  get complete() {
    return this.drawn >= this.layers.all.count && this.highlightDrawn;
  }

  drawRange(layer, first, count, alpha, width) {
    const gl = this.gl;
    gl.bindBuffer(gl.ARRAY_BUFFER, layer.ends);
    gl.enableVertexAttribArray(this.loc.ends);
    gl.vertexAttribPointer(this.loc.ends, 4, gl.FLOAT, false, 16, 16 * first);
    gl.vertexAttribDivisor(this.loc.ends, 1);
    gl.bindBuffer(gl.ARRAY_BUFFER, layer.colours);
    gl.enableVertexAttribArray(this.loc.colour);
    gl.vertexAttribPointer(this.loc.colour, 4, gl.UNSIGNED_BYTE, true, 4, 4 * first);
    gl.vertexAttribDivisor(this.loc.colour, 1);
    gl.uniform1f(this.loc.alpha, alpha);
    gl.uniform1f(this.loc.width, width);
    gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, count);
  }

  /// The next chunk: what the budget holds, less the wait's own round trip
  /// (but at least as much again as the wait), at the cost an edge had lately.
  sizeChunk(spent, count) {
    const latency = this.latency || 0;
    const perEdge = Math.max(1e-6, (spent - latency) / count);
    this.perEdge = this.perEdge === undefined ? perEdge : (this.perEdge + perEdge) / 2;
    const room = Math.max(FRAME_BUDGET_MS - latency, latency);
    this.chunk = Math.round(Math.min(1 << 22, Math.max(MIN_CHUNK, room / this.perEdge)));
  }

  /// Draws the next part of the view; transform maps space units to CSS
  /// pixels. Called once a frame.
  frame(transform, cssWidth, cssHeight, ratio) {
    const gl = this.gl;
    const w = Math.max(1, Math.round(cssWidth * ratio)), h = Math.max(1, Math.round(cssHeight * ratio));
    const key = `${transform.join(',')},${w},${h}`;
    if (key !== this.key) {
      if (this.canvas.width !== w || this.canvas.height !== h) {
        this.canvas.width = w;
        this.canvas.height = h;
      }
      this.key = key;
      this.drawn = 0;
      this.highlightDrawn = false;
      gl.viewport(0, 0, w, h);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
    } else if (this.complete) {
      return false;
    }
    gl.useProgram(this.program);
    gl.bindVertexArray(this.vao);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    const scaled = transform.map((v) => v * ratio);
    gl.uniform4f(this.loc.transform, ...scaled);
    gl.uniform2f(this.loc.viewport, w, h);
    const all = this.layers.all;
    if (this.drawn < all.count) {
      // The first chunk of a view shares its frame with the points and
      // comes while the view may still be moving: a smaller one.
      const wanted = this.drawn === 0 ? Math.max(MIN_CHUNK, Math.round(this.chunk * FIRST_SHARE)) : this.chunk;
      const count = Math.min(wanted, all.count - this.drawn);
      // What is queued already (a clear, the points) is not the edges' cost,
      // nor is the round trip of a wait itself, measured now and then.
      this.sync();
      if (this.frames++ % 8 === 0) {
        const l0 = performance.now();
        this.sync();
        const latency = performance.now() - l0;
        this.latency = this.latency === undefined ? latency : (this.latency + latency) / 2;
      }
      const t0 = performance.now();
      if (this.asLines) this.drawLines(this.drawn, count, this.dimmed ? 0.15 : 1, scaled, w, h);
      else this.drawRange(all, this.drawn, count, this.dimmed ? 0.15 : 1, this.width * ratio);
      this.drawn += count;
      this.sync();
      this.sizeChunk(performance.now() - t0, count);
    }
    // A selection's edges go on top of every chunk: later chunks would
    // cover them otherwise.
    if (this.layers.highlight.count > 0) this.drawRange(this.layers.highlight, 0, this.layers.highlight.count, 1, 2.5 * ratio);
    if (this.drawn >= all.count && !this.highlightDrawn) {
      this.highlightDrawn = true;
      if (this.onComplete) this.onComplete();
    }
    return true;
  }

  /// Waits for the GPU to finish what was asked of it (reading one pixel
  /// makes the driver finish the frame): for measurements only.
  sync() {
    const px = new Uint8Array(4);
    this.gl.readPixels(0, 0, 1, 1, this.gl.RGBA, this.gl.UNSIGNED_BYTE, px);
  }
}
