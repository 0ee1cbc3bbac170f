// When the page's process ends (a crash, or the system ending it), the app loads its interface in
// a new one instead of leaving an empty window, but not without end: three times a minute at most.
// WebDriver ends its session with the page's process, so this test watches the processes, the
// app's own output, and the request each freshly started interface sends to its last host.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { commandName, launchApp, sleep, startHttpServer, waitFor, type App, type TestServer } from '../lib/index.js';

const WEB_PROCESS = 'WebKitWebProces'; // the command name, cut to 15 characters

describe("the page's process ending", () => {
  let app: App;
  let appPid: number;
  let lastHost: TestServer;
  /**
   * Connection probes (requests for the root) the interface made to its last host: one each time
   * it starts and connects. After connecting it also asks for the catalog, which is not counted.
   */
  let probes = 0;
  before(async () => {
    lastHost = await startHttpServer((req, res) => {
      if (req.url === '/') probes++;
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ cluster_name: 'probe', version: { number: '2.19.0', distribution: 'opensearch' } }));
    });
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
    await lastHost?.close();
  });

  async function webProcesses(): Promise<number[]> {
    const all = await app.appProcesses();
    const names = await Promise.all(all.map((pid) => commandName(pid).catch(() => '')));
    return all.filter((_, i) => names[i] === WEB_PROCESS);
  }

  const lines = (text: string) => app.log().split('\n').filter((line) => line.includes(text)).length;

  test('the interface is loaded again in a new process, three times a minute at most', async () => {
    const reloaded = "the page's process ended (it crashed); reloading the interface";
    const refused = 'again; not reloading the interface';
    // Every start of the interface connects to the last host, which tells this test that the
    // page runs in its new process.
    await app.browser.execute(`localStorage.setItem('last_host', JSON.stringify(arguments[0]));`, lastHost.url);
    await app.restart();
    appPid = await app.appPid();
    await waitFor('the interface connected to its last host', () => probes > 0 || undefined, 20000);
    // Only a web process that has finished starting is ended: WebKit stops the whole app when a
    // web process dies before it has reported itself (the "readPIDFromPeer" error). So each round
    // waits for the reloaded interface's own request before ending anything. Every web process of
    // the app is ended: WebKit may keep a spare one besides the page's.
    const endAll = async () => {
      const current = await webProcesses();
      assert.ok(current.length > 0, 'a web process to end');
      for (const pid of current) process.kill(pid, 'SIGKILL');
    };
    for (let round = 1; round <= 3; round++) {
      const before = probes;
      await endAll();
      await waitFor(`reload ${round} reported`, () => lines(reloaded) === round || undefined, 20000);
      await waitFor(`the interface running again after reload ${round}`, () => probes > before || undefined, 20000);
    }
    const before = probes;
    await endAll();
    await waitFor('the refusal reported', () => lines(refused) === 1 || undefined, 20000);
    // Given time for one, no fourth reload follows, and the app itself stays up.
    await sleep(3000);
    assert.equal(lines(reloaded), 3);
    assert.equal(probes, before, 'the interface did not start again');
    assert.ok((await app.appProcesses()).includes(appPid), 'the app is still running');
  });
});
