// The main window's geometry under a window manager that frames windows
// (openbox: a title bar, side borders and a bottom handle). The page area is
// the window's inner size, 1360 x 880 at first start and at least 900 x 600,
// with the menu bar above it; the end of a session (SIGTERM, SIGHUP, SIGINT)
// saves the geometry as Quit does; and save and restore is a fixed point:
// round after round, the window comes back with the same page area in the
// same place, maximized or not.
// timeout: 400
// hermetic: --wm openbox --site tests/e2e/fixtures/page-area
import { execFileSync } from 'node:child_process';
import { assert, assertEqual, env, log, readWindowState, reports, requireApp, skip, startApp, test, waitFor, waitForWindow, x, MAIN_MIN_PAGE_SIZE, MAIN_PAGE_SIZE, MAIN_TITLE } from '../lib/e2e.mjs';

const ROUNDS = 5;
const SIGNALS = ['SIGTERM', 'SIGHUP', 'SIGINT', 'SIGTERM', 'SIGHUP'];

function requireFramingWindowManager()
{
    if (process.env.E2E_WM !== 'openbox')
        skip('needs the hermetic world\'s openbox (--wm openbox)');
}

function state()
{
    const text = readWindowState();
    assert(text, 'the geometry file was written');
    return { text, entry: JSON.parse(text).main };
}

// The page's own report of its area, the latest since `since`.
function pageArea(since)
{
    const found = reports((report) => report.fixture === 'page-area').filter((entry) => entry.t >= since);
    const last = found[found.length - 1];
    return last ? [last.report.width, last.report.height] : null;
}

async function waitForPageArea(since, expected, what)
{
    return waitFor(`${what}: the page area ${expected.join(' x ')}`, () => {
        const area = pageArea(since);
        return area && area[0] === expected[0] && area[1] === expected[1] ? area : null;
    }, { timeout: 30000 });
}

function maximizedState(id)
{
    return /_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT/
        .test(x.prop(id, '_NET_WM_STATE') ?? '');
}

async function start(name)
{
    const since = Date.now();
    const app = startApp([], { name });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the window manager to frame the main window', () => x.frameExtents(main), { timeout: 15000 });
    await waitFor('the page to report its area', () => pageArea(since), { timeout: 30000 });
    return { app, main, since };
}

// Ends the app (its own process, not its group) with `signal`, the way a
// session ends it, and expects the same clean exit as Quit.
async function end(app, signal)
{
    process.kill(app.pid, signal);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, `${signal} ends the app with status 0`);
}

await test('the page area is the inner size; the menu bar comes on top of it', async () => {
    requireApp();
    requireFramingWindowManager();
    const { app, main, since } = await start('first');
    await waitForPageArea(since, MAIN_PAGE_SIZE, 'at first start');
    const info = x.info(main);
    const menuBar = x.menuBarHeight(main);
    log(`main ${main}: ${JSON.stringify(info)}, frame ${x.frameExtents(main)}, menu bar ${menuBar}`);
    assert(menuBar > 10 && menuBar < 80, `a menu bar of a sensible height: ${menuBar}`);
    assertEqual([info.width, info.height], [MAIN_PAGE_SIZE[0], MAIN_PAGE_SIZE[1] + menuBar], 'the window holds the page and the menu bar');
    const [left, right, top, bottom] = x.frameExtents(main);
    assert(top > 0 && left + right + bottom > 0, `openbox frames it with a title bar and borders: ${[left, right, top, bottom]}`);

    // The least size is the page's too.
    const shrunk = Date.now();
    execFileSync('xdotool', ['windowsize', main, '400', '300']);
    await waitForPageArea(shrunk, MAIN_MIN_PAGE_SIZE, 'shrunk as far as it goes');

    await end(app, 'SIGTERM');
    const { entry } = state();
    assertEqual([entry.width, entry.height], MAIN_MIN_PAGE_SIZE, 'the file records the page area');
});

await test(`${ROUNDS} round trips, each ended by a signal, change nothing`, async () => {
    requireApp();
    requireFramingWindowManager();
    const first = await start('placed');
    // The move first: once the page has its new area, the window manager
    // has taken the move that came before the resize, and the app has been
    // told of both.
    const menuBar = x.menuBarHeight(first.main);
    execFileSync('xdotool', ['windowmove', first.main, '150', '100']);
    execFileSync('xdotool', ['windowsize', first.main, '1000', '700']);
    const page = await waitForPageArea(first.since, [1000, 700 - menuBar], 'moved and resized');
    const corner = x.frameCorner(first.main);
    log(`placed: page ${page}, frame corner ${corner}`);
    await end(first.app, 'SIGTERM');
    const saved = state();
    log(`saved:\n${saved.text}`);
    assertEqual([saved.entry.width, saved.entry.height], page, 'the saved size is the page area');
    assertEqual([saved.entry.x, saved.entry.y], corner, 'the saved position is the frame\'s corner');
    assertEqual(saved.entry.maximized, false, 'not maximized');

    let previous = saved.text;
    for (let round = 1; round <= ROUNDS; ++round) {
        const run = await start(`round-${round}`);
        await waitForPageArea(run.since, [saved.entry.width, saved.entry.height], `round ${round}`);
        await waitFor(`round ${round}: the frame at ${saved.entry.x},${saved.entry.y}`, () => {
            const [left, top] = x.frameCorner(run.main);
            return left === saved.entry.x && top === saved.entry.y;
        }, { timeout: 10000 });
        await end(run.app, SIGNALS[round - 1]);
        const now = state();
        assertEqual([now.entry.width, now.entry.height, now.entry.x, now.entry.y, now.entry.maximized],
            [saved.entry.width, saved.entry.height, saved.entry.x, saved.entry.y, false], `round ${round}: size and position`);
        assertEqual(now.text, previous, `round ${round}: the file is the one the round started from`);
        previous = now.text;
    }
});

await test(`${ROUNDS} round trips of a maximized window change nothing`, async () => {
    requireApp();
    requireFramingWindowManager();
    const before = state().entry;
    const first = await start('to-maximize');
    await waitForPageArea(first.since, [before.width, before.height], 'restored');
    const maximizedAt = Date.now();
    execFileSync(process.env.E2E_X11_PROBE || skip('no x11-probe'), ['maximize', first.main]);
    await waitFor('the window manager to maximize it', () => maximizedState(first.main), { timeout: 10000 });
    await waitFor('the page to grow', () => {
        const area = pageArea(maximizedAt);
        return area && area[0] > before.width ? area : null;
    });
    await end(first.app, 'SIGTERM');
    const saved = state();
    log(`saved maximized:\n${saved.text}`);
    assertEqual(saved.entry.maximized, true, 'saved as maximized');
    assertEqual([saved.entry.width, saved.entry.height, saved.entry.prev_x, saved.entry.prev_y],
        [before.width, before.height, before.x, before.y], 'the size and place it had before keep for unmaximizing');

    for (let round = 1; round <= ROUNDS; ++round) {
        const run = await start(`maximized-${round}`);
        await waitFor(`round ${round}: maximized again`, () => maximizedState(run.main), { timeout: 10000 });
        await end(run.app, SIGNALS[round - 1]);
        assertEqual(state().text, saved.text, `round ${round}: the file is unchanged`);
    }

    // Unmaximized, the window comes back to the page area and place it had.
    const last = await start('unmaximized');
    await waitFor('maximized again', () => maximizedState(last.main), { timeout: 10000 });
    const unmaximizedAt = Date.now();
    execFileSync(process.env.E2E_X11_PROBE, ['unmaximize', last.main]);
    await waitForPageArea(unmaximizedAt, [before.width, before.height], 'unmaximized');
    await waitFor(`the frame back at ${before.x},${before.y}`, () => {
        const [left, top] = x.frameCorner(last.main);
        return left === before.x && top === before.y;
    }, { timeout: 10000 });
    await end(last.app, 'SIGTERM');
});

await test('a main window closed (hidden) before the end keeps its place and page area', async () => {
    requireApp();
    requireFramingWindowManager();
    // The test before ended with the window unmaximized.
    const open = state();
    assertEqual(open.entry.maximized, false, 'saved unmaximized');

    for (let round = 1; round <= 3; ++round) {
        const run = await start(`closed-${round}`);
        await waitForPageArea(run.since, [open.entry.width, open.entry.height], `round ${round}`);
        x.close(run.main);
        await waitFor(`round ${round}: the main window hidden`, () => !x.viewable(run.main), { timeout: 10000 });
        await end(run.app, SIGNALS[round - 1]);
        const now = state().entry;
        assertEqual([now.width, now.height, now.x, now.y, now.visible], [open.entry.width, open.entry.height, open.entry.x, open.entry.y, false],
            `round ${round}: the hidden window's page area and place`);
    }
});
