// @vitest-environment jsdom
import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { highlightColor, linkAddress, NOTE_EDITOR_EXTENSIONS, normalizeHtml, parseIndent, startingHtml } from './extensions';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function edit(html: string): Editor {
  editor = new Editor({ extensions: NOTE_EDITOR_EXTENSIONS, content: html });
  return editor;
}

/** Selects the text of the first matching text node (whole node). */
function selectText(e: Editor, text: string): void {
  let found = -1;
  e.state.doc.descendants((node, pos) => {
    if (found === -1 && node.isText && node.text?.includes(text)) found = pos + node.text.indexOf(text);
  });
  e.commands.setTextSelection({ from: found, to: found + text.length });
}

describe('note HTML', () => {
  it.each([
    ['indent level 3', '<p data-indent="3">a</p>', '<p data-indent="3" style="margin-left: 6rem;">a</p>'],
    ['a stored indent above six', '<p data-indent="9">a</p>', '<p data-indent="9" style="margin-left: 18rem;">a</p>'],
    ['an indent that is no number', '<p data-indent="2; color:red">a</p>', '<p>a</p>'],
    ['a palette highlight', '<p><mark data-color="var(--color-green)">a</mark></p>', '<p><mark data-color="var(--color-green)" style="background-color: var(--color-green); color: inherit;">a</mark></p>'],
    ['style text in place of a colour', '<p><mark data-color="red; background:url(x)">a</mark></p>', '<p><mark>a</mark></p>'],
    ['a colour outside the palette', '<p><mark data-color="gold">a</mark></p>', '<p><mark data-color="gold" style="background-color: gold; color: inherit;">a</mark></p>'],
    ['a colour from the background', '<p><mark style="background-color: var(--color-red)">a</mark></p>', '<p><mark data-color="var(--color-red)" style="background-color: var(--color-red); color: inherit;">a</mark></p>'],
    ['alignment', '<h2 style="text-align: center">a</h2>', '<h2 style="text-align: center;">a</h2>'],
    ['a web link', '<p><a href="https://example.org">a</a></p>', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.org">a</a></p>'],
    ['a script link', '<p><a href="javascript:alert(1)">a</a></p>', '<p>a</p>'],
    ['markup the schema lacks', '<p onclick="x()">a<script>x()</script><img src=x onerror=y></p><iframe></iframe>', '<p>a</p>'],
    ['underline, strike and a list', '<ul><li><p><u>a</u> <s>b</s></p></li></ul>', '<ul><li><p><u>a</u> <s>b</s></p></li></ul>'],
  ])('reads and writes %s', (_name, input, output) => {
    expect(edit(input).getHTML()).toBe(output);
  });

  it.each([
    ['a palette value as the palette writes it', ' VAR( --color-Blue ) ', 'var(--color-blue)'],
    ['short hexadecimal', '#fa0', '#fa0'],
    ['hexadecimal with alpha', '#FFAA0080', '#FFAA0080'],
    ['five hexadecimal digits', '#ffaa0', null],
    ['a keyword', 'Gold', 'Gold'],
    ['an unknown word', 'sparkly', null],
    ['rgb with commas', 'rgb(255, 213, 79)', 'rgb(255, 213, 79)'],
    ['rgba with percentages', 'rgba(100%,50%,0%,0.5)', 'rgba(100%,50%,0%,0.5)'],
    ['modern hsl with alpha', 'hsl(45deg 100% 65% / .4)', 'hsl(45deg 100% 65% / .4)'],
    ['oklch', 'oklch(0.8 0.15 90)', 'oklch(0.8 0.15 90)'],
    ['another theme colour', 'var(--color-orange)', 'var(--color-orange)'],
    ['any other custom property', 'var(--anything)', null],
    ['a colour followed by a declaration', 'red; color: blue', null],
    ['an address', 'url(https://example.org/x.png)', null],
    ['an expression inside a function', 'rgb(calc(1 + 2), 0, 0)', null],
    ['a function of two parts', 'rgb(1, 2)', null],
    ['a closing bracket and more', 'rgb(1, 2, 3)) x', null],
    ['nothing', '', null],
    ['no text', null, null],
  ])('reads %s as a highlight colour', (_name, value, colour) => {
    expect(highlightColor(value)).toBe(colour);
  });

  // The list, its item and the item's paragraph each add two.
  it('writes plain text with two line feeds before each block but the first', () => {
    const e = edit('<h1>Title</h1><p>one<br>two</p><ul><li><p>item</p></li></ul>');
    expect(e.getText()).toBe('Title\n\none\ntwo\n\n\n\n\n\nitem');
  });

  it('opens empty content on a real placeholder paragraph', () => {
    const e = edit(startingHtml(''));
    expect([e.getHTML(), e.getText()]).toEqual(['<p>Start writing...</p>', 'Start writing...']);
  });

  it.each([
    [' <p>a</p>\n  <p>b</p> ', '<p>a</p><p>b</p>'],
    ['<p>a b</p>', '<p>a b</p>'],
  ])('normalises %j', (html, normal) => {
    expect(normalizeHtml(html)).toBe(normal);
  });

  it.each([
    ['3', 3],
    ['0', 0],
    ['-1', 0],
    ['1.5', 0],
    ['', 0],
    [null, 0],
  ])('parses the indent %j as %d', (value, level) => {
    expect(parseIndent(value)).toBe(level);
  });
});

describe('indentation', () => {
  it.each([
    ['level 6 cannot go deeper', '<p data-indent="6">a</p>', 'indent', false, '<p data-indent="6" style="margin-left: 12rem;">a</p>'],
    ['level 0 cannot go shallower', '<p>a</p>', 'outdent', false, '<p>a</p>'],
    ['a stored 9 indents to 6', '<p data-indent="9">a</p>', 'indent', true, '<p data-indent="6" style="margin-left: 12rem;">a</p>'],
    ['a quote and its paragraph both move', '<blockquote><p>a</p></blockquote>', 'indent', true, '<blockquote data-indent="1" style="margin-left: 2rem;"><p data-indent="1" style="margin-left: 2rem;">a</p></blockquote><p></p>'],
  ] as const)('%s', (_name, html, command, changes, after) => {
    const e = edit(html);
    selectText(e, 'a');
    expect(e.can()[command]()).toBe(changes);
    expect(e.commands[command]()).toBe(changes);
    expect(e.getHTML()).toBe(after);
  });

  it('moves each block of a selection within the bounds', () => {
    const e = edit('<p data-indent="2">first</p><p data-indent="6">second</p>');
    e.commands.setTextSelection({ from: 2, to: e.state.doc.content.size - 2 });
    expect(e.commands.indent()).toBe(true);
    expect(e.getHTML()).toBe('<p data-indent="3" style="margin-left: 6rem;">first</p><p data-indent="6" style="margin-left: 12rem;">second</p>');
  });
});

describe('link addresses', () => {
  it.each([
    ['example.org', 'https://example.org'],
    ['  http://a.b ', 'http://a.b'],
    ['TEL:+1 555', 'TEL:+1 555'],
    ['MailTo:a@b.c', 'MailTo:a@b.c'],
  ])('%j goes to %j', (typed, address) => {
    expect(linkAddress(typed)).toBe(address);
  });
});
