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
    const ended: number[] = [];
    for (let round = 1; round <= 3; round++) {
      const [current] = await waitFor('a page process', async () => ((await webProcesses()).length === 1 ? await webProcesses() : undefined), 20000);
      process.kill(current, 'SIGKILL');
      ended.push(current);
      await waitFor(`reload ${round} reported`, () => lines("the page's process ended (it crashed); reloading the interface") === round || undefined, 20000);
      const next = await waitFor(`a new page process after reload ${round}`, async () => (await webProcesses()).find((pid) => !ended.includes(pid)), 20000);
      assert.ok(next > 0);
    }
    const [fourth] = await webProcesses();
    process.kill(fourth, 'SIGKILL');
    await waitFor('the refusal reported', () => lines("again; not reloading the interface") === 1 || undefined, 20000);
    // Given time to start one, no new page process appears, and the app itself stays up.
    await sleep(3000);
    assert.deepEqual(await webProcesses(), []);
    assert.ok((await app.appProcesses()).includes(appPid), 'the app is still running');
  });
});
