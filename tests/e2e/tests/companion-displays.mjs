// The companion when the displays change: with two displays side by side
// and the primary one on the right, it sits at the bottom right of the
// primary display, and goes there again, by the same rule as at start, when
// the primary display is switched off, comes back, when the other display
// becomes the primary one, when the displays swap places, and when the
// primary display gets another size.
// timeout: 180
// hermetic: --displays two
// row: openbox-picom --wm openbox --compositor picom
// row: xfwm4-wm --wm xfwm4 --compositor wm
// row: icewm-picom --wm icewm --compositor picom
// row: metacity-wm --wm metacity --compositor wm
// row: mutter-wm --wm mutter --compositor wm
import { BUDDY_TITLE, MAIN_TITLE, assert, displays, log, requireApp, skip, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

function requireRow()
{
    requireApp();
    if (process.env.E2E_DISPLAYS !== 'two' || !process.env.E2E_ROW)
        skip('runs as a table across window managers on two displays (tests/e2e/run companion-displays)');
}

// Where the companion's top-left corner goes: 280 x 460, 24 from the right
// and 64 from the bottom edge of the primary display (the only one left
// when RandR names none).
function expectedPlace()
{
    const list = displays.list();
    const primary = list.find((d) => d.primary) ?? (list.length === 1 ? list[0] : null);
    assert(primary, `a primary display among ${JSON.stringify(list)}`);
    return [primary.x + primary.width - 280 - 24, primary.y + primary.height - 460 - 64];
}

async function waitForPlace(buddy, what)
{
    const expected = expectedPlace();
    let last;
    try {
        await waitFor(`${what}: the companion at ${expected}`, () => {
            last = x.viewable(buddy) ? x.frameCorner(buddy) : null;
            return JSON.stringify(last) === JSON.stringify(expected);
        }, { timeout: 10000 });
    } catch {
        throw new Error(`${what}: expected the companion at ${expected}, still at ${JSON.stringify(last)}`);
    }
    log(`${what}: the companion at ${expected}`);
}

await test(`the companion follows the primary display (${process.env.E2E_ROW})`, async () => {
    requireRow();
    displays.makePrimary('DUMMY1');
    const app = startApp();
    await waitForWindow(MAIN_TITLE);
    const buddy = await waitForWindow(BUDDY_TITLE);
    await waitForPlace(buddy, 'at start, the primary display on the right');

    displays.off('DUMMY1');
    await waitForPlace(buddy, 'the primary display switched off');

    displays.on('DUMMY1', 1920, 0);
    await waitForPlace(buddy, 'it is back, primary again');
    assert(displays.primary()?.name === 'DUMMY1', 'RandR keeps the output that comes back primary');

    displays.makePrimary('DUMMY0');
    await waitForPlace(buddy, 'the primary display moved to the left one');

    // Both at once: the left one goes right and the right one left.
    displays.move('DUMMY1', 0, 0);
    displays.move('DUMMY0', 1920, 0);
    await waitForPlace(buddy, 'the displays swapped places');

    displays.resize('DUMMY0', '1680x1050');
    await waitForPlace(buddy, 'the primary display smaller');
    await app.kill();
});
