// The short names and abbreviations by which people name the books in each language, served as
// a book's `abbreviations` and matched when a reference is typed ("Jn 3:16", "Mateo 5:3").
// They come from the SWORD library's locale data for the translation's language (package
// libsword-common, installed with the module tools): the book names of that language, its
// preferred abbreviations and the forms it recognises. Common forms that data lacks are added
// from the short table below.
import { createHash } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { BOOKS } from './books.mjs';
import { swordRoots } from './paths.mjs';

// Per language, by canonical name: forms people write that the locale data does not carry.
// A beginning of three letters or more of a name needs no entry (references match those too).
const COMMON = {
  eng: {
    Genesis: ['Gn'], Leviticus: ['Lv'], Numbers: ['Nm', 'Nb'], Deuteronomy: ['Dt'], Joshua: ['Jsh'],
    Judges: ['Jdg', 'Jg'], Ruth: ['Rth', 'Ru'], '1 Samuel': ['1 Sm'], '2 Samuel': ['2 Sm'], Job: ['Jb'],
    Psalms: ['Ps'], Proverbs: ['Pr', 'Prv'], Ecclesiastes: ['Ec', 'Qoh'],
    'Song of Solomon': ['Song of Songs', 'SS', 'Sg', 'Canticles'], Isaiah: ['Is'], Jeremiah: ['Jr'],
    Lamentations: ['La'], Ezekiel: ['Ezk'], Daniel: ['Dn'], Hosea: ['Ho'], Joel: ['Jl'], Amos: ['Am'],
    Jonah: ['Jnh'], Micah: ['Mi'], Nahum: ['Na'], Habakkuk: ['Hb'], Zephaniah: ['Zp'], Haggai: ['Hg'],
    Zechariah: ['Zc'], Malachi: ['Ml'], Mark: ['Mr', 'Mrk'], Luke: ['Lu'], John: ['Jhn'], Acts: ['Ac'],
    Romans: ['Ro', 'Rm'], '1 Corinthians': ['1 Co'], '2 Corinthians': ['2 Co'], Galatians: ['Ga'],
    '1 Thessalonians': ['1 Th'], '2 Thessalonians': ['2 Th'], '1 Timothy': ['1 Tm'], '2 Timothy': ['2 Tm'],
    Titus: ['Tt'], Philemon: ['Phlm'], James: ['Jm'], '1 Peter': ['1 Pt'], '2 Peter': ['2 Pt'],
    '1 John': ['1 Jhn'], '2 John': ['2 Jhn'], '3 John': ['3 Jhn'], Jude: ['Jd'], Revelation: ['Rv', 'Revelations'],
  },
  spa: {
    Mark: ['Mc'],
  },
};

// The locale file of each language in the library's locale folder.
const LOCALE_FILES = { eng: 'abbr.conf', spa: 'es-utf8.conf' };

/** The text of a language's locale file, or '' when the library's locale data is not installed. */
export async function readLocale(iso3) {
  const name = LOCALE_FILES[iso3];
  if (!name) return '';
  for (const root of swordRoots()) {
    try {
      return await fs.readFile(path.join(root, 'locales.d', name), 'utf8');
    } catch {
      // not in this root
    }
  }
  return '';
}

const byModuleKey = new Map(BOOKS.map((b) => [b.moduleKey, b.id]));
const byOsis = new Map(BOOKS.map((b) => [b.osis.toLowerCase(), b.id]));
const byCanonical = new Map(BOOKS.map((b) => [b.canonical, b.id]));

// The locale lists the forms it recognises in capitals ("SAN MATEO", "1CR"); they are served
// as names are written.
const asWritten = (form) => form.toLowerCase().replace(/(^|[\s\d])(\p{L})/gu, (_, before, letter) => before + letter.toUpperCase());

/**
 * The forms of a locale file by book number: the book's name in the language ([Text], keyed by
 * the library's English book name), its preferred abbreviation ([Pref Abbrevs], keyed by OSIS
 * id) and the forms the library recognises ([Book Abbrevs], form = OSIS id), in that order.
 */
export function parseLocale(text) {
  const forms = new Map();
  const add = (id, form) => {
    if (id === undefined || !form.trim()) return;
    if (!forms.has(id)) forms.set(id, []);
    forms.get(id).push(form.trim());
  };
  let section = '';
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const header = /^\[(.+)\]$/.exec(line);
    if (header) {
      section = header[1];
      continue;
    }
    const eq = line.indexOf('=');
    if (eq < 0) continue;
    const [key, value] = [line.slice(0, eq).trim(), line.slice(eq + 1).trim()];
    if (section === 'Text') add(byModuleKey.get(key), value);
    else if (section === 'Pref Abbrevs') add(byOsis.get(key.toLowerCase()), value);
    else if (section === 'Book Abbrevs') add(byOsis.get(value.toLowerCase()), asWritten(key));
  }
  return forms;
}

/** The comparison form of a book name: accents and case folded, letters and digits only. */
export function nameKey(name) {
  return String(name ?? '').normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

/**
 * A language's short names by book number: the locale's forms, then the common ones. A form that
 * would name two books is left out of both, so that a typed name never lands on the wrong book.
 */
export function shortNames(iso3, localeText) {
  const forms = parseLocale(localeText);
  for (const [canonical, extra] of Object.entries(COMMON[iso3] ?? {})) {
    const id = byCanonical.get(canonical);
    forms.set(id, [...(forms.get(id) ?? []), ...extra]);
  }
  const owners = new Map(); // name key -> the books it names
  for (const [id, list] of forms) {
    for (const key of new Set(list.map(nameKey))) owners.set(key, [...(owners.get(key) ?? []), id]);
  }
  return new Map([...forms].map(([id, list]) => [id, list.filter((f) => owners.get(nameKey(f)).length === 1)]));
}

/** A short fingerprint of the locale text, so that a converted text records which names it used. */
export function localeStamp(localeText) {
  return createHash('sha256').update(localeText).digest('hex').slice(0, 16);
}
