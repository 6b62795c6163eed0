// The saved geometry keeps what the session did under a window manager
// that frames windows and forgets the state of a window it no longer shows
// (openbox): a maximized or full-screen main window closed to the tray is
// saved as such; full screen leaves the normal size and place alone; rounds
// of minimizing and restoring from the tray record no place the window never
// stood at.
// timeout: 400
// hermetic: --wm openbox --site tests/e2e/fixtures/page-area
import { execFileSync } from 'node:child_process';
import { assert, assertEqual, log, readWindowState, reports, requireApp, skip, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, windowStateText, writeWindowState, x, MAIN_TITLE } from '../lib/e2e.mjs';

// The page area and place the user gave the window.
const NORMAL = { width: 1100, height: 720, x: 300, y: 200, prev_x: 250, prev_y: 150,
    maximized: false, visible: true, decorated: true, fullscreen: false };
const [SCREEN_WIDTH, SCREEN_HEIGHT] = [1920, 1080];

function requireFramingWindowManager()
{
    if (process.env.E2E_WM !== 'openbox')
        skip('needs the hermetic world\'s openbox (--wm openbox)');
}

function probe(request, id)
{
    execFileSync(process.env.E2E_X11_PROBE || skip('no x11-probe'), [request, id]);
}

function saved()
{
    const text = readWindowState();
    assert(text, 'the geometry file was written');
    log(`saved:\n${text}`);
    return JSON.parse(text).main;
}

function netWmState(id)
{
    return x.prop(id, '_NET_WM_STATE') ?? '';
}
const isMaximized = (id) => /MAXIMIZED_VERT/.test(netWmState(id)) && /MAXIMIZED_HORZ/.test(netWmState(id));
const isFullscreen = (id) => /_NET_WM_STATE_FULLSCREEN/.test(netWmState(id));

function pageArea(since)
{
    const found = reports((report) => report.fixture === 'page-area').filter((entry) => entry.t >= since);
    const last = found[found.length - 1];
    return last ? [last.report.width, last.report.height] : null;
}

// Starts the app on `entry` and waits until the window stands as it says.
async function start(name, entry)
{
    writeWindowState(windowStateText(entry));
    const since = Date.now();
    const app = startApp([], { name });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the window manager to frame the main window', () => x.frameExtents(main), { timeout: 15000 });
    await waitFor('the page to report its area', () => pageArea(since), { timeout: 30000 });
    return { app, main, since };
}

async function end(app, signal = 'SIGTERM')
{
    process.kill(app.pid, signal);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, `${signal} ends the app with status 0`);
}

async function closeToTray(main)
{
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    // The window manager forgets the state of the window it no longer shows.
    await waitFor('the window manager to clear its state', () => !isMaximized(main) && !isFullscreen(main), { timeout: 10000 });
}

async function minimize(main, round)
{
    execFileSync('xdotool', ['windowminimize', main]);
    await waitFor(`round ${round}: minimized`, () => !x.viewable(main) && /HIDDEN/.test(netWmState(main)), { timeout: 10000 });
}

await test('minimize and restore from the tray, round after round, record no place off screen', async () => {
    requireApp();
    requireFramingWindowManager();
    const panel = await startTrayer();
    const { app, main, since } = await start('minimized-rounds', NORMAL);
    const icon = await waitForTrayIcon(panel);
    await waitFor('the page area of the entry', () => { const a = pageArea(since); return a && a[0] === NORMAL.width && a[1] === NORMAL.height; });
    for (let round = 1; round <= 5; ++round) {
        await minimize(main, round);
        x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
        await waitFor(`round ${round}: shown again`, () => x.viewable(main) && !/HIDDEN/.test(netWmState(main)), { timeout: 10000 });
        log(`round ${round}: frame at ${x.frameCorner(main)}`);
    }
    // openbox draws the frame from the tray back to its place, and from its
    // place to the tray, over a few frames of animation: the last round ends
    // the session as soon as the window is back.
    await minimize(main, 'last');
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
    await waitFor('shown once more', () => x.viewable(main), { timeout: 10000, interval: 5 });
    await end(app);
    const entry = saved();
    assertEqual([entry.x, entry.y, entry.width, entry.height], [NORMAL.x, NORMAL.y, NORMAL.width, NORMAL.height], 'the place and page area are the ones it had');
    assert(entry.prev_x >= 0 && entry.prev_x < SCREEN_WIDTH && entry.prev_y >= 0 && entry.prev_y < SCREEN_HEIGHT,
        `the previous place is on the screen: ${entry.prev_x},${entry.prev_y}`);
});

await test('a maximized window closed to the tray is saved maximized and comes back so', async () => {
    requireApp();
    requireFramingWindowManager();
    const first = await start('maximize-then-close', NORMAL);
    const maximizedAt = Date.now();
    probe('maximize', first.main);
    await waitFor('the window manager to maximize it', () => isMaximized(first.main), { timeout: 10000 });
    await waitFor('the page to grow', () => { const a = pageArea(maximizedAt); return a && a[0] > NORMAL.width; });
    await closeToTray(first.main);
    await end(first.app);
    const entry = saved();
    assertEqual(entry, { ...entry, maximized: true, visible: false, width: NORMAL.width, height: NORMAL.height, prev_x: NORMAL.x, prev_y: NORMAL.y },
        'saved maximized and hidden, with the page area and place to unmaximize to');

    const next = startApp([], { name: 'maximized-again' });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the next start to come back maximized', () => isMaximized(main), { timeout: 10000 });
    await end(next);
});

await test('full screen leaves the normal page area and place in the file', async () => {
    requireApp();
    requireFramingWindowManager();
    for (const closed of [false, true]) {
        const run = await start(closed ? 'full-screen-closed' : 'full-screen', NORMAL);
        probe('fullscreen', run.main);
        await waitFor('the window manager to give it the screen', () => isFullscreen(run.main) && x.info(run.main).width === SCREEN_WIDTH, { timeout: 10000 });
        if (closed)
            await closeToTray(run.main);
        await end(run.app);
        const entry = saved();
        assertEqual(entry, { ...NORMAL, prev_x: entry.prev_x, prev_y: entry.prev_y, fullscreen: true, visible: !closed },
            `${closed ? 'closed to the tray: ' : ''}saved full screen, with the normal page area and place`);
    }

    // Leaving full screen in the next run gives back the user's window.
    const next = await start('leave-full-screen', { ...NORMAL, fullscreen: true });
    await waitFor('full screen again', () => isFullscreen(next.main), { timeout: 10000 });
    const leftAt = Date.now();
    probe('unfullscreen', next.main);
    await waitFor(`the page area ${NORMAL.width} x ${NORMAL.height} again`, () => {
        const area = pageArea(leftAt);
        return area && area[0] === NORMAL.width && area[1] === NORMAL.height;
    }, { timeout: 15000 });
    await waitFor(`the frame back at ${NORMAL.x},${NORMAL.y}`, () => {
        const [left, top] = x.frameCorner(next.main);
        return left === NORMAL.x && top === NORMAL.y;
    }, { timeout: 10000 });
    await end(next.app);
});
