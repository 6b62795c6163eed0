// The main window's size, place and states under each window manager that
// people run the app under, and the main window brought to the user. Each
// window manager frames windows its own way (read from _NET_FRAME_EXTENTS),
// reports a change of state and the configure that belongs to it in its own
// order, forgets a hidden window's state, and guards against focus stealing
// in its own manner; the saved geometry and the window on screen must come
// out the same under all of them. The place saved is the outer frame's
// top-left corner; the size, the page area (the window less its menu bar).
// At scale 2 all of it is counted in device pixels, twice the page's own
// CSS pixels, and frame edges of odd widths put the window at odd pixels.
// timeout: 600
// hermetic: --site tests/e2e/fixtures/page-area
// row: openbox --wm openbox
// row: openbox-picom --wm openbox --compositor picom
// row: xfwm4 --wm xfwm4
// row: xfwm4-composited --wm xfwm4 --compositor wm
// row: metacity --wm metacity
// row: metacity-composited --wm metacity --compositor wm
// row: icewm --wm icewm
// row: icewm-picom --wm icewm --compositor picom
// row: mutter --wm mutter --compositor wm
// row: kwin --wm kwin
// row: kwin-composited --wm kwin --compositor wm
// row: openbox-scale-2 --wm openbox --screen 3840x2160x24 --scale 2
// row: xfwm4-scale-2 --wm xfwm4 --screen 3840x2160x24 --scale 2
// row: mutter-scale-2 --wm mutter --compositor wm --screen 3840x2160x24 --scale 2
// row: icewm-scale-2 --wm icewm --screen 3840x2160x24 --scale 2
// row: fvwm --wm fvwm
import fs from 'node:fs';
import { assert, assertEqual, chooseTrayMenuEntry, env, log, plainWindow, readWindowState, reports, requireApp, skip, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForValue, waitForWindow, watchActivations, watchWindow, windowStateText, writeWindowState, x, MAIN_TITLE } from '../lib/e2e.mjs';
// A login session that never shows the main window keeps its entry: the
// same cases as without a window manager, under this row's.
import './window-state-hidden-session.mjs';

// The scale the app draws at: device pixels per CSS pixel of the page.
const SCALE = Number(process.env.GDK_SCALE || 1);

// The entry the user left: page area 1100 x 720, frame corner at 300,200,
// times the scale. The previous place is the place itself, as after a
// session in which the window did not move: save and restore are then a
// fixed point.
const ENTRY = { width: 1100 * SCALE, height: 720 * SCALE, x: 300 * SCALE, y: 200 * SCALE, prev_x: 300 * SCALE, prev_y: 200 * SCALE,
    maximized: false, visible: true, decorated: true, fullscreen: false };
const PLACE = { x: ENTRY.x, y: ENTRY.y, width: ENTRY.width, height: ENTRY.height };
// Somewhere else the user moves the window to and back from.
const ELSEWHERE = { x: 500 * SCALE, y: 300 * SCALE, width: 900 * SCALE, height: 600 * SCALE };

// fvwm runs with the configuration it ships, and the fvwm row checks the
// main window's place and size only, not its states, since that
// configuration:
// - takes no _NET_WM_STATE request once a window is mapped and reports no
//   maximized state: the maximize cases are skipped there;
// - leaves _NET_WM_STATE_HIDDEN on a minimized window that it maps again at
//   the window's own request (it rewrites the property only when it changes
//   a state itself): there a window is minimized when its WM_STATE says
//   Iconic;
// - gives the focus to the window that the pointer enters, never on a
//   click (SloppyFocus): there the user's pointer comes into the other
//   application before clicking it;
// - takes no request to move a window to the first workspace (it reads
//   desktop 0 as invalid) and activates the window where it is: there the
//   user is not checked to stay on the first workspace.
const FVWM = process.env.E2E_WM === 'fvwm';

function requireWindowManager()
{
    requireApp();
    if (!process.env.E2E_WM || process.env.E2E_WM === 'none')
        skip('runs as a table across window managers (tests/e2e/run window-geometry)');
}

const minimized = (id) => (FVWM ? x.wmState(id) === 'Iconic' : x.isMinimized(id));

// Shown on the workspace the user is on.
function onScreen(id)
{
    if (!x.viewable(id) || x.wmState(id) === 'Iconic' || minimized(id))
        return false;
    const desktop = x.desktopOf(id);
    return desktop === null || desktop === 0xFFFFFFFF || desktop === x.currentDesktop();
}

// The topmost normal window on screen in `order` (bottom to top).
function topmostNormal(order)
{
    const normal = order.filter((w) => {
        const type = x.prop(w, '_NET_WM_WINDOW_TYPE') ?? '';
        const state = x.state(w);
        return (!type.includes('_NET_WM_WINDOW_TYPE_') || type.includes('_NET_WM_WINDOW_TYPE_NORMAL'))
            && !state.includes('_NET_WM_STATE_ABOVE') && !state.includes('_NET_WM_STATE_BELOW') && onScreen(w);
    });
    return normal.length ? normal[normal.length - 1] : null;
}

// Where the window stands and how large its page is: the frame's corner,
// and the window's size less the menu bar.
function geometry(main)
{
    const info = x.info(main);
    if (info.mapState !== 'IsViewable' || !x.frameExtents(main))
        return null;
    const [left, top] = x.frameCorner(main);
    return { x: left, y: top, width: info.width, height: info.height - x.menuBarHeight(main) };
}

// The page's own latest report of its area (fixture page-area) in the
// session that runs now.
let sessionStart = 0;
function pageArea()
{
    const found = reports((report) => report.fixture === 'page-area').filter((entry) => entry.t >= sessionStart);
    const last = found[found.length - 1];
    return last ? [last.report.width, last.report.height] : null;
}

// Waits until the window stands at `place` and its page, which reports its
// area, has been given it: the app has then taken in the change.
const waitForPlace = (main, place, what) => waitForValue(`${what}: the frame at ${place.x},${place.y}, the page ${place.width} x ${place.height}`,
    () => ({ ...geometry(main), page: pageArea() }), { ...place, page: [place.width / SCALE, place.height / SCALE] });

function saved()
{
    const text = readWindowState();
    assert(text, 'the geometry file was written');
    return { text, entry: JSON.parse(text).main };
}

const normalPart = (entry) => ({ width: entry.width, height: entry.height, x: entry.x, y: entry.y,
    maximized: entry.maximized, visible: entry.visible, decorated: entry.decorated, fullscreen: entry.fullscreen });

// A place where a window would come back on the screen.
function assertOnScreen(entry, what)
{
    const screen = x.screen();
    for (const [left, top, name] of [[entry.x, entry.y, 'x,y'], [entry.prev_x, entry.prev_y, 'prev_x,prev_y']]) {
        assert(left >= 0 && left < screen.width && top >= 0 && top < screen.height, `${what}: ${name} ${left},${top} lies on the screen`);
    }
}

// Starts the app, on `entry` when given, and waits until its main window is
// shown. (Not until it is framed: some window managers publish no frame for
// a window shown full screen at once.)
async function start(name, entry = null, args = [])
{
    if (entry)
        writeWindowState(windowStateText(entry));
    sessionStart = Date.now();
    const app = startApp(args, { name });
    const main = await waitForWindow(MAIN_TITLE);
    return { app, main };
}

// Ends the app with a signal, the way a session ends it: a clean exit.
async function end(app, signal = 'SIGTERM')
{
    process.kill(app.pid, signal);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, `${signal} ends the app with status 0`);
}

// Logs in which order the window manager told the window a change of state
// and its configure (for the record of each window manager's habits).
async function recordOrder(main, what, change)
{
    const watch = await watchWindow(main);
    await change();
    await watch.stop();
    const told = watch.events.filter((e) => e.kind === 'state' || e.kind === 'configure').map((e) => (e.kind === 'state'
        ? `state[${e.atoms.map((a) => a.replace('_NET_WM_STATE_', '')).filter((a) => a !== 'FOCUSED').join(',')}]@${e.ms}`
        : `${e.synthetic ? 'synthetic' : 'real'}-configure(${e.x},${e.y} ${e.width}x${e.height})@${e.ms}`));
    log(`order of reports, ${what}: ${told.join(' ') || 'none'}`);
}

async function maximize(main)
{
    await recordOrder(main, 'maximize', async () => {
        x.maximize(main);
        await waitFor('the window manager to maximize it', () => x.isMaximized(main), { timeout: 10000 });
        await waitFor('the maximized size, on the page too', () => geometry(main)?.width > ENTRY.width && pageArea()?.[0] > ENTRY.width / SCALE, { timeout: 10000 });
    });
    // The frame's corner where the window manager put the maximized window.
    const [left, top] = x.frameCorner(main);
    log(`maximized: frame corner ${left},${top}, frame ${x.frameExtents(main)}, work area ${JSON.stringify(x.workArea())}`);
    return { x: left, y: top };
}

async function unmaximize(main, what)
{
    await recordOrder(main, 'unmaximize', async () => {
        x.unmaximize(main);
        await waitForPlace(main, PLACE, `${what}: unmaximized`);
    });
}

async function enterFullscreen(main)
{
    await recordOrder(main, 'full screen', async () => {
        x.fullscreen(main);
        await waitFor('the window manager to give it the screen, and the page all of it',
            () => x.isFullscreen(main) && x.info(main).width === x.screen().width && pageArea()?.[0] === x.screen().width / SCALE, { timeout: 10000 });
    });
}

async function leaveFullscreen(main, what)
{
    await recordOrder(main, 'leave full screen', async () => {
        x.unfullscreen(main);
        await waitForPlace(main, PLACE, `${what}: out of full screen`);
    });
}

async function closeToTray(main)
{
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
}

await test(`three sessions keep the place and page area; a move and resize comes back (${process.env.E2E_WM})`, async () => {
    requireWindowManager();
    writeWindowState(windowStateText(ENTRY));
    const entryText = readWindowState();
    for (const session of [1, 2, 3]) {
        const run = await start(`session-${session}`);
        await waitForPlace(run.main, PLACE, `session ${session}: restored`);
        if (session === 3) {
            // The user moves and resizes the window away, and back.
            const menuBar = x.menuBarHeight(run.main);
            log(`frame ${x.frameExtents(run.main)}, menu bar ${menuBar}`);
            x.moveResize(run.main, ELSEWHERE.x, ELSEWHERE.y, ELSEWHERE.width, ELSEWHERE.height + menuBar);
            await waitForPlace(run.main, ELSEWHERE, `session ${session}: moved and resized away`);
            x.moveResize(run.main, PLACE.x, PLACE.y, PLACE.width, PLACE.height + menuBar);
            await waitForPlace(run.main, PLACE, `session ${session}: moved and resized back`);
        }
        await end(run.app);
        const after = saved();
        if (session < 3) {
            assertEqual(after.text, entryText, `session ${session}: the file is the entry, to the byte`);
            continue;
        }
        log(`saved:\n${after.text}`);
        assertEqual(normalPart(after.entry), normalPart(ENTRY), `session ${session}: the page area, place and states`);
        // The place before the latest move the app was told of: a move
        // and the move back within the app's wait for the window to settle
        // are one move that goes nowhere.
        const previous = JSON.stringify([after.entry.prev_x, after.entry.prev_y]);
        assert([JSON.stringify([ELSEWHERE.x, ELSEWHERE.y]), JSON.stringify([PLACE.x, PLACE.y])].includes(previous),
            `session ${session}: the previous place ${previous} is one the window stood at`);
    }
});

// A place and page area that no logical unit gives at the app's scale (odd
// pixels at scale 2) are rounded to one in the first session, and then
// kept as they are, session after session, whatever the frame's edges.
await test(`an odd place and page area are rounded once at most, then kept (${process.env.E2E_WM})`, async () => {
    requireWindowManager();
    const odd = { ...ENTRY, width: ENTRY.width + 1, height: ENTRY.height + 1, x: ENTRY.x + 1, y: ENTRY.y + 1, prev_x: ENTRY.x + 1, prev_y: ENTRY.y + 1 };
    const rounded = (value) => value - (value % SCALE);
    const place = { x: rounded(odd.x), y: rounded(odd.y), width: rounded(odd.width), height: rounded(odd.height) };
    writeWindowState(windowStateText(odd));
    let first = null;
    for (const session of [1, 2, 3]) {
        const run = await start(`odd-${session}`);
        await waitForPlace(run.main, place, `session ${session}: restored`);
        await end(run.app);
        const after = saved();
        if (session === 1) {
            log(`saved:\n${after.text}`);
            assertEqual(normalPart(after.entry), normalPart({ ...odd, ...place }), 'session 1: the place and page area, rounded at most once');
            first = after.text;
            continue;
        }
        assertEqual(after.text, first, `session ${session}: the file of session 1, to the byte`);
    }
});

// A maximized window saved at the end, with the window open or closed to
// the tray; the next session brings it back maximized, and unmaximizing it
// gives back the user's page area and place.
const MAXIMIZED_CASES = [
    { name: 'closed to the tray', close: true },
    { name: 'left open', close: false },
];

for (const { name, close } of MAXIMIZED_CASES) {
    await test(`a maximized window ${name} at the end comes back maximized, then unmaximizes to its place (${process.env.E2E_WM})`, async () => {
        requireWindowManager();
        if (FVWM)
            skip('fvwm\'s own configuration takes no maximize request from a pager and reports no maximized state');
        const label = close ? 'closed' : 'open';
        const first = await start(`maximize-${label}`, ENTRY);
        await waitForPlace(first.main, PLACE, 'restored');
        const corner = await maximize(first.main);
        if (close)
            await closeToTray(first.main);
        await end(first.app);
        const maximized = saved();
        log(`saved:\n${maximized.text}`);
        assertEqual(maximized.entry, { ...ENTRY, x: corner.x, y: corner.y, maximized: true, visible: !close },
            'saved maximized, at the maximized frame\'s corner, with the page area and place to unmaximize to');

        const next = await start(`maximized-${label}-again`);
        await waitFor('the next session to come back maximized', () => x.isMaximized(next.main), { timeout: 10000 });
        await unmaximize(next.main, 'the next session');
        await end(next.app);
        const back = saved().entry;
        log(`saved: ${JSON.stringify(back)}`);
        assertEqual(normalPart(back), normalPart(ENTRY), 'unmaximized: the page area, place and states');
    });
}

await test(`full screen over three sessions, once closed to the tray, leaves the place and page area alone (${process.env.E2E_WM})`, async () => {
    requireWindowManager();
    const first = await start('full-screen-1', ENTRY);
    await waitForPlace(first.main, PLACE, 'session 1: restored');
    await enterFullscreen(first.main);
    await end(first.app);
    assertEqual(saved().entry, { ...ENTRY, fullscreen: true }, 'session 1: saved full screen, with the place and page area');

    const second = await start('full-screen-2');
    await waitFor('session 2: full screen again', () => x.isFullscreen(second.main), { timeout: 10000 });
    await leaveFullscreen(second.main, 'session 2');
    await enterFullscreen(second.main);
    // Closed to the tray: the window manager forgets the state of a window
    // it no longer shows; the app does not.
    await closeToTray(second.main);
    await end(second.app);
    assertEqual(saved().entry, { ...ENTRY, fullscreen: true, visible: false }, 'session 2: closed to the tray, saved full screen, with the place and page area');

    const third = await start('full-screen-3');
    await waitFor('session 3: full screen again', () => x.isFullscreen(third.main), { timeout: 10000 });
    await leaveFullscreen(third.main, 'session 3');
    await end(third.app);
    assertEqual(saved().entry, ENTRY, 'session 3: saved as the entry it started from');
});

await test(`minimizing and restoring from the tray keeps the place (${process.env.E2E_WM})`, async () => {
    requireWindowManager();
    const panel = await startTrayer();
    const { app, main } = await start('minimize-rounds', ENTRY);
    const icon = await waitForTrayIcon(panel);
    await waitForPlace(main, PLACE, 'restored');
    const clickIcon = () => x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
    for (let round = 1; round <= 3; ++round) {
        x.minimize(main);
        await waitFor(`round ${round}: minimized`, () => minimized(main) && !onScreen(main), { timeout: 10000 });
        clickIcon();
        await waitFor(`round ${round}: shown again`, () => onScreen(main), { timeout: 10000 });
        await waitForPlace(main, PLACE, `round ${round}: back`);
    }
    // The session ends the moment the window is back.
    x.minimize(main);
    await waitFor('minimized once more', () => minimized(main) && !onScreen(main), { timeout: 10000 });
    clickIcon();
    await waitFor('shown once more', () => onScreen(main), { timeout: 10000, interval: 5 });
    await end(app);
    const entry = saved().entry;
    log(`saved: ${JSON.stringify(entry)}`);
    assertEqual(normalPart(entry), normalPart(ENTRY), 'the page area, place and states');
    assertOnScreen(entry, 'after the rounds');
});

// Presenting the main window: wherever the user left it, a click on the tray
// icon, the tray menu's open item and a second launch each bring it to the
// user: shown, on the user's workspace, above the other windows, active and
// with the keyboard focus, and not merely asking for attention.

// Where the main window is before the user asks for it. `away` leaves it on
// the workspace the user then goes away from.
const PLACES = [
    { name: 'closed to the tray', leave: closeToTray },
    { name: 'minimized', leave: minimizeAndWait },
    { name: 'open on another workspace', away: true, leave: async () => {} },
    { name: 'behind another window', leave: async () => {} },
    { name: 'closed to the tray on another workspace', away: true, leave: closeToTray },
    { name: 'minimized on another workspace', away: true, leave: minimizeAndWait },
];

async function minimizeAndWait(main)
{
    x.minimize(main);
    await waitFor('the main window to minimize', () => minimized(main) && !onScreen(main), { timeout: 10000 });
}

const WAYS = [
    { name: 'a click on the tray icon', present: async ({ icon }) => x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1) },
    { name: 'the tray menu\'s open item', present: async ({ icon }) => chooseTrayMenuEntry(icon, 0) },
    {
        name: 'a second launch',
        present: async ({ round }) => {
            const launch = startApp([], { name: `second-${round}` });
            assertEqual(await launch.waitExit(15000), { code: 0, signal: null }, 'the second launch hands over and exits 0');
        },
    },
];

// Where the other application's window stands: partly over the main window's
// left edge, and clicked left of it, where the main window never is (and far
// from the companion, at the screen's right).
const OTHER = { left: 40, top: 560, width: 500, height: 400 };
const OTHER_CLICK = [120, 700];

// icewm updates _NET_CLIENT_LIST_STACKING one restack late (after a click
// on a window the list still shows the order from before it, until the next
// restack), so there the order is read from the X server alone.
const LISTS_STACKING_LATE = process.env.E2E_WM === 'icewm';

function presented(main)
{
    const id = Number(main);
    const desktop = x.desktopOf(main);
    const state = x.state(main);
    return {
        viewable: x.viewable(main) && x.wmState(main) === 'Normal',
        onCurrentWorkspace: desktop === x.currentDesktop() || desktop === 0xFFFFFFFF,
        topmost: topmostNormal(x.serverStacking()) === id,
        listedTopmost: LISTS_STACKING_LATE || topmostNormal(x.stacking()) === id,
        active: x.activeWindow() === id,
        focused: x.hasFocus(main),
        demandsAttention: state.includes('_NET_WM_STATE_DEMANDS_ATTENTION'),
        minimized: minimized(main),
    };
}
const PRESENTED = { viewable: true, onCurrentWorkspace: true, topmost: true, listedTopmost: true, active: true, focused: true,
    demandsAttention: false, minimized: false };

// Both at first run, where the window manager placed the window, and with
// the window restored to a place of its own: mutter stacks a window it
// placed itself and that comes back without the user's time below the
// window that has the focus.
const STARTS = [
    { name: 'at first run', entry: null, places: PLACES },
    { name: 'restored to its place', entry: ENTRY, places: PLACES.filter((place) => !place.away) },
];

for (const { name, entry, places } of STARTS) {
    await test(`the tray and a second launch bring the main window to the user, ${name} (${process.env.E2E_WM})`, async () => {
        requireWindowManager();
        assert(x.numberOfDesktops() >= 2, `two workspaces or more: ${x.numberOfDesktops()}`);
        const panel = await startTrayer();
        // The tray is on every workspace, as a desktop's panel is; so is the
        // other application the user works in before asking for the main
        // window (the app's latest event is then older than the user's
        // latest action).
        await x.moveToDesktop(panel, -1);
        const other = await plainWindow({ ...OTHER, title: 'another application' });
        await x.moveToDesktop(other.id, -1);

        if (!entry)
            fs.rmSync(env.windowStateFile, { force: true });
        const { main } = await start(entry ? 'present-restored' : 'present-first-run', entry);
        const icon = await waitForTrayIcon(panel);
        await waitFor('the main window shown', () => onScreen(main), { timeout: 15000 });
        log(`at start: ${JSON.stringify(presented(main))}`);

        const failures = [];
        let round = 0;
        for (const place of places) {
            for (const way of WAYS) {
                ++round;
                const what = `${way.name}, the main window ${place.name}`;
                log(`${round}: ${what}`);
                await place.leave(main);
                if (place.away) {
                    await x.switchDesktop((x.currentDesktop() + 1) % 2);
                    await waitFor('the main window out of sight', () => !onScreen(main), { timeout: 10000 });
                }
                const userDesktop = x.currentDesktop();
                // The user works in the other application, which comes over
                // the main window where that is on screen.
                const presses = other.presses.length;
                if (FVWM)
                    x.movePointer(5, x.screen().height - 5);
                x.click(...OTHER_CLICK);
                const over = () => {
                    const order = x.serverStacking();
                    return !onScreen(main) || order.indexOf(Number(other.id)) > order.indexOf(Number(main));
                };
                await waitForValue('the other application active, over the main window, and told of the click',
                    () => ({ active: x.activeWindow(), over: over(), told: other.presses.length > presses }),
                    { active: Number(other.id), over: true, told: true });

                const activations = await watchActivations(main);
                await way.present({ icon, round: `${entry ? 'restored' : 'first'}-${round}` });
                try {
                    if (FVWM && userDesktop === 0) {
                        log('not checked: the user stays on the first workspace (fvwm moves no window there)');
                        await waitForValue(`${what}: presented`, () => ({ ...presented(main), onCurrentWorkspace: true }), PRESENTED);
                    } else {
                        await waitForValue(`${what}: presented`, () => presented(main), PRESENTED);
                        assertEqual(x.currentDesktop(), userDesktop, `${what}: the user stays on their workspace`);
                    }
                    // The request carries the time of what the user just did,
                    // not of an earlier event that the app saw before the user
                    // went on working elsewhere (which a window manager rightly refuses).
                    await waitFor(`${what}: the app's request to activate the main window`, () => activations.requests.length > 0, { timeout: 10000 });
                    assert(activations.requests.every((request) => request.time >= activations.since),
                        `${what}: the activation's time ${activations.requests.map((r) => r.time).join(', ')} is the user's action's, not older than ${activations.since}`);
                } catch (error) {
                    log(`FAILED ${round}: ${error.message}`);
                    failures.push(`${round} (${what}): ${error.message}`);
                    // The next round starts from the window shown, active, on the user's workspace.
                    x.activate(main);
                    await waitFor('the main window back for the next round', () => onScreen(main), { timeout: 10000 }).catch(() => {});
                } finally {
                    await activations.stop();
                }
            }
        }
        assert(failures.length === 0, `${failures.length} of ${round} rounds failed:\n  ${failures.join('\n  ')}`);
    });
}
