// Helpers for the whole-process benchmarks. They run inside the end-to-end
// tier's sealed world (tests/e2e/lib/hermetic) and read its stand-in request
// log through the e2e helpers; what is added here is what a measurement needs:
// launching either browser with a fresh home, the process tree, PSS, and
// summary statistics.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { env, requests, sleep, waitFor } from '../../tests/e2e/lib/e2e.mjs';

export { env, requests, sleep, waitFor };

export const minibrowser = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
// vornik runs its web processes in the engine's sandbox (bubblewrap, with a
// D-Bus proxy); MiniBrowser does so only when asked. Without this the
// baseline would skip the sandbox's processes and their start-up.
export const minibrowserOptions = ['--enable-sandbox'];
export const resultsFile = process.env.BENCH_RESULTS || path.join(env.work, 'results.txt');

export function option(name, fallback)
{
    const at = process.argv.indexOf(`--${name}`);
    return at >= 0 && process.argv[at + 1] !== undefined ? Number(process.argv[at + 1]) : fallback;
}

// Prints a line and keeps it in the results file.
export function report(line = '')
{
    process.stdout.write(`${line}\n`);
    fs.appendFileSync(resultsFile, `${line}\n`);
}

// The splash page exactly as the build embeds it (home host filled in), as a
// file that MiniBrowser opens: the same markup, script and probe.
export function splashPageUrl()
{
    const built = path.join(env.buildDir, 'web', 'index.html');
    if (!fs.existsSync(built))
        throw new Error(`${built} is missing: build the app first`);
    const copy = path.join(env.work, 'splash', 'index.html');
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.copyFileSync(built, copy);
    return `file://${copy}`;
}

let launchCount = 0;

// Starts `kind` ('vornik' or 'minibrowser') in a fresh home of its own, so
// every run starts with no web data, no flags and no geometry file. Nothing
// else differs between the two: same X server, session bus and environment.
export function launch(kind, args = [])
{
    const label = `${kind}-${++launchCount}`;
    const home = path.join(env.work, 'homes', label);
    for (const dir of ['.config', '.local/share', '.cache'])
        fs.mkdirSync(path.join(home, dir), { recursive: true });
    const childEnv = {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: path.join(home, '.config'),
        XDG_DATA_HOME: path.join(home, '.local/share'),
        XDG_CACHE_HOME: path.join(home, '.cache'),
        // MiniBrowser starts GStreamer in its own process; with a fresh home it
        // would rebuild GStreamer's plugin registry on every run, a cost no
        // user sees twice. One registry, made by the warm-up runs, serves all.
        GST_REGISTRY: path.join(env.work, 'gstreamer-registry.bin'),
    };
    const program = kind === 'vornik' ? env.binary : minibrowser;
    if (kind !== 'vornik')
        args = [...minibrowserOptions, ...args];
    const out = fs.openSync(path.join(env.work, `${label}.log`), 'a');
    const startedAt = Date.now();
    const child = spawn(program, args, { stdio: ['ignore', out, out], detached: true, env: childEnv });
    fs.closeSync(out);
    const run = { kind, label, pid: child.pid, startedAt, exit: null };
    run.exited = new Promise((resolve) => child.once('exit', (code, signal) => {
        run.exit = { code, signal };
        resolve(run.exit);
    }));
    // Ends the whole process group and waits until every process of the
    // tree is gone, so the next run starts on a quiet machine.
    run.stop = async () => {
        // Held still while its sockets are read, so none is made in between.
        try {
            process.kill(run.pid, 'SIGSTOP');
        } catch {
            // already gone
        }
        const sockets = listeningSocketPaths(run.pid);
        const tree = processTree(run.pid);
        for (const pid of tree) {
            try {
                process.kill(pid, 'SIGKILL');
            } catch {
                // already gone
            }
        }
        try {
            process.kill(-run.pid, 'SIGKILL');
        } catch {
            // already gone
        }
        await Promise.race([run.exited, sleep(5000)]);
        await waitFor(`${label}'s processes to end`, () => tree.every((pid) => !alive(pid)), { timeout: 10000, interval: 20 });
        // A socket file left by the kill would make the next launch probe it
        // and take it over; every run starts with none.
        for (const socket of sockets)
            fs.rmSync(socket, { force: true });
    };
    return run;
}

// The paths of the Unix sockets that `pid` listens on, from the kernel's
// table. The app chooses its single-instance socket's folder (its runtime
// folder when that is private and the path fits, else /tmp); asking the
// running process keeps that choice in one place.
export function listeningSocketPaths(pid)
{
    const inodes = new Set();
    let fds = [];
    try {
        fds = fs.readdirSync(`/proc/${pid}/fd`);
    } catch {
        return [];
    }
    for (const fd of fds) {
        try {
            const target = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
            if (target)
                inodes.add(target[1]);
        } catch {
            // closed meanwhile
        }
    }
    const paths = [];
    for (const line of fs.readFileSync('/proc/net/unix', 'utf8').split('\n').slice(1)) {
        // Num RefCount Protocol Flags Type St Inode Path; flags 00010000: listening.
        const fields = /^\S+ \S+ \S+ (\S+) \S+ \S+ +(\d+) (\/.*)$/.exec(line);
        if (fields && fields[1] === '00010000' && inodes.has(fields[2]))
            paths.push(fields[3]);
    }
    return paths;
}

function alive(pid)
{
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        return !/^\d+ \(.*\) Z /s.test(stat);
    } catch {
        return false;
    }
}

function parentOf(pid)
{
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        // The command name may hold spaces and parentheses: read after the last ')'.
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
        return null;
    }
}

export function commandName(pid)
{
    try {
        return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
        return '?';
    }
}

// `pid` and every process descended from it.
export function processTree(pid)
{
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry))
            continue;
        const parent = parentOf(Number(entry));
        if (parent === null)
            continue;
        if (!children.has(parent))
            children.set(parent, []);
        children.get(parent).push(Number(entry));
    }
    const tree = [];
    const queue = [pid];
    while (queue.length) {
        const next = queue.shift();
        tree.push(next);
        queue.push(...(children.get(next) || []));
    }
    return tree.filter(alive);
}

// Proportional set size in KiB (shared pages split among their users), or
// null once the process has ended: a tree's short-lived helpers may end
// between the walk and the read.
export function pssKiB(pid)
{
    let rollup;
    try {
        rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch (error) {
        if (error.code === 'ENOENT' || error.code === 'ESRCH')
            return null;
        throw error;
    }
    const pss = /^Pss:\s+(\d+) kB/m.exec(rollup);
    return pss ? Number(pss[1]) : null;
}

export function percentile(sorted, p)
{
    if (!sorted.length)
        return NaN;
    const at = (sorted.length - 1) * p;
    const low = Math.floor(at);
    const high = Math.ceil(at);
    return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
}

export function summary(values)
{
    const sorted = [...values].sort((a, b) => a - b);
    return {
        n: sorted.length,
        median: percentile(sorted, 0.5),
        q1: percentile(sorted, 0.25),
        q3: percentile(sorted, 0.75),
        min: sorted[0],
        max: sorted[sorted.length - 1],
    };
}

export function formatSummary(s, digits = 0, unit = '')
{
    const f = (v) => v.toFixed(digits);
    return `median ${f(s.median)}${unit}  IQR ${f(s.q1)}-${f(s.q3)}  min ${f(s.min)}  max ${f(s.max)}  (n=${s.n})`;
}

export async function machineLine()
{
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    const cpus = fs.readFileSync('/proc/cpuinfo', 'utf8').match(/^processor/gm).length;
    const model = /^model name\s*:\s*(.*)$/m.exec(fs.readFileSync('/proc/cpuinfo', 'utf8'))?.[1] ?? '?';
    return `${new Date().toISOString()}  ${cpus} cpus (${model})  load average ${load}`;
}
