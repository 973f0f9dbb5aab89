// Memory of a program over all its processes: proportional (PSS) and private (USS) sums from each
// process's smaps, and unique memory, every resident page of the processes counted once by its
// physical frame (pagemap; needs root to see frame numbers). A USS sum misleads when processes
// merge: pages they shared become private to the one left.
import fs from 'node:fs';

const PAGE = 4096;

/** The process and all its descendants. */
export function processTree(pid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [child, parent] of parents) if (parent === out[i]) out.push(child);
  return out;
}

function rollup(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  return { pss: kib('Pss'), uss: kib('Private_Clean') + kib('Private_Dirty'), rss: kib('Rss') };
}

function residentFrames(pid, frames) {
  const smaps = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8');
  const fd = fs.openSync(`/proc/${pid}/pagemap`, 'r');
  try {
    let range = null;
    for (const line of smaps.split('\n')) {
      const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (head) {
        range = [parseInt(head[1], 16), parseInt(head[2], 16)];
        continue;
      }
      const rss = /^Rss:\s+(\d+)/.exec(line);
      if (!rss || !range || rss[1] === '0') continue;
      const pages = (range[1] - range[0]) / PAGE;
      const chunk = 1 << 16;
      const buffer = Buffer.alloc(Math.min(pages, chunk) * 8);
      for (let done = 0; done < pages; done += chunk) {
        const count = Math.min(chunk, pages - done);
        const read = fs.readSync(fd, buffer, 0, count * 8, (range[0] / PAGE + done) * 8);
        for (let i = 0; i < read; i += 8) {
          const high = buffer.readUInt32LE(i + 4);
          if (!(high & 0x80000000)) continue;
          // Frame number: bits 0-54.
          frames.add((high & 0x7fffff) * 2 ** 32 + buffer.readUInt32LE(i));
        }
      }
    }
  } finally {
    fs.closeSync(fd);
  }
}

/** Memory of `pid` and its descendants, in KiB, with each process's own figures. */
export function programMemory(pid) {
  const pids = processTree(pid);
  const processes = [];
  const frames = new Set();
  for (const p of pids) {
    try {
      const name = fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      processes.push({ pid: p, name, ...rollup(p) });
      residentFrames(p, frames);
    } catch {}
  }
  // Without frame numbers (not root) every frame reads as 0: no unique figure then.
  const unique = frames.size > 1 ? (frames.size * PAGE) / 1024 : NaN;
  const sum = (k) => processes.reduce((s, p) => s + p[k], 0);
  return { processes, pss: sum('pss'), uss: sum('uss'), unique };
}

export const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;
