#pragma once

namespace zentavo {

// The scripts the host adds to the top frame of its page (never to sub-frames).
//
// The message handler lives in an isolated script world that page scripts cannot reach. The
// world's script forwards calls that the page's own world hands it through DOM events on the
// document, adds whether the user is acting on the page (which the page cannot forge), and hands
// external links that open a new window to openExternal. The page's world gets
// window.zentavoHost.postMessage({ op, args }), a promise for the operation's result.

inline constexpr const char* kHostWorld = "zentavo-host";
inline constexpr const char* kCallEvent = "zentavo-host-call";
inline constexpr const char* kReplyEvent = "zentavo-host-reply";

inline constexpr const char* kIsolatedWorldScript = R"JS((() => {
  if (window.top !== window) return;
  const handler = window.webkit.messageHandlers.zentavo;
  let lastTrustedInput = -Infinity;
  for (const type of ['click', 'keydown', 'pointerup', 'touchend', 'auxclick']) {
    window.addEventListener(type, (event) => { if (event.isTrusted) lastTrustedInput = performance.now(); }, true);
  }
  const userGesture = () => {
    const activation = navigator.userActivation;
    if (activation && typeof activation.isActive === 'boolean') return activation.isActive;
    return performance.now() - lastTrustedInput < 5000;
  };
  const send = (callText) => handler.postMessage({ call: callText, userGesture: userGesture() });
  const answer = (id, outcome) => {
    document.dispatchEvent(new CustomEvent('zentavo-host-reply', { detail: JSON.stringify({ id, ...outcome }) }));
  };
  document.addEventListener('zentavo-host-call', (event) => {
    // The detail is "<id>\n<the call as JSON text>".
    const detail = String(event.detail);
    const newline = detail.indexOf('\n');
    if (newline < 1) return;
    const id = Number(detail.slice(0, newline));
    const callText = detail.slice(newline + 1);
    let pending;
    try {
      pending = send(callText);
    } catch (error) {
      answer(id, { ok: false, error: String((error && error.message) || error) });
      return;
    }
    pending.then(
      (value) => answer(id, { ok: true, value: value === undefined ? null : value }),
      (error) => answer(id, { ok: false, error: String((error && error.message) || error) }),
    );
  });
  document.addEventListener('click', (event) => {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const link = start && start.closest('a[href]');
    if (!link || link.getAttribute('target') !== '_blank') return;
    const href = String(link.href);
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(href)) return;
    event.preventDefault();
    send(JSON.stringify({ op: 'openExternal', args: { path: href } }))
      .catch((error) => console.error('[host] openExternal failed', error && error.message));
  });
})();)JS";

inline constexpr const char* kPageWorldScript = R"JS((() => {
  if (window.top !== window) return;
  let nextId = 1;
  const waiting = new Map();
  document.addEventListener('zentavo-host-reply', (event) => {
    let reply;
    try {
      reply = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const settle = waiting.get(reply.id);
    if (!settle) return;
    waiting.delete(reply.id);
    if (reply.ok) settle.resolve(reply.value);
    else settle.reject(new Error(reply.error));
  });
  const postMessage = (message) => {
    let callText;
    try {
      callText = JSON.stringify(message);
    } catch (error) {
      return Promise.reject(error);
    }
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('zentavo-host-call', { detail: `${id}\n${callText}` }));
    });
  };
  Object.defineProperty(window, 'zentavoHost', { value: Object.freeze({ postMessage }), enumerable: false });
})();)JS";

}  // namespace zentavo
