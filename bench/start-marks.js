// Runs at document start in the host's main page (SWK_E2E_START_SCRIPT) for bench/start-phases.mjs:
// records, in the page's clock, when the registration and the first chapter's requests leave and
// are answered, when the shell and the rows enter the document and the frame after the rows.
// `window.__startMarks` holds [time, what] pairs; "painted" is the last. `window.__rowsAt` is the
// wall-clock time the rows entered, for the frame watcher.
(() => {
  if (window.location.pathname.endsWith('tray.html')) return;
  const marks = (window.__startMarks = []);
  const mark = (what) => marks.push([performance.now(), what]);
  const fetch = window.fetch;
  window.fetch = function (input, init) {
    const url = String(input && input.url ? input.url : input);
    const what = /\/register$/.test(url) ? 'registration' : /\/bible\/\d+\/\d+\?/.test(url) ? 'chapter' : null;
    const answer = fetch.apply(this, arguments);
    if (what && !marks.some(([, w]) => w === `${what} sent`)) {
      mark(`${what} sent`);
      answer.then(() => mark(`${what} answered`), () => mark(`${what} failed`));
    }
    return answer;
  };
  const seen = new Set();
  const observer = new MutationObserver(() => {
    for (const [selector, what] of [['#root > *', 'shell'], ['[data-pane="primary"] [data-vx]', 'rows']]) {
      if (!seen.has(what) && document.querySelector(selector)) {
        seen.add(what);
        mark(what);
        if (what === 'rows') window.__rowsAt = Date.now();
      }
    }
    if (seen.size === 2) {
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => mark('painted')));
    }
  });
  observer.observe(document, { subtree: true, childList: true });
})();
