// The main window's place on two displays side by side (1920x1080 each), as
// window managers see them: real outputs that RandR switches off.
//  - Maximized or full screen on the left display and sent to the right
//    one, the window comes back so on the right one, and goes back to its
//    place moved onto that display, as the window manager moves it within
//    a session.
//  - When the display it stands on is switched off, the window manager
//    moves it onto the other; it is saved where it went. (openbox and xfwm4
//    leave such a window where it was, off every display: they are no rows.)
// timeout: 300
// hermetic: --displays two --site tests/e2e/fixtures/page-area
// row: mutter --wm mutter --compositor wm
// row: icewm --wm icewm
import { assert, assertEqual, displays, log, readWindowState, requireApp, skip, startApp, test, waitFor, waitForValue, waitForWindow, windowStateText, writeWindowState, x, MAIN_TITLE } from '../lib/e2e.mjs';

const ENTRY = { width: 1100, height: 720, x: 300, y: 200, prev_x: 300, prev_y: 200,
    maximized: false, visible: true, decorated: true, fullscreen: false };

function requireTwoDisplays()
{
    requireApp();
    if (process.env.E2E_DISPLAYS !== 'two' || !process.env.E2E_WM || process.env.E2E_WM === 'none')
        skip('runs as a table across window managers on two displays (tests/e2e/run window-geometry-displays)');
}

// The frame's corner and the page area (the window less its menu bar), once
// the window is shown and framed.
function geometry(main)
{
    const info = x.info(main);
    if (info.mapState !== 'IsViewable' || !x.frameExtents(main))
        return null;
    const [left, top] = x.frameCorner(main);
    return { x: left, y: top, width: info.width, height: info.height - x.menuBarHeight(main) };
}

function saved()
{
    const text = readWindowState();
    assert(text, 'the geometry file was written');
    log(`saved:\n${text}`);
    return JSON.parse(text).main;
}

async function start(name, entry = null)
{
    if (entry)
        writeWindowState(windowStateText(entry));
    const app = startApp([], { name });
    const main = await waitForWindow(MAIN_TITLE);
    return { app, main };
}

async function end(app)
{
    process.kill(app.pid, 'SIGTERM');
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
}

// The display that holds a point, by RandR.
const displayAt = (px, py) => displays.list().find((d) => px >= d.x && px < d.x + d.width && py >= d.y && py < d.y + d.height)?.name ?? null;

await test(`maximized and sent to the other display, the window comes back there (${process.env.E2E_WM})`, async () => {
    requireTwoDisplays();
    // mutter's own keys send a window to the display beside it.
    if (process.env.E2E_WM !== 'mutter')
        skip('sends the window to the other display with mutter\'s keys (Super+Shift+Right)');
    const place = { x: ENTRY.x, y: ENTRY.y, width: ENTRY.width, height: ENTRY.height };
    const first = await start('maximize-and-send', ENTRY);
    await waitForValue('restored on the left display', () => geometry(first.main), place);
    x.maximize(first.main);
    await waitFor('maximized on the left display', () => x.isMaximized(first.main) && displayAt(...x.frameCorner(first.main)) === 'DUMMY0'
        && x.info(first.main).width > ENTRY.width, { timeout: 10000 });
    x.activate(first.main);
    await waitFor('the window active', () => x.activeWindow() === Number(first.main), { timeout: 10000 });
    x.key('super+shift+Right');
    await waitFor('maximized on the right display', () => x.isMaximized(first.main) && displayAt(...x.frameCorner(first.main)) === 'DUMMY1'
        && x.info(first.main).width > ENTRY.width, { timeout: 10000 });
    const corner = x.frameCorner(first.main);
    log(`maximized on the right display: frame corner ${corner}`);
    await end(first.app);
    assertEqual(saved(), { ...ENTRY, x: corner[0], y: corner[1], maximized: true }, 'saved maximized on the right display, with the place to go back to');

    const next = await start('maximized-on-the-right');
    await waitFor('the next session maximized on the right display', () => x.isMaximized(next.main)
        && displayAt(...x.frameCorner(next.main)) === 'DUMMY1' && x.info(next.main).width > ENTRY.width, { timeout: 10000 });
    x.unmaximize(next.main);
    await waitForValue('unmaximized to its place moved onto the right display', () => geometry(next.main), { ...place, x: place.x + 1920 });
    await end(next.app);
    const back = saved();
    assertEqual([back.x, back.y, back.maximized], [place.x + 1920, place.y, false], 'saved at its place on the right display');
});

await test(`full screen and sent to the other display, the window comes back there (${process.env.E2E_WM})`, async () => {
    requireTwoDisplays();
    if (process.env.E2E_WM !== 'mutter')
        skip('sends the window to the other display with mutter\'s keys (Super+Shift+Right)');
    const place = { x: ENTRY.x, y: ENTRY.y, width: ENTRY.width, height: ENTRY.height };
    const onDisplay = (main, name) => x.isFullscreen(main) && x.info(main).width === 1920 && displayAt(x.info(main).x, x.info(main).y) === name;
    const first = await start('full-screen-and-send', ENTRY);
    await waitForValue('restored on the left display', () => geometry(first.main), place);
    x.fullscreen(first.main);
    await waitFor('full screen on the left display', () => onDisplay(first.main, 'DUMMY0'), { timeout: 10000 });
    x.activate(first.main);
    await waitFor('the window active', () => x.activeWindow() === Number(first.main), { timeout: 10000 });
    x.key('super+shift+Right');
    await waitFor('full screen on the right display', () => onDisplay(first.main, 'DUMMY1'), { timeout: 10000 });
    await end(first.app);
    assertEqual(saved(), { ...ENTRY, x: place.x + 1920, fullscreen: true }, 'saved full screen, with its place moved onto the right display');

    const next = await start('full-screen-on-the-right');
    await waitFor('the next session full screen on the right display', () => onDisplay(next.main, 'DUMMY1'), { timeout: 10000 });
    x.unfullscreen(next.main);
    await waitForValue('out of full screen at its place on the right display', () => geometry(next.main), { ...place, x: place.x + 1920 });
    await end(next.app);
    const back = saved();
    assertEqual([back.x, back.y, back.fullscreen], [place.x + 1920, place.y, false], 'saved at its place on the right display');
});

await test(`the display the window stands on is switched off: it is saved where the window manager moved it (${process.env.E2E_WM})`, async () => {
    requireTwoDisplays();
    const right = { ...ENTRY, x: 2300, y: 200, prev_x: 2300, prev_y: 200 };
    const first = await start('display-off', right);
    await waitForValue('restored on the right display', () => geometry(first.main), { x: 2300, y: 200, width: ENTRY.width, height: ENTRY.height });
    displays.off('DUMMY1');
    await waitFor('the window moved onto the left display', () => {
        const now = geometry(first.main);
        return now && displayAt(now.x, now.y) === 'DUMMY0' && displayAt(now.x + now.width - 1, now.y) === 'DUMMY0';
    }, { timeout: 10000 });
    const moved = geometry(first.main);
    log(`the window manager moved it to ${JSON.stringify(moved)}`);
    await end(first.app);
    const after = saved();
    assertEqual([after.x, after.y, after.width, after.height], [moved.x, moved.y, moved.width, moved.height], 'saved where the window went');

    const next = await start('after-display-off');
    await waitForValue('the next session where it went', () => geometry(next.main), moved);
    await end(next.app);
});
