/*
 * The commands the host answers (the list the host build writes from its own command table) and
 * the commands the interface's source calls, found by reading the source.
 *
 *   node scripts/host-commands.mjs [list.json] [interface folder]   prints the calls missing from the list
 */
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('..', import.meta.url)));

/** Where the host build wrote its list: SWK_HOST_COMMANDS, else the default build folder. */
export function hostCommandsPath() {
  return process.env.SWK_HOST_COMMANDS || join(root, 'build/native/host-commands.json');
}

/**
 * The host's list: {implemented, unsupported} as Sets (unsupported commands answer only an error
 * saying the desktop cannot do them). Throws saying how to make it when the host is not built.
 */
export function readHostCommands(path = hostCommandsPath()) {
  if (!existsSync(path)) throw new Error(`${path} is missing: build the host first (make native)`);
  const list = JSON.parse(readFileSync(path, 'utf8'));
  return { implemented: new Set(list.implemented), unsupported: new Set(list.unsupported) };
}

// A plugin command named anywhere in the source, as a whole string literal.
const PLUGIN_COMMAND = /['"`](plugin:[a-z0-9-]+\|[a-z0-9_]+)['"`]/g;
// One of the program's own commands, passed by name to the bridge's own invoke or a local call
// helper (a method such as windows.invoke('main', ...) is a call between windows, not the host).
const PROGRAM_CALL = /(?<![.\w])(?:invoke|call)\s*(?:<[^<>()]*>)?\(\s*['"`]([a-z_]+)['"`]/g;

function* sourceFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules' && entry.name !== 'tests') yield* sourceFiles(path);
    } else if (/\.(ts|tsx|js|mjs)$/.test(entry.name) && !/\.test\.[a-z]+$/.test(entry.name)) {
      yield path;
    }
  }
}

/** Command name -> the files (relative to `folder`) that call it. */
export function interfaceCalls(folder = join(root, 'interface')) {
  const calls = new Map();
  for (const file of sourceFiles(folder)) {
    const text = readFileSync(file, 'utf8');
    for (const pattern of [PLUGIN_COMMAND, PROGRAM_CALL]) {
      for (const [, command] of text.matchAll(pattern)) {
        if (!calls.has(command)) calls.set(command, new Set());
        calls.get(command).add(relative(folder, file));
      }
    }
  }
  return calls;
}

/** The called commands the host does not answer, each with where it is called, sorted. */
export function missingCommands({ implemented, unsupported = new Set() }, calls) {
  return [...calls]
    .filter(([command]) => !implemented.has(command) && !unsupported.has(command))
    .map(([command, files]) => `${command} (called in ${[...files].sort().join(', ')})`)
    .sort();
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const missing = missingCommands(readHostCommands(process.argv[2]), interfaceCalls(process.argv[3]));
  for (const line of missing) console.log(line);
  process.exitCode = missing.length ? 1 : 0;
}
