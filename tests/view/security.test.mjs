// vmrb view lets in only the holder of its link, from its own address, to
// read: the token, the Host check, the methods, the paths; and it stops
// cleanly on Ctrl-C. Plain HTTP, no browser needed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import http from 'node:http';
import net from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { examples, startViewer, stopViewer, tool } from './support.mjs';

const karate = join(examples, 'karate.vmrb');

/// One request with exactly the headers given (fetch would not let the
/// Host header be set).
function request(port, path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path, method, headers: { Host: `127.0.0.1:${port}`, ...headers } }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('a running viewer', () => {
  let viewer;
  before(async () => { viewer = await startViewer(karate); });
  after(async () => { await stopViewer(viewer); });

  test('prints a link on the loopback with a 128-bit token', () => {
    assert.match(viewer.url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
  });

  test('refuses every path without the token', async () => {
    for (const path of ['/', '/index.html', '/viewer.js', '/api/graph', '/api/edges', '/api/node?index=0']) {
      const res = await request(viewer.port, path);
      assert.equal(res.status, 403, path);
      assert.match(res.body, /forbidden: open the link/);
    }
  });

  test('refuses a wrong token, in the link or the cookie', async () => {
    const wrong = viewer.token.replace(/^./, (c) => (c === '0' ? '1' : '0'));
    assert.equal((await request(viewer.port, `/?token=${wrong}`)).status, 403);
    assert.equal((await request(viewer.port, '/api/graph', { headers: { Cookie: `vmrb_view_${viewer.port}=${wrong}` } })).status, 403);
    // Another viewer's cookie (another port) is not this one's.
    assert.equal((await request(viewer.port, '/api/graph', { headers: { Cookie: `vmrb_view_1=${viewer.token}` } })).status, 403);
  });

  test('turns the link into an HttpOnly, SameSite=Strict cookie and drops it from the address', async () => {
    const res = await request(viewer.port, `/?token=${viewer.token}`);
    assert.equal(res.status, 303);
    assert.equal(res.headers.location, '/');
    assert.deepEqual(res.headers['set-cookie'], [`vmrb_view_${viewer.port}=${viewer.token}; Path=/; HttpOnly; SameSite=Strict`]);
    const page = await request(viewer.port, '/', { headers: { Cookie: `other=1; vmrb_view_${viewer.port}=${viewer.token}` } });
    assert.equal(page.status, 200);
    assert.match(page.body, /<script src="\/viewer.js">/);
    assert.match(page.headers['content-security-policy'], /default-src 'none'; script-src 'self'/);
  });

  test('refuses a foreign Host header even with the token (DNS rebinding)', async () => {
    const withToken = `/api/graph?token=${viewer.token}`;
    for (const host of ['attacker.example', `attacker.example:${viewer.port}`, `localhost.attacker.example:${viewer.port}`,
      '127.0.0.1', `127.0.0.1:${viewer.port + 1}`, `10.0.0.1:${viewer.port}`, `localhost.:${viewer.port}`]) {
      const res = await request(viewer.port, withToken, { headers: { Host: host } });
      assert.equal(res.status, 403, `Host: ${host}`);
      assert.match(res.body, /Host header/);
    }
    // No Host at all (HTTP/1.0 allows that) is refused as well.
    const bare = await new Promise((resolve, reject) => {
      const socket = net.connect(viewer.port, '127.0.0.1', () => socket.write(`GET ${withToken} HTTP/1.0\r\n\r\n`));
      let text = '';
      socket.on('data', (d) => { text += d; });
      socket.on('end', () => resolve(text));
      socket.on('error', reject);
    });
    assert.match(bare, /^HTTP\/1\.1 403 /);
    for (const host of [`127.0.0.1:${viewer.port}`, `localhost:${viewer.port}`])
      assert.equal((await request(viewer.port, withToken, { headers: { Host: host } })).status, 200, host);
  });

  test('only reads: other methods get 405', async () => {
    for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
      const res = await request(viewer.port, `/api/graph?token=${viewer.token}`, { method });
      assert.equal(res.status, 405, method);
      assert.equal(res.headers.allow, 'GET, HEAD');
    }
    const head = await request(viewer.port, `/api/graph?token=${viewer.token}`, { method: 'HEAD' });
    assert.equal(head.status, 200);
  });

  test('serves nothing of the file system', async () => {
    for (const path of ['/etc/passwd', '/../../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/examples/karate.vmrb', '/api/../../etc/passwd', '/viewerXjs', '/index.html/'])
      assert.equal((await request(viewer.port, `${path}?token=${viewer.token}`)).status, 404, path);
  });

  test('gives the graph as little-endian arrays', async () => {
    const get = (path) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: viewer.port, path: `${path}${path.includes('?') ? '&' : '?'}token=${viewer.token}` }, (res) => {
        const parts = [];
        res.on('data', (d) => parts.push(d));
        res.on('end', () => resolve(Buffer.concat(parts)));
      }).on('error', reject);
    });
    const summary = JSON.parse(await get('/api/graph'));
    assert.equal(summary.nodes, 34);
    assert.equal(summary.edges, 78);
    assert.equal((await get('/api/positions')).length, 34 * 8);
    const colours = await get('/api/node-colours');
    // Node 0, "Mr. Hi", is in the blue club, (52,101,164,255).
    assert.deepEqual([...colours.subarray(0, 4)], [52, 101, 164, 255]);
    const edges = await get('/api/edges');
    assert.equal(edges.length, 78 * 8);
    const labels = await get('/api/labels');
    const start = labels.readUInt32LE(0), end = labels.readUInt32LE(4);
    assert.equal(labels.subarray(35 * 4 + start, 35 * 4 + end).toString(), 'Mr. Hi');
    const node = JSON.parse(await get('/api/node?index=33'));
    assert.equal(node.label, 'John A.');
    assert.ok(node.properties.some((p) => p.name === 'club' && p.value === 'Officer'));
    assert.equal((await get('/api/subgraph?id=1')).length, 17 * 4);
  });
});

describe('the command', () => {
  test('stops cleanly on SIGINT with status 0 and says so', async () => {
    const viewer = await startViewer(karate);
    const { code, signal } = await stopViewer(viewer);
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.match(viewer.stderr(), /vmrb: stopped serving .*karate\.vmrb\n$/);
    await assert.rejects(request(viewer.port, '/'), /ECONNREFUSED/);
  });

  test('stops cleanly on SIGTERM too', async () => {
    const viewer = await startViewer(karate);
    viewer.child.kill('SIGTERM');
    assert.deepEqual(await viewer.exited, { code: 0, signal: null });
  });

  test('fails with status 1 on a port already in use', async () => {
    const first = await startViewer(karate);
    const second = spawnSync(tool, ['view', karate, '--no-browser', '--port', String(first.port)], { encoding: 'utf8', timeout: 60000 });
    await stopViewer(first);
    assert.equal(second.status, 1);
    assert.match(second.stderr, new RegExp(`vmrb: cannot listen on 127\\.0\\.0\\.1:${first.port}: Address already in use`));
  });

  test('fails with status 1 on a graph id the file lacks', () => {
    const run = spawnSync(tool, ['view', karate, '--no-browser', '--graph', '7'], { encoding: 'utf8', timeout: 60000 });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /karate\.vmrb: no graph of id 7/);
  });

  test('warns when told to listen beyond the loopback', async () => {
    const viewer = await startViewer(karate, ['--bind', '0.0.0.0']);
    const ok = await request(viewer.port, `/api/graph?token=${viewer.token}`);
    await stopViewer(viewer);
    assert.equal(ok.status, 200);
    assert.match(viewer.stderr(), /vmrb: warning: listening on 0\.0\.0\.0, not only on this machine's loopback/);
  });
});
