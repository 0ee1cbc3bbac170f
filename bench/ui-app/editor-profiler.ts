// Page-side helper shared by the editor benchmarks: `startProfile(view)` times the parts of a
// CodeMirror view.
// Wraps the editor's parts for one keystroke: the state fields' updates, the view plugins'
// updates, the view's update and its measuring; `stop()` undoes it and gives milliseconds per part.
export const EDITOR_PROFILER = `
  const startProfile = (v) => {
    const times = new Map();
    const undo = [];
    const wrap = (owner, method, key) => {
      const original = owner[method];
      if (typeof original !== 'function') return;
      const own = Object.prototype.hasOwnProperty.call(owner, method);
      owner[method] = function (...a) {
        const t0 = performance.now();
        try { return original.apply(this, a); } finally { times.set(key, (times.get(key) ?? 0) + performance.now() - t0); }
      };
      undo.push(() => { if (own) owner[method] = original; else delete owner[method]; });
    };
    const label = (fn) => String(fn).replace(/\\s+/g, ' ').slice(0, 70);
    const seen = new Set();
    const visit = (ext) => {
      if (!ext || typeof ext !== 'object' || seen.has(ext)) return;
      seen.add(ext);
      if (Array.isArray(ext)) return ext.forEach(visit);
      if (typeof ext.updateF === 'function' && typeof ext.createF === 'function') wrap(ext, 'updateF', 'field ' + label(ext.updateF));
      visit(ext.inner);
      visit(ext.extension);
      visit(ext.provides);
      visit(ext.facet && ext.facet.extensions);
    };
    visit(v.state.config.base);
    for (const value of v.state.config.compartments.values()) visit(value);
    for (const plugin of v.plugins) if (plugin.value && typeof plugin.value.update === 'function') wrap(plugin.value, 'update', 'plugin ' + (plugin.value.constructor?.name || '') + ' ' + label(plugin.value.update));
    // The completion's own steps: the sources asked (after the pause in typing), their answers taken.
    for (const plugin of v.plugins) {
      if (plugin.value && typeof plugin.value.startUpdate === 'function') wrap(plugin.value, 'startUpdate', 'completion: sources asked');
      if (plugin.value && typeof plugin.value.accept === 'function') wrap(plugin.value, 'accept', 'completion: answers taken');
    }
    wrap(v, 'update', 'view update (all)');
    wrap(Object.getPrototypeOf(v.state), 'applyTransaction', 'new state (all fields)');
    wrap(Object.getPrototypeOf(v.state), 'toText', 'text split into lines');
    wrap(v, 'dispatch', 'view dispatch (all)');
    wrap(v.inputState, 'update', 'view: input state');
    wrap(v, 'updateAttrs', 'view: attributes');
    wrap(v, 'docViewUpdate', 'view: after-draw hooks');
    wrap(v.viewState, 'update', 'view: heights and viewport');
    wrap(v.docView, 'update', 'view: lines drawn');
    wrap(v.docView, 'updateSelection', 'view: selection drawn');
    wrap(v, 'updatePlugins', 'view: plugins (all)');
    wrap(v.observer, 'flush', 'input read from the page (all)');
    wrap(v, 'measure', 'view measure');
    return () => {
      for (const u of undo.reverse()) u();
      return Object.fromEntries(times);
    };
  };`;
