// A private desktop session for one app: its own D-Bus session bus with an unlocked
// gnome-keyring (the Secret Service the credential operations use).
import fs from 'node:fs/promises';
import path from 'node:path';
import { run, startProcess, waitFor, type ManagedProcess } from './processes.js';

export interface DesktopSession {
  busAddress: string;
  stop(): Promise<void>;
}

export const KEYRING_PASSWORD = 'zentavo-e2e';

async function nameHasOwner(env: NodeJS.ProcessEnv, name: string): Promise<boolean> {
  const out = await run(
    'dbus-send',
    ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`],
    { env },
  );
  return /boolean true/.test(out);
}

// A session bus without service activation: only what the harness starts is on it, so a test
// without a keyring really has no Secret Service (nothing gets activated behind its back).
const busConfig = (dir: string) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

/** `dir`: a private folder for the bus socket and its configuration. */
export async function startDesktopSession(env: NodeJS.ProcessEnv, dir: string, options: { keyring?: boolean } = {}): Promise<DesktopSession> {
  const config = path.join(dir, 'session-bus.conf');
  await fs.writeFile(config, busConfig(dir));
  const bus = startProcess('dbus-daemon', 'dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], { env });
  let keyring: ManagedProcess | undefined;
  const stopAll = async () => {
    await keyring?.stop();
    await bus.stop();
  };
  try {
    const busAddress = await waitFor('the D-Bus session address', () => {
      if (bus.exited()) throw new Error(`dbus-daemon exited: ${bus.output()}`);
      const line = bus.output().split('\n').find((l) => l.startsWith('unix:'));
      return line?.trim();
    }, 10000, 20);
    const withBus = { ...env, DBUS_SESSION_BUS_ADDRESS: busAddress };
    if (options.keyring !== false) {
      keyring = startProcess('gnome-keyring-daemon', 'gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
        env: withBus,
        stdin: KEYRING_PASSWORD,
      });
      await waitFor('the Secret Service on the session bus', async () => {
        if (keyring?.exited()) throw new Error(`gnome-keyring-daemon exited: ${keyring.output()}`);
        return nameHasOwner(withBus, 'org.freedesktop.secrets');
      }, 15000, 100);
    }
    return { busAddress, stop: stopAll };
  } catch (e) {
    await stopAll();
    throw e;
  }
}
