// Runs at document start in a benchmark's pages (an init script in Chromium, SWK_E2E_START_SCRIPT
// in the host). `window.__paintedChapter(chapter)` resolves with the time of the first frame
// painted once the primary pane holds the rows of `chapter` ("book:chapter", or any chapter when
// omitted): the pane's attribute changes before its rows are replaced, so the rows' own verse ids
// are checked. `window.__textVisibleAt` is the wall-clock time the first chapter's text was painted,
// `window.__textRowsAt` the time of the frame that first held its rows (before that frame's paint).
(() => {
  const rowsOf = (pane) => {
    const first = pane.querySelector('[data-vx]');
    if (!first) return null;
    const vx = first.getAttribute('data-vx');
    return `${Number(vx.slice(0, 2))}:${Number(vx.slice(2, 5))}`;
  };
  window.__paintedChapter = (chapter, seen = () => {}) =>
    new Promise((done) => {
      const check = (inFrame) => {
        const pane = document.querySelector('[data-pane="primary"]');
        // The pane keeps its loading mark for a task after the new rows are in: the rows decide.
        const rows = pane ? rowsOf(pane) : null;
        if (rows && (chapter === undefined || (rows === chapter && pane.getAttribute('data-chapter') === chapter))) {
          // Seen in a frame callback, the rows are in that frame: it is painted before the next
          // task. Seen outside one, they are in the next frame.
          seen();
          const after = () => setTimeout(() => done(performance.now()));
          if (inFrame) after();
          else requestAnimationFrame(after);
        } else requestAnimationFrame(() => check(true));
      };
      check(false);
    });
  if (window.location.pathname.endsWith('tray.html')) return;
  window.__paintedChapter(undefined, () => (window.__textRowsAt = Date.now())).then((at) => {
    window.__textVisibleAt = performance.timeOrigin + at;
  });
})();
