// kill -9 during the geometry save at quit never costs the previous file: the
// save writes a temporary file and renames it into place, so after any kill
// the file is either the previous one, byte for byte, or the whole new one,
// and the next start restores from it.
//
// First deterministically, with strace stopping the app by SIGKILL at the
// save's fsync (new bytes written, not yet renamed) and at its rename; then
// at random moments around the quit, with the save slowed by strace so that
// many kills land inside it.
// timeout: 240
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, env, log, readWindowState, requireApp, skip, sleep, startApp, startTrayer, test, topLevels, waitFor, waitForTrayIcon, waitForWindow, x, MAIN_TITLE } from '../lib/e2e.mjs';

const RANDOM_ROUNDS = 6;

const ENTRY = /^\{\n  "main": \{\n    "width": (\d+),\n    "height": (\d+),\n    "x": (-?\d+),\n    "y": (-?\d+),\n    "prev_x": -?\d+,\n    "prev_y": -?\d+,\n    "maximized": false,\n    "visible": true,\n    "decorated": true,\n    "fullscreen": false\n  \}\n\}$/;

let panel;
// The main window's menu bar, above the page: the file records the page's
// height, the X server sees the window's.
let menuBar = 0;

function geometryOf(text)
{
    const match = ENTRY.exec(text ?? '');
    return match ? { width: +match[1], height: +match[2] + menuBar, x: +match[3], y: +match[4] } : null;
}

function temporaryFiles()
{
    if (!fs.existsSync(env.configDir))
        return [];
    return fs.readdirSync(env.configDir).filter((name) => name.startsWith('.window-state.json.') && name !== '.window-state.json');
}

function removeTemporaryFiles()
{
    for (const name of temporaryFiles())
        fs.rmSync(path.join(env.configDir, name));
}

// Starts the app and waits for its main window; when `expected` is given,
// also for that saved geometry to be applied.
async function start(name, expected)
{
    const app = startApp([], { name });
    const main = await waitForWindow(MAIN_TITLE);
    menuBar = x.menuBarHeight(main);
    if (expected) {
        await waitFor(`the saved geometry ${JSON.stringify(expected)} to be applied`, () => {
            const info = x.info(main);
            return info.x === expected.x && info.y === expected.y && info.width === expected.width && info.height === expected.height;
        }, { timeout: 15000 });
    }
    return { app, main };
}

async function place(main, geometry)
{
    // A busy machine may apply the request late; ask again each second.
    let asked = 0;
    await waitFor(`the window to take ${JSON.stringify(geometry)}`, () => {
        const info = x.info(main);
        if (info.x === geometry.x && info.y === geometry.y && info.width === geometry.width && info.height === geometry.height)
            return true;
        if (Date.now() - asked > 1000) {
            execFileSync('xdotool', ['windowsize', '--sync', main, String(geometry.width), String(geometry.height)]);
            execFileSync('xdotool', ['windowmove', '--sync', main, String(geometry.x), String(geometry.y)]);
            asked = Date.now();
        }
        return false;
    }, { timeout: 20000 });
}

function popupMenuShown()
{
    return topLevels().some((w) => x.viewable(w.id)
        && /_NET_WM_WINDOW_TYPE_(POPUP|DROPDOWN)_MENU/.test(x.prop(w.id, '_NET_WM_WINDOW_TYPE') || ''));
}

// Opens the tray menu and selects its last item, quit, without choosing it yet.
async function selectQuit()
{
    const icon = await waitForTrayIcon(panel);
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 3);
    await waitFor('the tray menu to open', popupMenuShown, { timeout: 10000 });
    x.key('Up');
}

// Traces the app's main thread (where the save runs at quit) with `options`;
// resolves once strace is attached.
async function trace(app, options)
{
    const tracer = spawn('strace', ['-qq', '-o', '/dev/null', '-p', String(app.pid), ...options], { stdio: 'ignore' });
    tracer.ended = new Promise((resolve) => tracer.once('exit', resolve));
    await waitFor('strace to attach', () => /^TracerPid:\s+[1-9]/m.test(fs.readFileSync(`/proc/${app.pid}/status`, 'utf8')), { timeout: 10000, interval: 20 });
    return tracer;
}

function randomGeometry()
{
    // Above the main window's smallest size: 900 x 600 for the page, plus
    // the menu bar. (Xvfb runs no window manager to hold a window to it.)
    const width = 920 + Math.floor(Math.random() * 400);
    const height = 660 + Math.floor(Math.random() * 220);
    return { width, height, x: 20 + Math.floor(Math.random() * 600), y: 20 + Math.floor(Math.random() * 200) };
}

await test('kill -9 at the save\'s fsync or rename leaves the previous file whole', async () => {
    requireApp();
    if (spawnSync('strace', ['-V']).status !== 0)
        skip('strace is not installed');
    panel = await startTrayer();

    // A sound file to begin with, from a clean quit.
    const saved = { width: 1000, height: 700, x: 100, y: 50 };
    let { app, main } = await start('clean');
    await place(main, saved);
    await selectQuit();
    x.key('Return');
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'a clean quit exits 0');
    const previous = readWindowState();
    assertEqual(geometryOf(previous), saved, 'the clean quit saved the window\'s geometry');

    for (const syscall of ['fsync', 'rename,renameat,renameat2']) {
        ({ app, main } = await start(`killed-at-${syscall.split(',')[0]}`, saved));
        assertEqual(temporaryFiles(), [], 'no temporary file is left beside the file once the app has started');
        const moved = { width: 960, height: 660, x: 300, y: 200 };
        await place(main, moved);
        await selectQuit();
        const tracer = await trace(app, ['-e', `trace=${syscall}`, '-e', `inject=${syscall}:signal=KILL`]);
        x.key('Return');
        assertEqual(await app.waitExit(15000), { code: null, signal: 'SIGKILL' }, `the app is killed at ${syscall}`);
        await tracer.ended;
        assert(readWindowState() === previous, `after a kill at ${syscall} the file is the previous one, byte for byte`);
        // The kill came mid-save: the new bytes sit whole in a temporary file beside it.
        const leftovers = temporaryFiles();
        assertEqual(leftovers.length, 1, `one temporary file is left by the kill at ${syscall}`);
        assertEqual(geometryOf(fs.readFileSync(path.join(env.configDir, leftovers[0]), 'utf8')), moved,
            'the temporary file held the whole new state');
        log(`killed at ${syscall}: file intact, temporary ${leftovers[0]} left beside it`);
    }

    // The next start restores from the untouched file, and removes what the
    // killed save left.
    ({ app } = await start('after-kills', saved));
    assertEqual(temporaryFiles(), [], 'the start removed the killed save\'s temporary file');
    await app.kill('SIGKILL');
});

await test('kill -9 at random moments around the save never truncates the file', async () => {
    requireApp();
    const haveStrace = spawnSync('strace', ['-V']).status === 0;
    if (!haveStrace)
        log('strace is not installed: the save runs at full speed, so fewer kills land inside it');
    // The e2e helpers end every process a test started, the tray host too.
    panel = await startTrayer();
    let good = readWindowState();
    let expected = geometryOf(good);
    if (!expected) {
        // The test before was skipped: make a sound file with a clean quit.
        expected = { width: 1000, height: 700, x: 100, y: 50 };
        const { app, main } = await start('clean-random');
        await place(main, expected);
        await selectQuit();
        x.key('Return');
        assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'a clean quit exits 0');
        good = readWindowState();
        assertEqual(geometryOf(good), expected, 'the clean quit saved the window\'s geometry');
    }
    // midSave: killed with the new state in a temporary file, not yet renamed.
    const outcomes = { previous: 0, replaced: 0, midSave: 0 };
    for (let round = 1; round <= RANDOM_ROUNDS; ++round) {
        const { app, main } = await start(`random-${round}`, expected);
        const moved = randomGeometry();
        await place(main, moved);
        log(`round ${round}: placed at ${JSON.stringify(moved)}`);
        await selectQuit();
        // Each step of the save waits a little, so that the save spans a
        // good part of the window in which the kill may come.
        const tracer = haveStrace ? await trace(app, ['-e', 'trace=openat,fsync,close,rename,renameat,renameat2',
            '-e', 'inject=openat,fsync,close,rename,renameat,renameat2:delay_enter=15000']) : null;
        const delay = Math.floor(Math.random() * 180);
        x.key('Return');
        const pressed = Date.now();
        await sleep(delay);
        try {
            process.kill(app.pid, 'SIGKILL');
        } catch {
            // it had already exited: the save ran to its end
        }
        const exit = await app.waitExit(15000);
        log(`round ${round}: ${exit.signal === 'SIGKILL' ? `killed ${delay} ms after quit` : `exited by itself ${Date.now() - pressed} ms after quit`}`);
        await tracer?.ended;
        const now = readWindowState();
        const kept = now === good;
        if (temporaryFiles().length)
            ++outcomes.midSave;
        if (kept) {
            ++outcomes.previous;
        } else {
            assertEqual(geometryOf(now), moved, `round ${round}: a changed file is the whole new state (got ${JSON.stringify(now?.slice(0, 80))})`);
            ++outcomes.replaced;
            good = now;
            expected = moved;
        }
        log(`round ${round}: file ${kept ? 'kept' : 'replaced whole'}; temporary files left: ${temporaryFiles().length}`);
        removeTemporaryFiles();
    }
    log(`outcomes: ${JSON.stringify(outcomes)}`);
    // And the app still starts from whatever the kills left.
    const { app } = await start('after-random-kills', expected);
    await app.kill('SIGKILL');
});
