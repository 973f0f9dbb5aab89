// A book's name as a translation's readers know it. Apart from the book tables, so that views
// that only name books (the audio title, menus) load none of them.

/** The name a reader of the translation knows a book by: its own title, else the canonical name. */
export function bookName(book: { canonical?: string | null; title?: string | null } | null | undefined): string {
  return (book?.title || book?.canonical || '').trim();
}
