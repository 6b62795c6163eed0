// Helpers for end-to-end tests. A test is a small script that `run` starts
// inside `hermetic`: it launches the real vornik, then waits for what a person
// would see, through the stand-in's request log, pages reporting back, the X
// server's view of the windows, files under the temporary HOME and
// screenshots. Every wait polls with a generous limit; nothing sleeps as an
// assertion.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../../..');

export const SKIP_STATUS = 77;

export const env = {
    work: process.env.E2E_WORK,
    homeHost: process.env.E2E_HOME_HOST,
    otherHost: process.env.E2E_OTHER_HOST,
    gluedHost: process.env.E2E_GLUED_HOST,
    origin: process.env.E2E_ORIGIN,
    requestLog: process.env.E2E_REQUEST_LOG,
    xdgOpenLog: process.env.E2E_XDG_OPEN_LOG,
    screen: process.env.E2E_SCREEN,
    buildDir: process.env.VORNIK_BUILD_DIR || path.join(repoRoot, 'build'),
    artifacts: process.env.E2E_ARTIFACTS || process.env.E2E_WORK,
};
env.binary = process.env.VORNIK_BINARY || path.join(env.buildDir, 'bin', 'vornik');
env.configDir = path.join(process.env.XDG_CONFIG_HOME || path.join(process.env.HOME, '.config'), 'com.veruzeze.desktop');
env.windowStateFile = path.join(env.configDir, '.window-state.json');
env.socketPath = '/tmp/com_veruzeze_desktop_si.sock';

export const MAIN_TITLE = 'فورنيك';
export const BUDDY_TITLE = 'Tumo';

export class Skip extends Error {}

export function skip(reason)
{
    throw new Skip(reason);
}

export function log(...parts)
{
    const elapsed = ((Date.now() - startedAt) / 1000).toFixed(2).padStart(6);
    process.stdout.write(`[${elapsed}s] ${parts.join(' ')}\n`);
}

const startedAt = Date.now();
const apps = new Set();

// Runs the test body and exits with 0 (passed), 77 (skipped) or 1 (failed).
export async function test(name, body)
{
    if (!env.work || !env.homeHost) {
        process.stdout.write('FAIL: not inside the hermetic runner (run it through tests/e2e/run)\n');
        process.exit(1);
    }
    let status = 0;
    try {
        await body();
        log(`PASS: ${name}`);
    } catch (error) {
        if (error instanceof Skip) {
            log(`SKIP: ${name}: ${error.message}`);
            status = SKIP_STATUS;
        } else {
            log(`FAIL: ${name}: ${error?.stack || error}`);
            await screenshot('failure').catch(() => {});
            status = 1;
        }
    } finally {
        for (const app of apps)
            await app.kill().catch(() => {});
    }
    process.exit(status);
}

export function requireApp()
{
    if (!fs.existsSync(env.binary))
        skip(`vornik is not built yet (${env.binary} missing)`);
}

export function assert(condition, message)
{
    if (!condition)
        throw new Error(`assertion failed: ${message}`);
}

export function assertEqual(actual, expected, message)
{
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e)
        throw new Error(`${message}: expected ${e}, got ${a}`);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns a truthy value, which is returned.
export async function waitFor(what, probe, { timeout = 30000, interval = 100 } = {})
{
    const deadline = Date.now() + timeout;
    let lastError;
    for (;;) {
        try {
            const value = await probe();
            if (value)
                return value;
            lastError = undefined;
        } catch (error) {
            lastError = error;
        }
        if (Date.now() > deadline) {
            const detail = lastError ? ` (last error: ${lastError.message})` : '';
            throw new Error(`timed out after ${timeout} ms waiting for ${what}${detail}`);
        }
        await sleep(interval);
    }
}

// Stand-in request log ---------------------------------------------------------

function readJsonLines(file)
{
    if (!fs.existsSync(file))
        return [];
    return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// Requests the stand-in has seen, oldest first, optionally filtered:
// { host, pathname, method, since } (since: ms timestamp).
export function requests(filter = {})
{
    return readJsonLines(env.requestLog).filter((entry) => {
        if (entry.report !== undefined || entry.control !== undefined)
            return false;
        const url = new URL(entry.path, 'https://x.invalid');
        if (filter.host !== undefined && entry.host !== filter.host)
            return false;
        if (filter.pathname !== undefined && url.pathname !== filter.pathname)
            return false;
        if (filter.method !== undefined && entry.method !== filter.method)
            return false;
        if (filter.since !== undefined && entry.t < filter.since)
            return false;
        entry.url = url;
        return true;
    });
}

// Reports that pages POSTed to /__log, oldest first.
export function reports(predicate = () => true)
{
    return readJsonLines(env.requestLog).filter((entry) => entry.report !== undefined && predicate(entry.report, entry));
}

export async function setVersionMode(mode)
{
    const response = await fetch(`${env.origin}/__control?version=${encodeURIComponent(mode)}`, { method: 'POST' });
    if (!response.ok)
        throw new Error(`stand-in refused version mode ${mode}: ${response.status}`);
}

// The arguments of every call of the recording xdg-open, oldest first.
export function xdgOpenCalls()
{
    return readJsonLines(env.xdgOpenLog);
}

// The app -------------------------------------------------------------------

let launches = 0;

// Starts vornik with `args`. The returned handle tells when it exits.
export function startApp(args = [], { name } = {})
{
    const label = name || `vornik-${++launches}`;
    const out = fs.openSync(path.join(env.work, `${label}.log`), 'a');
    const child = spawn(env.binary, args, { stdio: ['ignore', out, out], detached: true });
    fs.closeSync(out);
    const app = {
        label,
        pid: child.pid,
        child,
        startedAt: Date.now(),
        exit: null,
        exited: null,
        output: () => fs.readFileSync(path.join(env.work, `${label}.log`), 'utf8'),
    };
    app.exited = new Promise((resolve) => {
        child.once('exit', (code, signal) => {
            app.exit = { code, signal };
            apps.delete(app);
            resolve(app.exit);
        });
    });
    // Ends the app and everything it started (its process group).
    app.kill = async (signal = 'SIGTERM') => {
        if (app.exit)
            return app.exit;
        try {
            process.kill(-child.pid, signal);
        } catch {
            // already gone
        }
        const timer = setTimeout(() => {
            try {
                process.kill(-child.pid, 'SIGKILL');
            } catch {
                // already gone
            }
        }, 5000);
        const result = await app.exited;
        clearTimeout(timer);
        return result;
    };
    app.waitExit = async (timeout = 20000) => {
        const result = await Promise.race([app.exited, sleep(timeout).then(() => null)]);
        if (!result)
            throw new Error(`${label} did not exit within ${timeout} ms`);
        return result;
    };
    apps.add(app);
    log(`started ${label} (pid ${child.pid}): ${[env.binary, ...args].join(' ')}`);
    return app;
}

// X -------------------------------------------------------------------------

function run(command, args, { allowFailure = false } = {})
{
    const result = spawnSync(command, args, { encoding: 'utf8' });
    if (result.error)
        throw result.error;
    if (result.status !== 0 && !allowFailure)
        throw new Error(`${command} ${args.join(' ')} exited ${result.status}: ${result.stderr.trim()}`);
    return result;
}

export const x = {
    // Top-level client windows whose _NET_WM_NAME is `title` (all, mapped or not).
    windowsTitled(title)
    {
        const found = run('xdotool', ['search', '--name', `^${escapeRegExp(title)}$`], { allowFailure: true });
        return found.stdout.split('\n').filter(Boolean).filter((id) => x.title(id) === title);
    },
    title(id)
    {
        const out = run('xprop', ['-id', id, '_NET_WM_NAME'], { allowFailure: true }).stdout;
        const match = /= "(.*)"$/m.exec(out);
        return match ? JSON.parse(`"${match[1]}"`) : null;
    },
    // Position relative to the root window, size, and map state.
    info(id)
    {
        const out = run('xwininfo', ['-id', id]).stdout;
        const number = (label) => {
            const match = new RegExp(`${label}:\\s+(-?\\d+)`).exec(out);
            return match ? Number(match[1]) : null;
        };
        return {
            x: number('Absolute upper-left X'),
            y: number('Absolute upper-left Y'),
            width: number('Width'),
            height: number('Height'),
            mapState: /Map State:\s+(\w+)/.exec(out)?.[1],
        };
    },
    viewable(id)
    {
        return x.info(id).mapState === 'IsViewable';
    },
    // The raw xprop text of one property, or null when unset.
    prop(id, name)
    {
        const out = run('xprop', ['-id', id, name], { allowFailure: true }).stdout.trim();
        if (!out || /not found|no such atom/.test(out))
            return null;
        return out;
    },
    // The window under the pointer at (px, py), as the X server picks it: it
    // honours input shapes, so a click-through window is never the answer.
    windowAt(px, py)
    {
        run('xdotool', ['mousemove', '--sync', String(px), String(py)]);
        const out = run('xdotool', ['getmouselocation', '--shell']).stdout;
        return /WINDOW=(\d+)/.exec(out)?.[1] ?? null;
    },
    click(px, py, button = 1)
    {
        run('xdotool', ['mousemove', '--sync', String(px), String(py)]);
        run('xdotool', ['click', String(button)]);
    },
    key(...keys)
    {
        run('xdotool', ['key', ...keys]);
    },
    screen()
    {
        const out = run('xdpyinfo', []).stdout;
        const match = /dimensions:\s+(\d+)x(\d+) pixels/.exec(out);
        return { width: Number(match[1]), height: Number(match[2]) };
    },
};

function escapeRegExp(text)
{
    return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Waits for the one window titled `title` and returns its id.
export async function waitForWindow(title, { viewable = true, timeout = 30000 } = {})
{
    return waitFor(`a ${viewable ? 'shown ' : ''}window titled "${title}"`, () => {
        const ids = x.windowsTitled(title).filter((id) => !viewable || x.viewable(id));
        return ids.length ? ids[0] : null;
    }, { timeout });
}

// Saves a screenshot of the whole screen under the test's artifacts; returns its path.
export async function screenshot(label)
{
    const file = path.join(env.artifacts, `${label}.png`);
    run('import', ['-window', 'root', file]);
    log(`screenshot ${file}`);
    return file;
}

// The mean colour of a rectangle of a screenshot, as [r, g, b] 0..255.
export function meanColour(file, { x: left, y: top, width, height })
{
    const out = execFileSync('convert', [file, '-crop', `${width}x${height}+${left}+${top}`, '+repage',
        '-resize', '1x1!', '-depth', '8', 'txt:-'], { encoding: 'utf8' });
    const match = /\((\d+),(\d+),(\d+)/.exec(out.split('\n')[1] || '');
    if (!match)
        throw new Error(`cannot read colour from ${file}: ${out}`);
    return [Number(match[1]), Number(match[2]), Number(match[3])];
}

// Files the app keeps ---------------------------------------------------------

export function readWindowState()
{
    return fs.existsSync(env.windowStateFile) ? fs.readFileSync(env.windowStateFile, 'utf8') : null;
}

export function writeWindowState(text)
{
    fs.mkdirSync(env.configDir, { recursive: true });
    fs.writeFileSync(env.windowStateFile, text);
}
