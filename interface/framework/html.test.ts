// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { sanitizeHtml } from './html';

describe('sanitizeHtml', () => {
  test.each([
    ['<p>Hi <script>alert(1)</script>there</p>', '<p>Hi there</p>'],
    ['<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['<a href="data:text/html,<b>x</b>">x</a>', '<a>x</a>'],
    ['<a href=" JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['<iframe src="https://example.org"></iframe><p>ok</p>', '<p>ok</p>'],
    ['<p style="background:url(x)">s</p>', '<p>s</p>'],
    ['<form action="/x"><p>in</p></form>', '<p>in</p>'],
  ])('%s', (input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });

  test('reference links keep their class, address and data attributes; targets go', () => {
    const link = '<span class="swk-ref"><a class="swk-link" data-book="43" data-chapter="3" data-verse="16" href="/43/3/16">John 3:16</a></span>';
    expect(sanitizeHtml(link)).toBe(link);
    expect(sanitizeHtml('<a href="https://example.org/x" target="_blank">w</a>')).toBe('<a href="https://example.org/x">w</a>');
    expect(sanitizeHtml('<a href="mailto:a@b.c">m</a>')).toBe('<a href="mailto:a@b.c">m</a>');
  });

  test('without media, images go too', () => {
    expect(sanitizeHtml('<p>a<img src="https://example.org/t.png">b</p>', { media: false })).toBe('<p>ab</p>');
  });
});
