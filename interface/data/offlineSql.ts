// The only statements ever sent to an offline Bible database. Every installed database must answer
// them: books in ascending id, a chapter's verses in verse order.

export const BOOKS_SQL =
  'SELECT b.*, COUNT(DISTINCT v.chapter) AS chapters FROM books b LEFT JOIN verses v ON v.book_id = b.id GROUP BY b.id';

export const CHAPTER_SQL = 'SELECT * FROM verses WHERE book_id = ? AND chapter = ?';

export const VERSE_SQL = 'SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?';

export const SCHEDULE_DAY_SQL =
  'SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?';

export const SCHEDULE_ITEM_SQL = 'SELECT * FROM schedule_items WHERE id = ? LIMIT 1';
