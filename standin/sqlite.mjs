// Access to SQLite through the `sqlite3` command-line shell (Debian package sqlite3).
import { spawn } from 'node:child_process';

function run(args, input) {
  return new Promise((resolve, reject) => {
    const child = spawn('sqlite3', args, { stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    let err = '';
    child.stdout.on('data', (c) => out.push(c));
    child.stderr.on('data', (c) => { err += c; });
    child.on('error', (e) => reject(new Error(`cannot run sqlite3 (install the sqlite3 package): ${e.message}`)));
    child.on('close', (code) => {
      if (code !== 0 || err.trim()) reject(new Error(`sqlite3 failed (exit ${code}): ${err.trim()}`));
      else resolve(Buffer.concat(out).toString('utf8'));
    });
    child.stdin.end(input);
  });
}

/** Runs an SQL script against a database file, creating it when missing. */
export async function execScript(file, script) {
  await run(['-bail', '-batch', file], script);
}

/** An SQL literal for a text, an integer, a real or null. */
export function sqlLiteral(value) {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) throw new Error(`not a storable number: ${value}`);
    return String(value);
  }
  return `'${String(value).replaceAll("'", "''")}'`;
}

// A value for the shell's `.parameter set`: the argument is read as an SQL literal, so a text goes
// in single quotes inside a double-quoted shell argument (whose backslashes and quotes are escaped).
function parameterArgument(value) {
  const literal = sqlLiteral(value);
  return `"${literal.replace(/[\\"]/g, (c) => `\\${c}`)}"`;
}

/**
 * Selects with a statement and "?" placeholders bound to `bindings` in order, from a database
 * opened read-only; answers the rows as records keyed by column name, in the database's order.
 */
export async function select(file, statement, bindings = []) {
  if (/[\n\r]/.test(statement)) throw new Error('statement must be one line');
  const lines = ['.parameter init'];
  bindings.forEach((value, i) => lines.push(`.parameter set ?${i + 1} ${parameterArgument(value)}`));
  lines.push(`${statement};`);
  const out = await run(['-json', '-bail', '-batch', '-readonly', file], `${lines.join('\n')}\n`);
  return out.trim() ? JSON.parse(out) : [];
}
