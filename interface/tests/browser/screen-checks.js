// Looks at a page the way a person would: whether every text can be read against what lies behind
// it, and whether the named parts of a screen lie inside the window without covering each other.
// A classic script, so that it runs alike in Chromium (added as a script tag) and in the host's
// web view (evaluated through the automation socket); it needs axe on the page for `contrast`.
(() => {
  const round = (n) => Math.round(n * 10) / 10;
  const describe = (element) => {
    const id = element.id ? `#${element.id}` : '';
    const data = [...element.attributes].filter((a) => a.name.startsWith('data-')).map((a) => `[${a.name}]`).slice(0, 2).join('');
    const text = (element.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 30);
    return `${element.tagName.toLowerCase()}${id}${data}${text ? ` "${text}"` : ''}`;
  };

  async function textContrast(context) {
    const result = await window.axe.run(context, {
      runOnly: { type: 'rule', values: ['color-contrast'] },
      resultTypes: ['violations', 'incomplete'],
    });
    const problems = [];
    for (const [kind, list] of [['fails', result.violations], ['undecided', result.incomplete]]) {
      for (const rule of list) {
        for (const node of rule.nodes) {
          const message = [...node.any, ...node.all, ...node.none].map((check) => check.message).join(' ');
          problems.push(`${kind}: ${node.target.join(' ')}: ${message}`);
        }
      }
    }
    return problems;
  }

  /**
   * Colour contrast at WCAG AA. Texts whose background axe cannot work out count as failures too:
   * an invisible layer over the page hides every fault from the check. What matches `floating`
   * (toolbars and buttons that float over the text on purpose) is checked on its own, and hidden
   * while the text under it is checked.
   */
  async function contrast(root = document, floating = null) {
    const over = floating ? [...root.querySelectorAll(floating)] : [];
    const kept = over.map((element) => element.style.visibility);
    over.forEach((element) => (element.style.visibility = 'hidden'));
    let problems;
    try {
      problems = await textContrast(root);
    } finally {
      over.forEach((element, index) => (element.style.visibility = kept[index]));
    }
    for (const element of over) problems.push(...(await textContrast(element)));
    return problems;
  }

  // ---- pictograms: axe judges text only ----
  const channels = (text) => {
    const found = /rgba?\(([^)]+)\)/.exec(text ?? '');
    if (!found) return null;
    const [r, g, b, a = 1] = found[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [r, g, b, a];
  };
  const luminance = ([r, g, b]) => {
    const linear = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const ratio = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a), 1];
  const opacity = (element) => {
    let value = 1;
    for (let node = element; node instanceof Element; node = node.parentElement) value *= Number(getComputedStyle(node).opacity);
    return value;
  };
  /** The colour behind an element, from its own and its ancestors' backgrounds; null behind an image or gradient. */
  const backdrop = (element) => {
    const layers = [];
    for (let node = element; node instanceof Element; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.backgroundImage !== 'none') return null;
      const colour = channels(style.backgroundColor);
      if (colour && colour[3] > 0) layers.push(colour);
      if (colour && colour[3] >= 1) break;
    }
    return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255, 1]);
  };

  /**
   * Pictograms against what lies behind them (3:1, the rule for graphics that carry meaning). One
   * part of a drawing reaching it is enough: a highlighter's coloured tip may be faint where its
   * handle is not.
   */
  function icons(root = document) {
    const problems = [];
    for (const svg of root.querySelectorAll('svg')) {
      // Drawings that carry meaning: those in controls and those with a name. Shapes of a
      // surface (the header's arc) take its colour on purpose.
      const meaningful = svg.closest('button, a, [role="button"]') || svg.getAttribute('role') === 'img';
      if (!meaningful || !shown(svg) || svg.closest('[disabled]')) continue;
      const alpha = opacity(svg);
      if (alpha < 0.1) continue;
      const behind = backdrop(svg.parentElement);
      if (!behind) continue;
      const paints = [];
      for (const shape of svg.querySelectorAll('path, rect, circle, ellipse, polygon, polyline, line')) {
        const style = getComputedStyle(shape);
        for (const [paint, strength] of [[style.fill, style.fillOpacity], [style.stroke, style.strokeOpacity]]) {
          const colour = channels(paint);
          if (colour) paints.push(over([colour[0], colour[1], colour[2], colour[3] * Number(strength) * alpha], behind));
        }
      }
      if (paints.length === 0) continue;
      const best = Math.max(...paints.map((paint) => ratio(paint, behind)));
      if (best < 3) problems.push(`faint icon: ${describe(svg.closest('button, a, [role]') ?? svg)}: ${round(best)}:1 against rgb(${behind.slice(0, 3).map(Math.round).join(',')})`);
    }
    return problems;
  }

  const shown = (element) => {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.display !== 'none';
  };

  /**
   * Boxes of the elements that `parts` (name -> selector, or [container, selector]) match. Every one must lie inside the
   * window, and no two may overlap unless one contains the other (a tab hangs from its header).
   */
  function layout(parts) {
    const found = [];
    for (const [name, selector] of Object.entries(parts)) {
      // A pair [container, selector] names the first match inside each container.
      const elements = Array.isArray(selector)
        ? [...document.querySelectorAll(selector[0])].map((container) => container.querySelector(selector[1])).filter(Boolean)
        : [...document.querySelectorAll(selector)];
      elements.filter(shown).forEach((element, index) => {
        found.push({ name: `${name}${index ? ` ${index + 1}` : ''}`, element, box: element.getBoundingClientRect() });
      });
    }
    const problems = [];
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    for (const { name, element, box } of found) {
      if (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5) {
        problems.push(`${name} (${describe(element)}) at ${round(box.left)},${round(box.top)}-${round(box.right)},${round(box.bottom)} is outside the ${width}x${height} window`);
      }
    }
    for (let i = 0; i < found.length; i++) {
      for (let j = i + 1; j < found.length; j++) {
        const a = found[i];
        const b = found[j];
        if (a.element.contains(b.element) || b.element.contains(a.element)) continue;
        const across = Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left);
        const down = Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top);
        if (across > 0.5 && down > 0.5) problems.push(`${a.name} (${describe(a.element)}) and ${b.name} (${describe(b.element)}) overlap by ${round(across)}x${round(down)}`);
      }
    }
    return { problems, named: found.map(({ name }) => name) };
  }

  window.__screenChecks = { contrast, icons, layout };
})();
