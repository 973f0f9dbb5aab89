// The program as `make run` builds it, for the benchmarks: the interface built as a local build
// against a stand-in on loopback, compressed into the host executable, and the connectivity check
// allowed to reach that stand-in. The host objects are the native build's own (BUILD_DIR, default
// build): only the embedded files and the deployment settings are compiled here, and linked as
// that build links its executables. Two executables come out, `scrollwick` (what ships) and
// `scrollwick_e2e` (the same with the test-only automation socket the benchmarks drive), under
// build/bench/shipped; they are made again only when the stand-in's address or the interface
// changed. The stand-in keeps the last run's port where it can, since its address is built in.
// Also the small C programs of bench/ (the frame watcher, the floor), built when their source is newer.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStandin } from '../standin/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const native = path.resolve(root, process.env.BUILD_DIR ?? 'build', 'native');
const out = path.join(root, 'build', 'bench', 'shipped');

const newest = (dir) => {
  let latest = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true }))
    if (entry.isFile()) latest = Math.max(latest, fs.statSync(path.join(entry.parentPath, entry.name)).mtimeMs);
  return latest;
};

/** `program` (a C file of bench/) built into build/bench when its source is newer; answers its path. */
export function cProgram(name, packages) {
  const binary = path.join(root, 'build', 'bench', name);
  const source = path.join(here, `${name}.c`);
  if (!fs.existsSync(binary) || fs.statSync(binary).mtimeMs < fs.statSync(source).mtimeMs) {
    fs.mkdirSync(path.dirname(binary), { recursive: true });
    const flags = execFileSync('pkg-config', ['--cflags', '--libs', ...packages], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('cc', ['-O2', source, ...flags, '-o', binary], { stdio: 'inherit' });
  }
  return binary;
}

/** The native build's command that makes `target`, the last one ninja lists. */
const commandOf = (target) => execFileSync('ninja', ['-C', native, '-t', 'commands', target], { encoding: 'utf8' }).trim().split('\n').at(-1);

function build(url) {
  const dist = path.join(out, 'dist');
  const stamp = path.join(out, 'stamp');
  const sources = Math.max(newest(path.join(root, 'interface')), fs.statSync(path.join(native, 'scrollwick_e2e')).mtimeMs,
    fs.statSync(fileURLToPath(import.meta.url)).mtimeMs);
  if (fs.existsSync(stamp) && fs.readFileSync(stamp, 'utf8') === url && fs.statSync(stamp).mtimeMs > sources) return;
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  execFileSync('npm', ['run', '--silent', 'build', '--', '--outDir', dist, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: root, stdio: 'inherit', env: { ...process.env, VITE_SWK_LOCAL_API_URL: url, VITE_SWK_DEFAULT_API_MODE: 'local' },
  });
  const assets = path.join(out, 'embedded_assets.cpp');
  execFileSync(path.join(native, 'swk_embed_assets'), [dist, assets, path.join(out, 'embedded.stamp'), '9'], { stdio: 'inherit' });
  // Compiled as the build compiles its generated files, and linked in place of them.
  const compile = commandOf('CMakeFiles/swk_assets.dir/generated/embedded_assets.cpp.o').split(' -MD ')[0];
  const compiled = (source) => {
    const object = source.replace(/\.cpp$/, '.o');
    execFileSync('/bin/sh', ['-c', `${compile} -I${path.join(root, 'native', 'src')} -o ${object} -c ${source}`], { cwd: native, stdio: 'inherit' });
    return object;
  };
  const assetObject = compiled(assets);
  for (const target of ['scrollwick', 'scrollwick_e2e']) {
    let link = commandOf(target).replace(/^: && /, '').replace(/ && :$/, '')
      .replace(` -o ${target} `, ` -o ${path.join(out, target)} `)
      .replace(' libswk_assets.a ', ` ${assetObject} `);
    // Each executable links its own deployment settings (the test one its own permission set),
    // with the connectivity check's address as `make run` configures it.
    const settingsObject = /CMakeFiles\/swk_settings\w*\.dir\/generated\/(build_settings\w*)\.cpp\.o/.exec(link);
    if (settingsObject) {
      const settings = path.join(out, `${settingsObject[1]}.cpp`);
      fs.writeFileSync(settings, fs.readFileSync(path.join(native, 'generated', `${settingsObject[1]}.cpp`), 'utf8')
        .replaceAll(/"https:\/\/\*\.[^"]*ipify[^"]*"/g, JSON.stringify(`${url}/ip*`)));
      link = link.replace(settingsObject[0], compiled(settings));
    }
    execFileSync('/bin/sh', ['-c', link], { cwd: native, stdio: 'inherit' });
  }
  fs.writeFileSync(stamp, url);
}

/**
 * A stand-in on loopback and the shipped program built against it. Answers {standin, program,
 * host, stop()}: `program` the executable that ships, `host` the same with the automation socket.
 */
export async function shippedProgram() {
  const stamp = path.join(out, 'stamp');
  const last = fs.existsSync(stamp) ? Number(new URL(fs.readFileSync(stamp, 'utf8')).port) : 0;
  let standin;
  try {
    standin = await startStandin({ port: last });
  } catch {
    standin = await startStandin({ port: 0 });
  }
  try {
    build(standin.url);
  } catch (error) {
    await standin.close();
    throw error;
  }
  return {
    standin,
    program: path.join(out, 'scrollwick'),
    host: path.join(out, 'scrollwick_e2e'),
    stop: () => standin.close(),
  };
}
