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
// The single-instance socket lies in the private runtime folder (which the
// hermetic world makes) when its path fits a socket address, else in /tmp.
env.sharedSocketPath = '/tmp/com_veruzeze_desktop_si.sock';
env.socketPath = (() => {
    const runtime = process.env.XDG_RUNTIME_DIR;
    const inRuntime = runtime ? path.join(runtime, 'com_veruzeze_desktop_si.sock') : null;
    return inRuntime && Buffer.byteLength(inRuntime) < 108 ? inRuntime : env.sharedSocketPath;
})();

export const MAIN_TITLE = 'فورنيك';
export const BUDDY_TITLE = 'Tumo';
// The main window's page area (its inner size) at first start, and its least.
export const MAIN_PAGE_SIZE = [1360, 880];
export const MAIN_MIN_PAGE_SIZE = [900, 600];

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
// Every app started so far: a test fails on a toolkit critical in any of their logs.
const launched = [];

// Runs one test body. A file may hold several tests, run one after another;
// the process then exits with 1 if any failed, 77 if all were skipped, else 0.
let running = 0;
const outcomes = [];

export async function test(name, body)
{
    if (!env.work || !env.homeHost) {
        process.stdout.write('FAIL: not inside the hermetic runner (run it through tests/e2e/run)\n');
        process.exit(1);
    }
    ++running;
    const firstLaunch = launched.length;
    try {
        await body();
        await stopApps();
        assertNoCriticals(launched.slice(firstLaunch));
        log(`PASS: ${name}`);
        outcomes.push('pass');
    } catch (error) {
        if (error instanceof Skip) {
            log(`SKIP: ${name}: ${error.message}`);
            outcomes.push('skip');
        } else {
            log(`FAIL: ${name}: ${error?.stack || error}`);
            await screenshot(`failure-${outcomes.length + 1}`).catch(() => {});
            outcomes.push('fail');
        }
    } finally {
        await stopApps();
        --running;
    }
    // Exit once no further test of this file has started.
    setTimeout(() => {
        if (running > 0)
            return;
        const status = outcomes.includes('fail') ? 1 : outcomes.every((o) => o === 'skip') ? SKIP_STATUS : 0;
        process.exit(status);
    }, 0);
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

// Waits until `probe()` answers `expected` (compared as JSON), and tells the
// last answer when it never does.
export async function waitForValue(what, probe, expected, timeout = 10000)
{
    let last;
    try {
        await waitFor(what, () => {
            last = probe();
            return JSON.stringify(last) === JSON.stringify(expected);
        }, { timeout });
    } catch {
        throw new Error(`${what}: expected ${JSON.stringify(expected)}, still ${JSON.stringify(last)} after ${timeout} ms`);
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

async function stopApps()
{
    for (const app of apps)
        await app.kill().catch(() => {});
}

// GLib reports a misuse of the toolkit as "<domain>-CRITICAL **" (Gdk-,
// Gtk-, GLib-GObject-...). The app runs with them fatal, and its web
// processes write to the same log, so each one is seen there.
function assertNoCriticals(started)
{
    for (const app of started) {
        const critical = app.output().split('\n').find((line) => /-CRITICAL \*\*/.test(line));
        if (critical)
            throw new Error(`${app.label} logged a toolkit critical: ${critical.trim()}`);
    }
}

// The app's environment: a toolkit critical ends it at once, as the bug it is.
export function appEnvironment()
{
    const debug = process.env.G_DEBUG ? `${process.env.G_DEBUG},fatal-criticals` : 'fatal-criticals';
    return { ...process.env, G_DEBUG: debug };
}

let launches = 0;

// Starts vornik with `args`. The returned handle tells when it exits.
export function startApp(args = [], { name } = {})
{
    const label = name || `vornik-${++launches}`;
    const out = fs.openSync(path.join(env.work, `${label}.log`), 'a');
    const child = spawn(env.binary, args, { stdio: ['ignore', out, out], detached: true, env: appEnvironment() });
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
    launched.push(app);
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
        const out = run('xwininfo', ['-id', String(id)]).stdout;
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
    // The height of the menu bar that the main window carries above its
    // page: the window's least height less the page's least height.
    menuBarHeight(id)
    {
        const out = run('xprop', ['-id', id, 'WM_NORMAL_HINTS']).stdout;
        const match = /minimum size: (\d+) by (\d+)/.exec(out);
        if (!match)
            throw new Error(`window ${id} gives no minimum size: ${out}`);
        // In device pixels, as the hint: the least page area times the scale.
        return Number(match[2]) - MAIN_MIN_PAGE_SIZE[1] * Number(process.env.GDK_SCALE || 1);
    },
    viewable(id)
    {
        return x.info(id).mapState === 'IsViewable';
    },
    // The raw xprop text of one property, or null when unset.
    prop(id, name)
    {
        const out = run('xprop', ['-id', String(id), name], { allowFailure: true }).stdout.trim();
        if (!out || /not found|no such atom/.test(out))
            return null;
        return out;
    },
    // _NET_FRAME_EXTENTS: left, right, top, bottom; null while the window
    // manager has set none.
    frameExtents(id)
    {
        const numbers = (x.prop(id, '_NET_FRAME_EXTENTS') ?? '').replace(/^.*= /, '').split(',').map((v) => Number(v.trim()));
        return numbers.length === 4 && numbers.every(Number.isFinite) ? numbers : null;
    },
    // The outer frame's top-left corner, as the window manager draws it.
    frameCorner(id)
    {
        const info = x.info(id);
        const [left, , top] = x.frameExtents(id) ?? [0, 0, 0, 0];
        return [info.x - left, info.y - top];
    },
    // The window under the pointer at (px, py), as the X server picks it: it
    // honours input shapes, so a click-through window is never the answer.
    windowAt(px, py)
    {
        x.movePointer(px, py);
        return run(x11Probe(), ['pointer-window', '0']).stdout.trim();
    },
    click(px, py, button = 1)
    {
        x.movePointer(px, py);
        run('xdotool', ['click', String(button)]);
    },
    // Moves the pointer and waits until the server has it there. (xdotool's
    // own --sync waits for a motion that never comes when the pointer is
    // already in place.)
    movePointer(px, py)
    {
        run('xdotool', ['mousemove', String(px), String(py)]);
        for (let tries = 0; tries < 100; ++tries) {
            const out = run('xdotool', ['getmouselocation', '--shell']).stdout;
            if (new RegExp(`^X=${px}$`, 'm').test(out) && new RegExp(`^Y=${py}$`, 'm').test(out))
                return;
        }
        throw new Error(`the pointer did not reach ${px},${py}`);
    },
    key(...keys)
    {
        run('xdotool', ['key', ...keys]);
    },
    // Asks the window to close, as a window manager's close button does.
    close(id)
    {
        run(x11Probe(), ['close', id]);
    },
    // The input shape's rectangles: [] when every click passes through.
    inputShape(id)
    {
        const lines = run(x11Probe(), ['input-shape', id]).stdout.trim().split('\n');
        return lines.slice(1).map((line) => line.split(' ').map(Number));
    },
    screen()
    {
        const out = run('xdpyinfo', []).stdout;
        const match = /dimensions:\s+(\d+)x(\d+) pixels/.exec(out);
        return { width: Number(match[1]), height: Number(match[2]) };
    },

    // What the window manager says (EWMH). These take a window id as a
    // number or a string, and answer ids as numbers: compare the ids that
    // other helpers answer (decimal strings) with Number(id).

    // CARDINAL values of a property of the root window (id null) or of a window.
    cardinals(id, name)
    {
        const out = run('xprop', [...(id ? ['-id', String(id)] : ['-root']), name], { allowFailure: true }).stdout;
        const match = /= (.*)$/m.exec(out);
        return match ? match[1].split(',').map((v) => Number(v.trim())).filter(Number.isFinite) : [];
    },
    // WINDOW values of a property, oldest first as the property lists them.
    windowList(id, name)
    {
        const out = run('xprop', [...(id ? ['-id', String(id)] : ['-root']), name], { allowFailure: true }).stdout;
        return [...out.matchAll(/0x[0-9a-f]+/g)].map((m) => Number.parseInt(m[0], 16)).filter((w) => w !== 0);
    },
    // Client windows from bottom to top, as the window manager lists them
    // (_NET_CLIENT_LIST_STACKING).
    stacking()
    {
        return x.windowList(null, '_NET_CLIENT_LIST_STACKING');
    },
    // Client windows from bottom to top, as the X server stacks their frames:
    // what that list should say. (icewm updates its list one restack late.)
    serverStacking()
    {
        return run(x11Probe(), ['stacking', '0']).stdout.trim().split(' ').filter(Boolean).map(Number);
    },
    // The topmost of the normal windows (of type NORMAL, or of none) that are
    // on screen, leaving out those kept above or below the others; in the
    // window manager's list, or in the order given.
    topmostNormal(order = x.stacking())
    {
        const normal = order.filter((w) => {
            const type = x.prop(w, '_NET_WM_WINDOW_TYPE') ?? '';
            const state = x.state(w);
            return (!type.includes('_NET_WM_WINDOW_TYPE_') || type.includes('_NET_WM_WINDOW_TYPE_NORMAL'))
                && !state.includes('_NET_WM_STATE_ABOVE') && !state.includes('_NET_WM_STATE_BELOW') && x.onScreen(w);
        });
        return normal.length ? normal[normal.length - 1] : null;
    },
    // _NET_ACTIVE_WINDOW, or null when none is active.
    activeWindow()
    {
        return x.windowList(null, '_NET_ACTIVE_WINDOW')[0] ?? null;
    },
    // The window that has the X input focus, then its ancestors up to the root:
    // [] when nothing has it.
    focusChain()
    {
        const ids = run(x11Probe(), ['focus', '0']).stdout.trim().split(' ').map(Number);
        return ids[0] > 1 ? ids : [];
    },
    // Whether the X input focus lies in the window (itself or a child).
    hasFocus(id)
    {
        return x.focusChain().includes(Number(id));
    },
    // _NET_WM_STATE's atoms, e.g. ['_NET_WM_STATE_HIDDEN'].
    state(id)
    {
        const out = x.prop(id, '_NET_WM_STATE') ?? '';
        return [...out.matchAll(/_NET_WM_STATE_[A-Z_]+/g)].map((m) => m[0]);
    },
    isMaximized(id)
    {
        const state = x.state(id);
        return state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
    },
    isFullscreen(id)
    {
        return x.state(id).includes('_NET_WM_STATE_FULLSCREEN');
    },
    isMinimized(id)
    {
        return x.state(id).includes('_NET_WM_STATE_HIDDEN');
    },
    // WM_STATE as the window manager keeps it: 'Normal', 'Iconic',
    // 'Withdrawn', or null when it keeps none.
    wmState(id)
    {
        return /window state: (\w+)/.exec(x.prop(id, 'WM_STATE') ?? '')?.[1] ?? null;
    },
    // Whether the user sees the window: mapped, neither iconic nor hidden,
    // and on the current workspace. The map state alone does not tell: mutter
    // keeps minimized windows and those of other workspaces mapped (iconic),
    // and a composited kwin those of other workspaces (normal).
    onScreen(id)
    {
        if (!x.viewable(id) || x.wmState(id) === 'Iconic' || x.isMinimized(id))
            return false;
        const desktop = x.desktopOf(id);
        return desktop === null || desktop === 0xFFFFFFFF || desktop === x.currentDesktop();
    },
    // The workspace of a window (0xFFFFFFFF: all), or null.
    desktopOf(id)
    {
        return x.cardinals(id, '_NET_WM_DESKTOP')[0] ?? null;
    },
    currentDesktop()
    {
        return x.cardinals(null, '_NET_CURRENT_DESKTOP')[0] ?? null;
    },
    numberOfDesktops()
    {
        return x.cardinals(null, '_NET_NUMBER_OF_DESKTOPS')[0] ?? null;
    },
    // Takes the user to another workspace, as a pager does, and waits until
    // the window manager has.
    async switchDesktop(desktop)
    {
        run('xdotool', ['set_desktop', String(desktop)]);
        await waitFor(`workspace ${desktop + 1} current`, () => x.currentDesktop() === desktop, { timeout: 10000 });
    },
    // Puts a window on a workspace (-1: on all of them), as a pager does.
    async moveToDesktop(id, desktop)
    {
        run('xdotool', ['set_desktop_for_window', String(id), String(desktop)]);
        const wanted = desktop < 0 ? 0xFFFFFFFF : desktop;
        await waitFor(`window ${id} on workspace ${desktop < 0 ? 'all' : desktop + 1}`, () => x.desktopOf(id) === wanted, { timeout: 10000 });
    },
    // The work area of the current workspace: { x, y, width, height }.
    workArea()
    {
        const values = x.cardinals(null, '_NET_WORKAREA');
        const at = 4 * (x.currentDesktop() ?? 0);
        const [left, top, width, height] = values.length >= at + 4 ? values.slice(at, at + 4) : values.slice(0, 4);
        if (width === undefined) {
            const screen = x.screen();
            return { x: 0, y: 0, width: screen.width, height: screen.height };
        }
        return { x: left, y: top, width, height };
    },
    // Requests to the window manager, as its buttons or a pager send them.
    maximize(id) { run(x11Probe(), ['maximize', String(id)]); },
    unmaximize(id) { run(x11Probe(), ['unmaximize', String(id)]); },
    fullscreen(id) { run(x11Probe(), ['fullscreen', String(id)]); },
    unfullscreen(id) { run(x11Probe(), ['unfullscreen', String(id)]); },
    minimize(id) { run('xdotool', ['windowminimize', String(id)]); },
    // _NET_ACTIVE_WINDOW from a pager (source 2), as `wmctrl -a` asks.
    activate(id) { run(x11Probe(), ['activate', String(id)]); },
    // Moves the outer frame's top-left corner to (left, top) and gives the
    // window width x height (_NET_MOVERESIZE_WINDOW, north-west gravity).
    moveResize(id, left, top, width, height)
    {
        run(x11Probe(), ['moveresize', String(id), String(left), String(top), String(width), String(height)]);
    },
};

// Displays of a world with real outputs (`--displays two`: Xorg's dummy
// driver, outputs DUMMY0 and DUMMY1), changed through RandR as a display
// settings tool does. xrandr returns once the server has made the change.
export const displays = {
    // The outputs that are on, as RandR lists its monitors:
    // [{ name, primary, x, y, width, height }], primary first.
    list()
    {
        const out = run('xrandr', ['--listmonitors']).stdout;
        return [...out.matchAll(/^\s*\d+: \+(\*?)(\S+) (\d+)\/\d+x(\d+)\/\d+\+(-?\d+)\+(-?\d+)/gm)]
            .map((m) => ({ name: m[2], primary: m[1] === '*', width: Number(m[3]), height: Number(m[4]), x: Number(m[5]), y: Number(m[6]) }))
            .sort((a, b) => Number(b.primary) - Number(a.primary));
    },
    primary()
    {
        return displays.list().find((d) => d.primary) ?? null;
    },
    off(name)
    {
        run('xrandr', ['--output', name, '--off']);
        log(`display ${name} off: ${JSON.stringify(displays.list())}`);
    },
    // Switches an output on (1920x1080) with its top-left corner at left,top.
    on(name, left, top)
    {
        run('xrandr', ['--output', name, '--mode', '1920x1080', '--pos', `${left}x${top}`]);
        log(`display ${name} on at ${left},${top}: ${JSON.stringify(displays.list())}`);
    },
    makePrimary(name)
    {
        run('xrandr', ['--output', name, '--primary']);
        log(`display ${name} primary: ${JSON.stringify(displays.list())}`);
    },
    // Gives an output another mode, such as 1680x1050 (one that the dummy
    // driver lists).
    resize(name, mode)
    {
        run('xrandr', ['--output', name, '--mode', mode]);
        log(`display ${name} at ${mode}: ${JSON.stringify(displays.list())}`);
    },
    move(name, left, top)
    {
        run('xrandr', ['--output', name, '--pos', `${left}x${top}`]);
        log(`display ${name} moved to ${left},${top}: ${JSON.stringify(displays.list())}`);
    },
};

function x11Probe()
{
    const probe = process.env.E2E_X11_PROBE;
    if (!probe || !fs.existsSync(probe))
        skip('lib/x11-probe.c could not be built (needs cc and the X11 and Xext headers)');
    return probe;
}

function escapeRegExp(text)
{
    return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The children of a window (the root by default), with their sizes and
// absolute positions.
export function children(id = null)
{
    const out = run('xwininfo', [...(id ? ['-id', id] : ['-root']), '-children']).stdout;
    return [...out.matchAll(/^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$/gm)].map((m) => ({
        id: m[1], width: Number(m[2]), height: Number(m[3]), x: Number(m[4]), y: Number(m[5]),
    }));
}

export const topLevels = () => children();

// Probes that run on ------------------------------------------------------------

// Runs `x11-probe ARGS...` until stopped, handing each line it prints to
// `onLine`; ends with the test.
function probeProcess(args, onLine)
{
    const child = spawn(x11Probe(), args, { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    let pending = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => {
        pending += text;
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines)
            onLine(line);
    });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const handle = {
        stop: async () => {
            try {
                process.kill(-child.pid, 'SIGTERM');
            } catch {
                // already gone
            }
            await exited;
            apps.delete(handle);
        },
    };
    handle.kill = handle.stop;
    apps.add(handle);
    return handle;
}

// A plain top-level window of another client (not the app), placed with its
// frame's corner at (left, top): something for the app to stand in front of
// or behind, or for the user to work in. `presses` collects the button presses
// it receives ({ x, y, button, time }, x and y in the window).
export async function plainWindow({ left = 100, top = 100, width = 400, height = 300, title = 'plain window' } = {})
{
    const window = { id: null, presses: [] };
    const probe = probeProcess(['window', String(left), String(top), String(width), String(height), title], (line) => {
        const [what, ...values] = line.split(' ');
        if (what === 'window')
            window.id = values[0];
        else if (what === 'press')
            window.presses.push({ x: Number(values[0]), y: Number(values[1]), button: Number(values[2]), time: Number(values[3]) });
    });
    window.stop = probe.stop;
    await waitFor(`the plain window "${title}"`, () => window.id && x.viewable(window.id), { timeout: 15000 });
    return window;
}

// Watches the requests to activate window `id` (_NET_ACTIVE_WINDOW): `since`
// is the server's time when the watch began, `requests` holds { source, time }.
export async function watchActivations(id)
{
    const watch = { since: null, requests: [] };
    const probe = probeProcess(['activations', String(id)], (line) => {
        const [what, ...numbers] = line.split(' ');
        if (what === 'since')
            watch.since = Number(numbers[0]);
        else if (what === 'activate')
            watch.requests.push({ source: Number(numbers[0]), time: Number(numbers[1]) });
    });
    watch.stop = probe.stop;
    await waitFor('the watch on activation requests', () => watch.since !== null, { timeout: 10000 });
    return watch;
}

// Records what window `id` is told, in order: { kind: 'configure', x, y,
// width, height, synthetic }, { kind: 'state', atoms }, { kind: 'map' } and
// { kind: 'unmap' }, each with `ms` since the watch began. It shows in which
// order a window manager reports a change of state and the configure that
// belongs to it.
export async function watchWindow(id)
{
    const watch = { events: [], started: false };
    const probe = probeProcess(['watch', String(id)], (line) => {
        const parts = line.split(' ');
        const ms = Number(parts[parts.length - 1]);
        if (parts[0] === 'watching')
            watch.started = true;
        else if (parts[0] === 'configure')
            watch.events.push({ kind: 'configure', x: Number(parts[1]), y: Number(parts[2]), width: Number(parts[3]), height: Number(parts[4]), synthetic: parts[5] === 'synthetic', ms });
        else if (parts[0] === 'state')
            watch.events.push({ kind: 'state', atoms: parts.slice(1, -1), ms });
        else if (parts[0] === 'map' || parts[0] === 'unmap')
            watch.events.push({ kind: parts[0], synthetic: parts[1] === 'synthetic', ms });
    });
    watch.stop = probe.stop;
    await waitFor('the watch on the window', () => watch.started, { timeout: 10000 });
    return watch;
}

// Tray ------------------------------------------------------------------------

// Starts trayer, an XEmbed tray host, at the bottom right of the screen.
// Start it before the app so that the app's icon finds a tray at once.
export async function startTrayer()
{
    const out = fs.openSync(path.join(env.work, 'trayer.log'), 'a');
    const child = spawn('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request',
        '--height', '32', '--SetDockType', 'false', '--SetPartialStrut', 'false'],
    { stdio: ['ignore', out, out], detached: true });
    fs.closeSync(out);
    apps.add({ kill: async () => { try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ } } });
    return waitFor('the tray host', () => {
        const found = run('xdotool', ['search', '--onlyvisible', '--class', '^trayer$'], { allowFailure: true });
        return found.stdout.split('\n').filter(Boolean)[0];
    }, { timeout: 15000 });
}

// The rectangle of the first icon that the tray host holds, once there is one
// and the host has placed it. The host sizes its panel to its icons and keeps
// it at the screen's right edge, so an icon just taken in is first reported
// where the narrower panel put it, partly off the screen; a click there would
// miss. The rectangle counts once it lies on the screen and a second look
// finds it unchanged.
export async function waitForTrayIcon(panel)
{
    const [screenWidth, screenHeight] = run('xdotool', ['getdisplaygeometry']).stdout.trim().split(/\s+/).map(Number);
    let previous = null;
    return waitFor('an icon in the tray', () => {
        // The host holds one socket window per icon; the icon's own window is the socket's child.
        const icon = children(panel).filter((socket) => children(socket.id).length > 0)
            .filter((socket) => socket.width > 4 && socket.height > 4)[0];
        const onScreen = icon && icon.x >= 0 && icon.y >= 0 && icon.x + icon.width <= screenWidth && icon.y + icon.height <= screenHeight;
        const seen = onScreen ? JSON.stringify(icon) : null;
        const settled = seen !== null && seen === previous;
        previous = seen;
        return settled && icon;
    }, { timeout: 20000 });
}

// The popup menus on screen now (the tray menu, when it is open).
export function popupMenus()
{
    const shown = run('xdotool', ['search', '--onlyvisible', '--maxdepth', '1', '--name', ''], { allowFailure: true });
    return shown.stdout.split('\n').filter(Boolean).map((id) => ({ id }))
        .filter((w) => /_NET_WM_WINDOW_TYPE_(POPUP|DROPDOWN)_MENU/.test(x.prop(w.id, '_NET_WM_WINDOW_TYPE') || ''));
}

// Opens the tray icon's menu with a right click and chooses the entry at
// `index` (0 = first, -1 = last) with the keyboard, as a person might.
export async function chooseTrayMenuEntry(icon, index)
{
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 3);
    const menu = await waitFor('the tray menu to open', () => popupMenus()[0], { timeout: 10000 });
    log(`tray menu ${menu.id} open`);
    if (index < 0) {
        for (let i = 0; i < -index; ++i)
            x.key('Up');
    } else {
        for (let i = 0; i <= index; ++i)
            x.key('Down');
    }
    x.key('Return');
    await waitFor('the tray menu to close', () => !popupMenus().length, { timeout: 10000 });
    log('tray menu closed');
}

// Compositing -------------------------------------------------------------------

// Whether a compositing manager owns the screen's compositing selection,
// which is how toolkits tell that the screen is composited.
export function composited()
{
    return run(x11Probe(), ['cm-owner', '0']).stdout.trim() !== '0';
}

// Starts a compositing manager while the test runs and waits until the
// screen counts as composited; `stop()` ends it and waits until the screen no
// longer does. `kind`: xcompmgr, picom (as `--compositor` runs them), or wm:
// the window manager's own, switched on by its settings (xfwm4, metacity;
// kwin and mutter cannot switch theirs on later: the test skips). xfwm4's
// own does not come on once another compositing manager has held the screen
// in the same world.
export async function startCompositor(kind = 'xcompmgr')
{
    let stopIt;
    if (kind === 'wm') {
        const wm = process.env.E2E_WM;
        const setting = {
            xfwm4: (on) => ['xfconf-query', ['-c', 'xfwm4', '-p', '/general/use_compositing', '-s', on ? 'true' : 'false']],
            metacity: (on) => ['gsettings', ['set', 'org.gnome.metacity', 'compositor', on ? 'xrender' : 'none']],
        }[wm];
        if (!setting)
            skip(`the window manager (${wm || 'none'}) has no compositor of its own to switch on while it runs`);
        if (composited())
            throw new Error('the screen is composited already');
        const change = (on) => {
            const [command, args] = setting(on);
            const result = spawnSync(command, args, { encoding: 'utf8', env: { ...process.env, GSETTINGS_BACKEND: 'keyfile' } });
            if (result.status !== 0)
                throw new Error(`${command} ${args.join(' ')} exited ${result.status}: ${result.stderr}`);
        };
        change(true);
        stopIt = async () => change(false);
    } else {
        const command = { xcompmgr: ['xcompmgr', []], picom: ['picom', ['--config', '/dev/null', '--backend', 'xrender']] }[kind];
        if (!command)
            throw new Error(`no compositing manager ${kind}`);
        const out = fs.openSync(path.join(env.work, `${kind}.log`), 'a');
        const child = spawn(command[0], command[1], { stdio: ['ignore', out, out], detached: true });
        fs.closeSync(out);
        const exited = new Promise((resolve) => child.once('exit', resolve));
        stopIt = async () => {
            try {
                process.kill(-child.pid, 'SIGTERM');
            } catch {
                // already gone
            }
            await exited;
        };
    }
    const compositor = {
        stop: async () => {
            await stopIt();
            apps.delete(compositor);
            await waitFor('the screen to be no longer composited', () => !composited(), { timeout: 10000 });
            log(`compositing manager ${kind} stopped`);
        },
    };
    compositor.kill = compositor.stop;
    apps.add(compositor);
    await waitFor('the compositing manager to take the screen', () => composited(), { timeout: 15000 });
    log(`compositing manager ${kind} started`);
    return compositor;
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

// The share (0..1) of the pixels of a rectangle of a screenshot whose colour
// lies within `tolerance` of `colour` ([r, g, b]) in every channel.
export function colourShare(file, area, colour, { tolerance = 24 } = {})
{
    const raw = execFileSync('convert', [file, '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage',
        '-depth', '8', 'rgb:-'], { maxBuffer: 64 * 1024 * 1024 });
    let matching = 0;
    for (let at = 0; at < raw.length; at += 3) {
        if (Math.abs(raw[at] - colour[0]) <= tolerance && Math.abs(raw[at + 1] - colour[1]) <= tolerance
            && Math.abs(raw[at + 2] - colour[2]) <= tolerance)
            ++matching;
    }
    return raw.length ? matching / (raw.length / 3) : 0;
}

// Boxes of bright blue (the splash page's button gradient, #68acfb to
// #2459f8) inside `area` of a screenshot, top to bottom, in screen
// coordinates. Bands lower than `minHeight` rows (the loading bar) are left out.
export function brightBlueBoxes(file, area, { minHeight = 16, minRun = 20 } = {})
{
    const raw = execFileSync('convert', [file, '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage',
        '-depth', '8', 'rgb:-'], { maxBuffer: 64 * 1024 * 1024 });
    const rows = [];
    for (let row = 0; row < area.height; ++row) {
        let count = 0;
        let left = Infinity;
        let right = -1;
        for (let column = 0; column < area.width; ++column) {
            const at = (row * area.width + column) * 3;
            const [r, g, b] = [raw[at], raw[at + 1], raw[at + 2]];
            if (b > 200 && g > 70 && r < 140) {
                ++count;
                left = Math.min(left, column);
                right = Math.max(right, column);
            }
        }
        rows.push(count >= minRun ? { left, right } : null);
    }
    const boxes = [];
    let band = null;
    for (let row = 0; row <= rows.length; ++row) {
        const hit = rows[row];
        if (hit) {
            if (!band)
                band = { top: row, bottom: row, left: hit.left, right: hit.right };
            band.bottom = row;
            band.left = Math.min(band.left, hit.left);
            band.right = Math.max(band.right, hit.right);
        } else if (band) {
            if (band.bottom - band.top + 1 >= minHeight) {
                boxes.push({ x: area.x + band.left, y: area.y + band.top,
                    width: band.right - band.left + 1, height: band.bottom - band.top + 1 });
            }
            band = null;
        }
    }
    return boxes;
}

// Files the app keeps ---------------------------------------------------------

export function readWindowState()
{
    return fs.existsSync(env.windowStateFile) ? fs.readFileSync(env.windowStateFile, 'utf8') : null;
}

export function flagPath(name)
{
    return path.join(env.configDir, name);
}

// The text of a flag file once the app has written it, else null. The app
// makes the file and then writes into it: a flag that is there but empty is
// still being written, and counts as not there yet.
export function writtenFlag(name)
{
    try {
        return fs.readFileSync(flagPath(name), 'utf8') || null;
    } catch {
        return null;
    }
}

// The window-geometry file's text for a `main` entry, in the app's own layout.
export function windowStateText(entry)
{
    const keys = ['width', 'height', 'x', 'y', 'prev_x', 'prev_y', 'maximized', 'visible', 'decorated', 'fullscreen'];
    const lines = keys.map((key) => `    "${key}": ${JSON.stringify(entry[key])}`);
    return `{\n  "main": {\n${lines.join(',\n')}\n  }\n}`;
}

export function writeWindowState(text)
{
    fs.mkdirSync(env.configDir, { recursive: true });
    fs.writeFileSync(env.windowStateFile, text);
}
