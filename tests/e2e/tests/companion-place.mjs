// The companion at its place (280 x 460, 24 from the right and 64 from the
// bottom of the primary display) under window managers that place new
// windows themselves: fvwm keeps a place that is the user's own, awesome
// places every new window anyway and is asked once to put it back. The
// place is the corner of the frame that both draw around it.
// timeout: 90
// row: fvwm --wm fvwm
// row: awesome --wm awesome
import { BUDDY_TITLE, log, requireApp, skip, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

await test(`the companion lands at its place (${process.env.E2E_ROW ?? ''})`, async () => {
    requireApp();
    if (!process.env.E2E_ROW)
        skip('runs as a table across window managers (tests/e2e/run companion-place)');
    const screen = x.screen();
    const place = [screen.width - 280 - 24, screen.height - 460 - 64, 280, 460];
    startApp();
    const buddy = await waitForWindow(BUDDY_TITLE);
    let last;
    await waitFor(`the companion's frame corner and size ${place}`, () => {
        const info = x.info(buddy);
        last = [...x.frameCorner(buddy), info.width, info.height];
        return JSON.stringify(last) === JSON.stringify(place);
    }, { timeout: 10000 }).catch((error) => {
        throw new Error(`${error.message}; still ${last}`);
    });
    log(`companion at ${last}, frame extents ${x.frameExtents(buddy)}`);
});
