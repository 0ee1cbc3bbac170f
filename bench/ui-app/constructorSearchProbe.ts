// Page-side pieces of the constructor's search, bundled into the page by the benchmark: the
// interface's own HTTP transport over the bridge and its body builder, to time them alone.
import { createNativeHostBridge } from '../../ui/platform/nativeBridge';
import { createBridgeHttpTransport } from '../../ui/platform/httpTransport';
import { buildSearchBody } from '../../ui/constructor/queryBuilders';
import { createDefaultFilterRow } from '../../ui/constructor/queryModel';

export const transport = createBridgeHttpTransport(createNativeHostBridge());
export { buildSearchBody, createDefaultFilterRow };
