// When the page's process ends (a crash, or the system ending it), the app loads its interface in
// a new one instead of leaving an empty window, but not without end: three times a minute at most.
// WebDriver ends its session with the page's process, so this test watches the processes and the
// app's own output.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { commandName, launchApp, sleep, waitFor, type App } from '../lib/index.js';

const WEB_PROCESS = 'WebKitWebProces'; // the command name, cut to 15 characters

describe("the page's process ending", () => {
  let app: App;
  let appPid: number;
  before(async () => {
    app = await launchApp();
    appPid = await app.appPid();
  });
  after(async () => {
    await app?.close();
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
    const loadedAgain = 'the interface is loaded again';
    const ended: number[] = [];
    // Every web process of the app is ended each time: WebKit may keep a spare one besides the page's.
    const endAll = async () => {
      const current = await waitFor('a page process', async () => {
        const found = await webProcesses();
        return found.length > 0 ? found : undefined;
      }, 20000);
      for (const pid of current) process.kill(pid, 'SIGKILL');
      ended.push(...current);
    };
    for (let round = 1; round <= 3; round++) {
      await endAll();
      await waitFor(`reload ${round} reported`, () => lines(reloaded) === round || undefined, 20000);
      await waitFor(`a new page process after reload ${round}`, async () => (await webProcesses()).find((pid) => !ended.includes(pid)), 20000);
      // A sandboxed page process that ends while it is still starting takes WebKit down with it:
      // the next one is ended only once the interface has loaded in it.
      await waitFor(`the interface loaded after reload ${round}`, () => lines(loadedAgain) === round || undefined, 20000);
    }
    await endAll();
    await waitFor('the refusal reported', () => lines(refused) === 1 || undefined, 20000);
    // Given time for one, no fourth reload follows, and the app itself stays up.
    await sleep(3000);
    assert.equal(lines(reloaded), 3);
    assert.ok((await app.appProcesses()).includes(appPid), 'the app is still running');
  });
});
