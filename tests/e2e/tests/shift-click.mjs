// Real Shift-clicks on web links without a target do nothing, in the main
// window and in the companion: the window stays on its page, nothing is
// loaded, and nothing reaches the system's opener. So does a click on a
// new-window link where no page script opens it in place (the companion, and
// main-window pages other than the home host's own). The areas of image maps
// are links like any other. On a home-host page of
// the main window the page script opens such a link in place, so the other
// site's address is refused and goes to the opener, and the page stays.
// Each quiet click is followed by a click that does reach the opener, so the
// opener's log is only read once the app has handled everything before.
// A compositing manager runs: without one the see-through companion stays
// out of view and takes no clicks.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/shift --compositor xcompmgr
import { execFileSync } from 'node:child_process';
import { assert, assertEqual, env, log, reports, requests, requireApp, startApp, test, waitFor, waitForWindow, x, xdgOpenCalls } from '../lib/e2e.mjs';

const MAIN_TITLE = 'فورنيك';
const other = (path) => `https://${env.otherHost}${path}`;

const pageReports = (page, what) => reports((r) => r.fixture === 'shift' && r.page === page && r.what === what).map((e) => e.report);

// A click with a real pointer, optionally with Shift held on the keyboard.
function clickAt([px, py], { shift = false } = {})
{
    x.movePointer(px, py);
    if (!shift) {
        execFileSync('xdotool', ['click', '1']);
        return;
    }
    execFileSync('xdotool', ['keydown', 'shift']);
    try {
        execFileSync('xdotool', ['click', '1']);
    } finally {
        execFileSync('xdotool', ['keyup', 'shift']);
    }
}

// Clicks, then waits until the page has seen the click, and returns what it saw.
async function clickLink(page, id, point, { shift = false } = {})
{
    const before = pageReports(page, 'click').length;
    clickAt(point, { shift });
    const seen = await waitFor(`the ${page} page to see the click on #${id}`, () => pageReports(page, 'click')[before], { timeout: 10000 });
    log(`${page}: ${shift ? 'shift-' : ''}click on #${id}: ${JSON.stringify(seen)}`);
    assertEqual([seen.id, seen.shift, seen.button, seen.trusted], [id, shift, 0, true], 'the page got the real click');
    return seen;
}

async function waitOpener(count, what)
{
    await waitFor(what, () => xdgOpenCalls().length >= count, { timeout: 15000 });
    return xdgOpenCalls();
}

const quarter = (area, column, row) => [area.x + Math.floor(area.width * (2 * column + 1) / 4), area.y + Math.floor(area.height * (2 * row + 1) / 4)];

await test('shift-clicks and new-window links in both windows', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow(MAIN_TITLE);
    const area = x.info(main);

    // A home-host page of the main window.
    await waitFor('the home-host fixture page', () => pageReports('main-home', 'loaded')[0], { timeout: 30000 });
    let seen = await clickLink('main-home', 'plain-other', quarter(area, 0, 0), { shift: true });
    assert(seen.prevented, 'the shift-click\'s default action is prevented');
    seen = await clickLink('main-home', 'plain-home', quarter(area, 1, 0), { shift: true });
    assert(seen.prevented, 'the shift-click\'s default action is prevented');
    seen = await clickLink('main-home', 'blank-other', quarter(area, 0, 1));
    assert(seen.prevented, 'the page script took the new-window link');
    let calls = await waitOpener(1, 'the new-window link opened in place to reach the opener');
    assertEqual(calls, [[other('/blank-main')]], 'only the new-window link, opened in place and refused, reached the opener');
    assertEqual(pageReports('main-home', 'pagehide'), [], 'the home-host page stayed');

    // A subdomain page in the main window: no page script there.
    clickAt(quarter(area, 1, 1));
    await waitFor('the subdomain page', () => pageReports('main-sub', 'loaded')[0], { timeout: 15000 });
    const left = quarter(area, 0, 0);
    const right = quarter(area, 1, 0);
    seen = await clickLink('main-sub', 'plain-other', left, { shift: true });
    assert(seen.prevented, 'the shift-click\'s default action is prevented');
    seen = await clickLink('main-sub', 'blank-other', right);
    assert(seen.prevented, 'the new-window link\'s default action is prevented');
    // The areas of image maps are links too.
    seen = await clickLink('main-sub', 'area-shift', quarter(area, 0, 1), { shift: true });
    assert(seen.prevented, 'the shift-click on the area\'s default action is prevented');
    seen = await clickLink('main-sub', 'area-blank', quarter(area, 1, 1));
    assert(seen.prevented, 'the new-window area\'s default action is prevented');
    await clickLink('main-sub', 'plain-other', left);
    calls = await waitOpener(2, 'a plain click on the other site to reach the opener');
    assertEqual(calls, [[other('/blank-main')], [other('/plain-sub')]], 'the plain click, and nothing before it, reached the opener');
    assertEqual(pageReports('main-sub', 'pagehide'), [], 'the subdomain page stayed');

    // The companion, once its page has made it take clicks.
    const buddy = await waitForWindow('Tumo');
    const takes = await waitFor('the companion page to take clicks', () => pageReports('buddy', 'takes-clicks')[0], { timeout: 15000 });
    assertEqual([takes.ok, takes.value], [true, null], 'the companion page may switch its own click-through off');
    await waitFor('the companion\'s input shape', () => x.inputShape(buddy).length > 0, { timeout: 10000 });
    const box = x.info(buddy);
    const third = (row) => [box.x + Math.floor(box.width / 2), box.y + Math.floor(box.height * (2 * row + 1) / 6)];
    assertEqual(x.windowAt(...third(0)), buddy, 'the companion is under the pointer');
    seen = await clickLink('buddy', 'plain-other', third(0), { shift: true });
    assert(seen.prevented, 'the shift-click\'s default action is prevented');
    seen = await clickLink('buddy', 'blank-other', third(1));
    assert(seen.prevented, 'the new-window link\'s default action is prevented');
    seen = await clickLink('buddy', 'plain-home', third(2), { shift: true });
    assert(seen.prevented, 'the shift-click\'s default action is prevented');
    await clickLink('buddy', 'plain-other', third(0));
    calls = await waitOpener(3, 'a plain click in the companion to reach the opener');
    assertEqual(calls, [[other('/blank-main')], [other('/plain-sub')], [other('/plain-buddy')]],
        'the plain click, and nothing before it, reached the opener');
    assertEqual(pageReports('buddy', 'pagehide'), [], 'the companion stayed on its page');

    assertEqual(requests({ host: env.otherHost }), [], 'the other site was never loaded');
    assertEqual(requests({ pathname: '/dashboard' }), [], 'the home-host links were never followed');
    assertEqual(pageReports('main-sub', 'pagehide'), [], 'the main window stayed on its page');
    assert(!app.exit, 'the app runs on');
});
