// A main window whose state changes while it is hidden comes back as it was
// left, and the geometry file says the same: full screen given by the window
// manager and then closed to the tray comes back full screen; full screen
// left through the window manager does not come back; a window maximized or
// unmaximized while hidden (the title bar's double click, sent by the splash
// page) keeps the place and size it returns to. Under each window manager.
// timeout: 240
// row: openbox --wm openbox
// row: xfwm4 --wm xfwm4
// row: metacity --wm metacity
// row: icewm --wm icewm
// row: mutter --wm mutter --compositor wm
// row: kwin --wm kwin
import { assertEqual, log, readWindowState, requireApp, setVersionMode, startApp, test, waitFor, waitForWindow, windowStateText, writeWindowState, x, MAIN_TITLE } from '../lib/e2e.mjs';
import { inspectablePages, inspectPage } from '../lib/page-inspector.mjs';

// The page area and place the user gave the window.
const NORMAL = { width: 1100, height: 720, x: 300, y: 200, prev_x: 250, prev_y: 150,
    maximized: false, visible: true, decorated: true, fullscreen: false };
const INSPECTOR_PORT = 9224;

function saved()
{
    const text = readWindowState();
    log(`saved:\n${text}`);
    return JSON.parse(text).main;
}

// Starts the app on `entry`; with `splash`, the home host is out of reach,
// so the splash page stays, and the inspector can make its bridge calls.
async function start(name, entry, { splash = false } = {})
{
    writeWindowState(windowStateText(entry));
    if (splash) {
        await setVersionMode('reset');
        process.env.WEBKIT_INSPECTOR_HTTP_SERVER = `127.0.0.1:${INSPECTOR_PORT}`;
    }
    const app = startApp([], { name });
    delete process.env.WEBKIT_INSPECTOR_HTTP_SERVER;
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the window manager to frame the main window', () => x.frameExtents(main), { timeout: 15000 });
    return { app, main };
}

async function splashPage()
{
    const page = await waitFor('the inspector to list the splash page',
        async () => (await inspectablePages(INSPECTOR_PORT)).find((listed) => listed.url.startsWith('app://localhost/')));
    return inspectPage(INSPECTOR_PORT, page);
}

// The title bar's double click, as the splash page sends it for its window.
async function toggleMaximize(page)
{
    const result = await page.evaluate(`window[Symbol.for('app-bridge.invoke')]('plugin:window|internal_toggle_maximize', {})`
        + '.then(() => "ok", (error) => String(error))');
    assertEqual(result, 'ok', 'the splash page toggles maximize');
}

async function end(app)
{
    process.kill(app.pid, 'SIGTERM');
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
}

async function closeToTray(main)
{
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
}

// A second launch hands over to the running app, which shows its window.
async function showAgain(main)
{
    const second = startApp([], { name: 'second-launch' });
    assertEqual(await second.waitExit(20000), { code: 0, signal: null }, 'the second launch hands over');
    await waitFor('the main window shown again', () => x.viewable(main), { timeout: 10000 });
}

// The window at the user's place with the user's page area (the menu bar
// comes on top of it), as the window manager draws it: managed (WM_STATE
// normal) and framed, so that what the test asks next goes to a window that
// the window manager has taken.
async function waitForNormalPlace(main, what)
{
    const menuBar = x.menuBarHeight(main);
    let seen;
    await waitFor(`${what}: the frame at ${NORMAL.x},${NORMAL.y} around ${NORMAL.width} x ${NORMAL.height}`, () => {
        const [left, top] = x.frameCorner(main);
        const info = x.info(main);
        const managed = x.wmState(main);
        seen = `${managed ?? 'unmanaged'}, frame at ${left},${top}, window ${info.width} x ${info.height}, state ${x.state(main).join(' ')}`;
        return managed === 'Normal' && x.frameExtents(main) && !x.isMaximized(main) && !x.isFullscreen(main)
            && left === NORMAL.x && top === NORMAL.y
            && info.width === NORMAL.width && info.height === NORMAL.height + menuBar;
    }, { timeout: 10000 }).catch((error) => {
        throw new Error(`${error.message}; last seen: ${seen}`);
    });
}

const screenWide = (main) => x.info(main).width === x.screen().width;

await test('full screen given by the window manager comes back after the tray, and is saved so', async () => {
    requireApp();
    const { app, main } = await start('full-screen-by-hand', NORMAL);
    await waitForNormalPlace(main, 'started');
    x.fullscreen(main);
    await waitFor('full screen', () => x.isFullscreen(main) && screenWide(main), { timeout: 10000 });
    await closeToTray(main);
    // Handed back by the window manager, the hidden window waits at its
    // normal size: mapped as large as the screen, kwin would maximize it too.
    const menuBar = x.menuBarHeight(main);
    await waitFor('the hidden window withdrawn, at its normal size', () => {
        const info = x.info(main);
        return (x.wmState(main) ?? 'Withdrawn') === 'Withdrawn' && info.width === NORMAL.width && info.height === NORMAL.height + menuBar;
    }, { timeout: 10000 });
    await showAgain(main);
    await waitFor('full screen again, not maximized', () => x.isFullscreen(main) && !x.isMaximized(main) && screenWide(main), { timeout: 10000 });
    await end(app);
    const entry = saved();
    assertEqual(entry, { ...NORMAL, prev_x: entry.prev_x, prev_y: entry.prev_y, fullscreen: true },
        'saved full screen, with the normal page area and place');
});

await test('full screen left through the window manager does not come back after the tray', async () => {
    requireApp();
    const { app, main } = await start('left-full-screen-by-hand', { ...NORMAL, fullscreen: true });
    await waitFor('restored full screen', () => x.isFullscreen(main) && screenWide(main), { timeout: 10000 });
    x.unfullscreen(main);
    await waitForNormalPlace(main, 'left full screen');
    await closeToTray(main);
    await showAgain(main);
    await waitForNormalPlace(main, 'shown again');
    await end(app);
    const entry = saved();
    assertEqual(entry, { ...NORMAL, prev_x: entry.prev_x, prev_y: entry.prev_y }, 'saved as the user left it');
});

await test('maximized while hidden keeps the place to go back to', async () => {
    requireApp();
    const { app, main } = await start('maximized-while-hidden', NORMAL, { splash: true });
    await waitForNormalPlace(main, 'started');
    const page = await splashPage();
    await closeToTray(main);
    await toggleMaximize(page);
    page.close();
    await end(app);
    assertEqual(saved(), { ...NORMAL, prev_x: NORMAL.x, prev_y: NORMAL.y, maximized: true, visible: false },
        'saved maximized and hidden, with the place and page area to go back to');

    const next = await start('unmaximize-next-session', saved());
    await waitFor('shown maximized', () => x.viewable(next.main) && x.isMaximized(next.main), { timeout: 10000 });
    x.unmaximize(next.main);
    await waitForNormalPlace(next.main, 'unmaximized');
    await end(next.app);
});

await test('unmaximized while hidden comes back at its normal place and size', async () => {
    requireApp();
    const entry = { ...NORMAL, x: 0, y: 0, prev_x: NORMAL.x, prev_y: NORMAL.y, maximized: true };
    const { app, main } = await start('unmaximized-while-hidden', entry, { splash: true });
    await waitFor('restored maximized', () => x.isMaximized(main), { timeout: 10000 });
    const page = await splashPage();
    await closeToTray(main);
    await toggleMaximize(page);
    page.close();
    await showAgain(main);
    await waitForNormalPlace(main, 'shown again');
    await end(app);
    const entryAfter = saved();
    assertEqual(entryAfter, { ...NORMAL, prev_x: entryAfter.prev_x, prev_y: entryAfter.prev_y }, 'saved at the normal place and page area');
});
