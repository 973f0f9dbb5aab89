// The stand-in's saved state: one JSON file of named sections ("registrations", "annotations"),
// each owned by one store. The whole file is rewritten (through a temporary file and a rename,
// so a crash never leaves half a file) on every change, owner-only, since it holds the tokens
// that signatures are checked with. Without a file name the sections live in memory only.
import fs from 'node:fs';
import path from 'node:path';

export class StateFile {
  #file;
  #data = {};

  constructor(file = null) {
    this.#file = file;
    if (file && fs.existsSync(file)) {
      const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
      if (saved && typeof saved === 'object' && !Array.isArray(saved)) this.#data = saved;
    }
  }

  get file() {
    return this.#file;
  }

  /** The saved value of a section, or undefined. */
  get(section) {
    return this.#data[section];
  }

  /** Replaces a section and writes the file. */
  set(section, value) {
    this.#data[section] = value;
    if (!this.#file) return;
    fs.mkdirSync(path.dirname(this.#file), { recursive: true });
    const tmp = `${this.#file}.${process.pid}.tmp`;
    fs.writeFileSync(tmp, JSON.stringify(this.#data), { mode: 0o600 });
    fs.renameSync(tmp, this.#file);
  }
}
