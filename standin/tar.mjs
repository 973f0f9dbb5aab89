// A minimal ustar writer and reader: the download archive holds one regular file at its top level.

const BLOCK = 512;

function field(header, offset, length, text) {
  const bytes = Buffer.from(text, 'utf8');
  if (bytes.length > length) throw new Error(`tar header field too long: ${text}`);
  bytes.copy(header, offset);
}

const octal = (value, width) => value.toString(8).padStart(width - 1, '0') + '\0';

/** A ustar header block for a regular file. */
function headerFor(name, size, mtimeSeconds) {
  const header = Buffer.alloc(BLOCK, 0);
  field(header, 0, 100, name);
  field(header, 100, 8, octal(0o644, 8));
  field(header, 108, 8, octal(0, 8));
  field(header, 116, 8, octal(0, 8));
  field(header, 124, 12, octal(size, 12));
  field(header, 136, 12, octal(mtimeSeconds, 12));
  field(header, 148, 8, '        '); // checksum counts as spaces while it is computed
  field(header, 156, 1, '0');
  field(header, 257, 6, 'ustar\0');
  field(header, 263, 2, '00');
  let sum = 0;
  for (const byte of header) sum += byte;
  field(header, 148, 8, sum.toString(8).padStart(6, '0') + '\0 ');
  return header;
}

/** A tar archive of the given files [{name, data: Buffer}], ending with the two zero blocks. */
export function tarArchive(files, { mtimeSeconds = 0 } = {}) {
  const parts = [];
  for (const { name, data } of files) {
    parts.push(headerFor(name, data.length, mtimeSeconds), data);
    const pad = (BLOCK - (data.length % BLOCK)) % BLOCK;
    if (pad) parts.push(Buffer.alloc(pad, 0));
  }
  parts.push(Buffer.alloc(BLOCK * 2, 0));
  return Buffer.concat(parts);
}

/** The regular files of a tar archive: [{name, data}]. */
export function readTar(buffer) {
  const files = [];
  let offset = 0;
  while (offset + BLOCK <= buffer.length) {
    const header = buffer.subarray(offset, offset + BLOCK);
    if (header.every((b) => b === 0)) break;
    const text = (start, length) => header.subarray(start, start + length).toString('utf8').replace(/\0.*$/s, '');
    const size = parseInt(text(124, 12).trim() || '0', 8);
    const prefix = text(345, 155);
    const name = (prefix ? `${prefix}/` : '') + text(0, 100);
    const type = text(156, 1) || '0';
    const start = offset + BLOCK;
    if (type === '0') files.push({ name, data: buffer.subarray(start, start + size) });
    offset = start + Math.ceil(size / BLOCK) * BLOCK;
  }
  return files;
}
