// Which direct requests only read, and so may run without being asked (a restore at start-up,
// a switch of cluster, a click on a history entry). Everything else waits for Exec.
import { requestOnlyReads } from '../platform/requestReads';
import { expandedBody, expandedUrl, type DirectRequest } from './directRequest';

/** True when the request, as it would be sent now (variables substituted), only reads. */
export function isReadOnlyRequest(request: DirectRequest): boolean {
  return requestOnlyReads(request.direct_query_type, expandedUrl(request), () => {
    const body = expandedBody(request);
    return body.ok ? body.body : null;
  });
}
