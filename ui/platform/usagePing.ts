import { deviceId } from './deviceId';
import { currentOperatingSystem } from './operatingSystem';
import type { PlatformContext } from './types';
import { usagePingUrl } from './website';

/** One POST per start to the web site; every failure is only logged. */
export async function sendUsagePing(context: PlatformContext, baseUrl: string): Promise<void> {
  if (!baseUrl) return;
  try {
    const body = JSON.stringify({
      device_id: await deviceId(context.storage),
      platform: currentOperatingSystem(),
      app_version: context.platform.appVersion,
    });
    const response = await context.http.request({
      url: usagePingUrl(baseUrl),
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body,
    });
    if (!response.ok) throw new Error(`Unexpected status ${response.status}`);
  } catch (error) {
    console.warn('[usage-tracking] ping failed', error);
  }
}
