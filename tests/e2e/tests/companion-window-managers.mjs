// The companion under the window managers that people run, composited from
// the start and with the compositor started after the app: it lets every
// click through to the window beneath, also where the window manager frames
// it; while it does, it is no task-list or pager entry, never wants
// attention, and an activation request from a pager leaves the active
// window and the input focus where they were. Its page may take clicks and
// focus, and let clicks through again. A page that fails to load draws
// nothing over what lies beneath, while the main window shows the engine's
// error page as ever.
// A row NAME-KIND-later starts the app uncomposited and then the compositor
// KIND (picom, or wm: the window manager's own).
// timeout: 240
// hermetic: --site tests/e2e/fixtures/companion
// row: openbox-picom --wm openbox --compositor picom
// row: openbox-picom-later --wm openbox
// row: icewm-picom --wm icewm --compositor picom
// row: icewm-picom-later --wm icewm
// row: xfwm4-wm --wm xfwm4 --compositor wm
// row: xfwm4-wm-later --wm xfwm4
// row: xfwm4-picom --wm xfwm4 --compositor picom
// row: xfwm4-picom-later --wm xfwm4
// row: metacity-wm --wm metacity --compositor wm
// row: metacity-wm-later --wm metacity
// row: metacity-picom --wm metacity --compositor picom
// row: metacity-picom-later --wm metacity
// row: mutter-wm --wm mutter --compositor wm
// row: kwin-wm --wm kwin --compositor wm
// row: kwin-picom --wm kwin --compositor picom
// row: kwin-picom-later --wm kwin
// row: fvwm-picom --wm fvwm --compositor picom
// row: fvwm-picom-later --wm fvwm
import { execFileSync } from 'node:child_process';
import { paintRoot } from '../lib/companion-compositing.mjs';
import { BUDDY_TITLE, MAIN_TITLE, assert, assertEqual, brightBlueBoxes, colourShare, composited, env, log, meanColour, plainWindow,
    reports, requests, requireApp, screenshot, skip, startApp, startCompositor, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

const row = process.env.E2E_ROW ?? '';
const laterKind = /-(picom|wm)-later$/.exec(row)?.[1];
// The plain window's colour (x11-probe's).
const PLAIN = [0x6f, 0x8f, 0x3f];
// The centred main window covers the companion's first 24 pixels.
const MAIN_OVERLAP = 32;
// fvwm's own configuration ignores the layer hints of every window (unless
// told EWMHUseStackingOrderHints): there the companion floats above nothing,
// and fvwm lists no window that skips its window list in
// _NET_CLIENT_LIST_STACKING. Its row checks the rest.
const IGNORES_LAYER_HINTS = process.env.E2E_WM === 'fvwm';

function requireRow()
{
    requireApp();
    if (!row)
        skip('runs as a table across window managers (tests/e2e/run companion-window-managers)');
}

// What the companion page reported: of one load (its token), or of any since a time.
const pageReports = (what, token, since = 0) => reports((r, entry) => r?.fixture === 'companion' && r.what === what
    && (!token || r.token === token) && entry.t >= since).map((entry) => entry.report);

async function mark(token, name)
{
    const response = await fetch(`${env.origin}/__log`, { method: 'POST', body: JSON.stringify({ marker: `${token}:${name}` }) });
    assert(response.ok, `the stand-in took marker ${name}`);
    log(`marker ${name}`);
}

async function waitReport(what, token, since)
{
    const report = await waitFor(`the companion page's report "${what}"`, () => pageReports(what, token, since)[0], { timeout: 20000 });
    log(`page: ${what} ${JSON.stringify(report)}`);
    return report;
}

// The window that X takes a click in for a client window: the outermost
// frame the window manager put around it, or the window itself.
function topLevelOf(id)
{
    let current = Number(id);
    for (;;) {
        const out = execFileSync('xwininfo', ['-id', String(current), '-tree'], { encoding: 'utf8' });
        const parent = /^\s*Parent window id: (0x[0-9a-f]+)(.*)$/m.exec(out);
        if (!parent || /the root window/.test(parent[2]))
            return current;
        current = Number.parseInt(parent[1], 16);
    }
}

function intersect(a, b)
{
    const left = Math.max(a.x, b.x);
    const top = Math.max(a.y, b.y);
    const right = Math.min(a.x + a.width, b.x + b.width);
    const bottom = Math.min(a.y + a.height, b.y + b.height);
    return { x: left, y: top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

// Starts the app and waits for both windows, the companion's page and a
// composited screen (starting the compositor now in a "later" row).
async function startComposited()
{
    const app = startApp();
    const buddy = await waitForWindow(BUDDY_TITLE);
    const main = await waitForWindow(MAIN_TITLE);
    const loaded = await waitReport('loaded', null, app.startedAt);
    if (laterKind) {
        assert(!composited(), 'the screen is not composited before the compositor starts');
        await startCompositor(laterKind);
    }
    assert(composited(), 'the screen is composited');
    return { app, buddy, main, token: loaded.token };
}

// Waits until the companion's bubble shows and the rest of `clear` (the
// companion above its bubble, or part of it) shows `beneath`: a compositing
// manager that has just started may show a frame or two before the app has
// drawn the window again.
async function expectBubbleOver(box, clear, beneath, label)
{
    let share = 0;
    await waitFor(`the companion's bubble over what lies beneath (${beneath})`, async () => {
        const shot = await screenshot(label);
        share = colourShare(shot, clear, beneath, { tolerance: 40 });
        return brightBlueBoxes(shot, box)[0] && share > 0.99;
    }, { timeout: 20000 }).catch((error) => {
        throw new Error(`${error.message}; the clear part matched ${(100 * share).toFixed(1)} %`);
    });
}

// Clicks at `point` and waits until the plain window or the companion's page
// has it.
async function clickAt(point, plain, token)
{
    const before = { plain: plain.presses.length, page: pageReports('press', token).length };
    x.click(...point);
    return waitFor('the click to land', () => {
        if (plain.presses.length > before.plain)
            return 'beneath';
        if (pageReports('press', token).length > before.page)
            return 'companion';
        return null;
    }, { timeout: 10000 });
}

// Sends a pager's activation request for `id`, then one that the window
// manager answers visibly (switching the plain window's pager entry): once
// that is done, the activation request has been handled too.
async function activateFromPager(id, plain)
{
    x.activate(id);
    await markWindowManager(plain);
}

// Asks the window manager for a change it makes visibly (the plain window's
// pager entry; under fvwm, which takes no request for that once a window is
// mapped, its being on every workspace) and waits for it: whatever was asked
// of it before is done.
const [MARK_STATE, MARK_FLAG] = process.env.E2E_WM === 'fvwm' ? ['_NET_WM_STATE_STICKY', 'sticky'] : ['_NET_WM_STATE_SKIP_PAGER', 'skip_pager'];
async function markWindowManager(plain)
{
    const marked = x.state(plain.id).includes(MARK_STATE);
    execFileSync('wmctrl', ['-i', '-r', String(plain.id), '-b', `${marked ? 'remove' : 'add'},${MARK_FLAG}`]);
    await waitFor('the window manager to handle the requests', () => x.state(plain.id).includes(MARK_STATE) !== marked,
        { timeout: 10000 });
}

function expectOutOfTheWay(buddy, what)
{
    const state = x.state(buddy);
    log(`companion state ${what}: ${state.join(' ')}`);
    assert(state.includes('_NET_WM_STATE_SKIP_TASKBAR') && state.includes('_NET_WM_STATE_SKIP_PAGER'),
        `no task-list or pager entry ${what}: ${state}`);
    assert(!state.includes('_NET_WM_STATE_DEMANDS_ATTENTION'), `it wants no attention ${what}: ${state}`);
}

// Alt+Tab twice, as a user goes past the last window they used: the
// window manager's switcher never stops at the companion.
async function expectNoSwitcherStop(buddy, plain)
{
    execFileSync('xdotool', ['keydown', 'alt', 'key', 'Tab', 'key', 'Tab', 'keyup', 'alt']);
    await markWindowManager(plain);
    const active = x.activeWindow();
    log(`after Alt+Tab Tab: active ${active}, focus ${x.focusChain()}`);
    assert(active !== Number(buddy) && !x.hasFocus(buddy), 'Alt+Tab leaves the companion out');
}

async function expectActivationRefused(buddy, plain, what)
{
    const active = x.activeWindow();
    const focus = x.focusChain();
    assert(active !== Number(buddy) && !focus.includes(Number(buddy)), `the companion has no focus ${what}`);
    await activateFromPager(buddy, plain);
    assertEqual([x.activeWindow(), x.focusChain()], [active, focus], `a pager's activation request leaves active window and focus ${what}`);
    expectOutOfTheWay(buddy, `after an activation request ${what}`);
}

await test(`clicks pass through the companion, which stays out of focus and task lists (${row})`, async () => {
    requireRow();
    paintRoot();
    const screen = x.screen();
    const place = { x: screen.width - 280 - 24, y: screen.height - 460 - 64, width: 280, height: 460 };
    // A window of another program beneath the companion's middle.
    const plain = await plainWindow({ left: place.x - 60, top: place.y - 40, width: 400, height: 420, title: 'beneath' });
    const { buddy, main, token } = await startComposited();
    // A window manager places, raises and lists a new window in steps of its
    // own after it maps it: wait for all of them.
    // Its place is the corner of the frame that some draw around it even so
    // (fvwm, awesome), or of the window; where the window manager ignores
    // layer hints, floating above is not checked.
    const placed = () => {
        const now = x.info(buddy);
        const stacking = x.stacking();
        return {
            place: [...x.frameCorner(buddy), now.width, now.height],
            above: IGNORES_LAYER_HINTS || x.state(buddy).includes('_NET_WM_STATE_ABOVE'),
            desktop: x.desktopOf(buddy),
            overNormal: IGNORES_LAYER_HINTS
                || (stacking.indexOf(Number(buddy)) > stacking.indexOf(Number(plain.id)) && stacking.indexOf(Number(buddy)) > stacking.indexOf(Number(main))),
        };
    };
    const expected = { place: [place.x, place.y, place.width, place.height], above: true, desktop: 0xFFFFFFFF, overNormal: true };
    let seen;
    await waitFor('the companion at its place, above the normal windows, on every workspace', () => {
        seen = placed();
        return JSON.stringify(seen) === JSON.stringify(expected);
    }, { timeout: 10000 }).catch((error) => {
        throw new Error(`${error.message}: expected ${JSON.stringify(expected)}, still ${JSON.stringify(seen)}; stacking ${x.stacking()}`);
    });
    const box = x.info(buddy);
    log(`companion ${buddy} ${JSON.stringify(box)}, frame ${topLevelOf(buddy)} ${x.frameExtents(buddy)}; plain ${plain.id} ${JSON.stringify(x.info(plain.id))}`);
    if (IGNORES_LAYER_HINTS)
        log('not checked: floating above other windows (the window manager ignores layer hints)');

    // Transparent: the plain window shows through, but for the bubble.
    const plainArea = x.info(plain.id);
    const clear = intersect({ x: box.x + MAIN_OVERLAP, y: box.y, width: box.width - MAIN_OVERLAP, height: box.height - 120 }, plainArea);
    assert(clear.width > 100 && clear.height > 100, `the plain window lies beneath the companion: ${JSON.stringify(plainArea)}`);
    await expectBubbleOver(box, clear, PLAIN, 'composited');

    const centre = [box.x + 140, box.y + 230];
    const beneath = topLevelOf(plain.id);
    assertEqual(Number(x.windowAt(...centre)), beneath, 'X reports the plain window under the pointer at the companion\'s centre');
    assertEqual(await clickAt(centre, plain, token), 'beneath', 'a click at the companion\'s centre');
    expectOutOfTheWay(buddy, 'while click-through');
    await expectActivationRefused(buddy, plain, 'while click-through');
    await expectNoSwitcherStop(buddy, plain);

    // The page takes clicks: the companion is under the pointer, and its
    // page gets the click.
    await mark(token, 'take-clicks');
    assertEqual((await waitReport('takes-clicks', token)).ok, true, 'the page switched click-through off');
    await waitFor('the companion under the pointer', () => Number(x.windowAt(...centre)) === topLevelOf(buddy), { timeout: 10000 });
    assertEqual(await clickAt(centre, plain, token), 'companion', 'a click at the companion\'s centre with click-through off');
    // And focus, when it asks for it.
    await mark(token, 'take-focus');
    assertEqual((await waitReport('asked-focus', token)).ok, true, 'the page asked for focus');
    await waitFor('the companion to have the input focus', () => x.hasFocus(buddy), { timeout: 10000 });
    x.key('k');
    assertEqual((await waitReport('key', token)).key, 'k', 'a key reaches the focused companion page');

    // Focus back to the main window; the page lets clicks through again.
    x.activate(main);
    await waitFor('the main window to have focus again', () => x.hasFocus(main), { timeout: 10000 });
    await mark(token, 'pass-clicks');
    assertEqual((await waitReport('passes-clicks', token)).ok, true, 'the page switched click-through on again');
    await waitFor('the plain window under the pointer again', () => Number(x.windowAt(...centre)) === beneath, { timeout: 10000 });
    assertEqual(await clickAt(centre, plain, token), 'beneath', 'a click at the companion\'s centre with click-through on again');
    expectOutOfTheWay(buddy, 'with click-through on again');
    await expectActivationRefused(buddy, plain, 'with click-through on again');
    await expectBubbleOver(box, clear, PLAIN, 'composited-again');
});

await test(`a page that fails to load draws nothing in the companion, and the engine's error page in the main window (${row})`, async () => {
    requireRow();
    paintRoot();
    const { app, buddy, main, token } = await startComposited();
    const box = x.info(buddy);
    // What the main window's frame leaves of the companion, left of a panel
    // that the window manager keeps at the screen's edge (fvwm).
    const page = x.info(main);
    const mainRight = page.x + page.width + (x.frameExtents(main)?.[1] ?? 0);
    const workArea = x.workArea();
    const clear = { x: Math.max(box.x + MAIN_OVERLAP, mainRight + 16), y: box.y, width: 0, height: box.height };
    clear.width = Math.min(box.x + box.width, workArea.x + workArea.width) - clear.x;
    // The main window on its sign-in page, past the splash page that leads there.
    await waitFor('the main window\'s sign-in page', () => requests({ host: env.homeHost, pathname: '/login', since: app.startedAt })[0]);
    await waitFor('the companion\'s bubble on the screen', async () => brightBlueBoxes(await screenshot('page-shown'), box)[0], { timeout: 20000 });

    // Sent to a page where nothing answers (port 444 of the home host), the
    // main window shows the engine's error page: dark text on white, where
    // the sign-in page was dark.
    const text = { x: page.x, y: page.y + x.menuBarHeight(main), width: 800, height: 300 };
    // The page goes white a frame before its text is drawn: wait for both.
    await mark(token, 'fail-main');
    let shot;
    let white = 0;
    let dark = 0;
    await waitFor('the main window\'s error page, white with its text', async () => {
        shot = await screenshot('main-failed');
        white = colourShare(shot, text, [255, 255, 255], { tolerance: 30 });
        dark = colourShare(shot, text, [0, 0, 0], { tolerance: 80 });
        log(`main window's text area: ${(100 * white).toFixed(1)} % white, ${(100 * dark).toFixed(2)} % dark`);
        return white > 0.8 && dark > 0.002;
    }, { timeout: 30000 }).catch((error) => {
        throw new Error(`${error.message}; the text area was ${(100 * white).toFixed(1)} % white, ${(100 * dark).toFixed(2)} % dark`);
    });

    // The companion's own page fails: no bubble and no text, only what lies beneath.
    await mark(token, 'fail-here');
    let seen = 'no screenshot';
    await waitFor('the companion to draw nothing: no bubble, only what lies beneath', async () => {
        shot = await screenshot('companion-failed');
        const root = meanColour(shot, { x: 0, y: 0, width: 48, height: 48 });
        const share = colourShare(shot, clear, root, { tolerance: 40 });
        const bubbles = brightBlueBoxes(shot, box);
        seen = `bubbles ${JSON.stringify(bubbles)}, ${(100 * share).toFixed(2)} % as beneath`;
        return share > 0.995 && bubbles.length === 0;
    }, { timeout: 20000 }).catch((error) => {
        throw new Error(`${error.message}; last seen: ${seen}`);
    });
    assert(Number(x.windowAt(box.x + 140, box.y + 230)) !== topLevelOf(buddy), 'the companion still lets the pointer through');
    expectOutOfTheWay(buddy, 'after the failed load');
});
