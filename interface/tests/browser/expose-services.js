// Runs at document start in a test's pages (an init script in the browser tests,
// SWK_E2E_START_SCRIPT in the end-to-end host): a stand-in for React's developer-tools hook records
// the committed roots, and `window.__service(name)` finds the application's container as the value
// of its context provider among the fibers, so a test can call a window's running services as
// developer tools would; `window.__ready(name)` waits for one whose code loads after the start,
// `window.__started()` for all of them.
(() => {
  const roots = new Set();
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    renderers: new Map(),
    supportsFiber: true,
    isDisabled: false,
    inject(renderer) {
      const id = this.renderers.size + 1;
      this.renderers.set(id, renderer);
      return id;
    },
    onCommitFiberRoot(_id, root) {
      roots.add(root);
    },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onScheduleFiberRoot() {},
    checkDCE() {},
  };
  // The application's container: the newest root first (an application torn down in this page
  // leaves its old root behind), and among the containers found the first that binds the name.
  const containerFor = (name) => {
    let first = null;
    for (const root of [...roots].reverse()) {
      const stack = [root.current];
      while (stack.length) {
        const fiber = stack.pop();
        if (!fiber) continue;
        const value = fiber.memoizedProps?.value;
        if (value && value.bindings instanceof Map && typeof value.make === 'function') {
          if (typeof value.bound !== 'function' || value.bound(name) || value.bodies?.has(name)) return value;
          first ??= value;
        }
        stack.push(fiber.child, fiber.sibling);
      }
    }
    if (first) return first;
    throw new Error('no running application');
  };
  window.__service = (name) => containerFor(name).make(name);
  // A service whose code loads after the window's start, once it is there.
  window.__ready = async (name) => {
    const container = containerFor(name);
    return typeof container.ready === 'function' ? container.ready(name) : container.make(name);
  };
  // Every service whose code loads after the window's start, once they are all there.
  window.__started = async () => {
    const container = containerFor('app');
    await Promise.all([...new Set(container.bodies?.values() ?? [])].map((load) => load()));
  };
})();
