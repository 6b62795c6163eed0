// A display at scale 2 (GDK_SCALE=2 on the 1920 x 1080 screen): the platform
// reports the display in physical pixels with its scale; the companion sits
// 24 x 64 points in from the primary display's bottom-right corner, that is
// twice as many pixels; and a saved position is held against the display in
// physical pixels, the unit of the geometry file.
// timeout: 240
import { assert, assertEqual, log, requireApp, setVersionMode, startApp, test, waitFor, waitForWindow, windowStateText, writeWindowState, x } from '../lib/e2e.mjs';
import { inspectablePages, inspectPage } from '../lib/page-inspector.mjs';

const MAIN_TITLE = 'فورنيك';
const SCALE = 2;
const INSPECTOR_PORT = 9224;

function startScaled(name, environment = {})
{
    const added = { GDK_SCALE: String(SCALE), ...environment };
    Object.assign(process.env, added);
    try {
        return startApp([], { name });
    } finally {
        for (const key of Object.keys(added))
            delete process.env[key];
    }
}

// Where the main window lands when no saved position is applied: centred on
// the screen at its default page size of 1360 x 880 points, 2720 x 1760 pixels.
function centredMain(screen)
{
    return [Math.trunc((screen.width - SCALE * 1360) / 2), Math.trunc((screen.height - SCALE * 880) / 2)];
}

await test('the display in physical pixels, and the companion near its bottom-right corner', async () => {
    requireApp();
    // With the home host out of reach the splash page stays, and it may read the displays.
    await setVersionMode('reset');
    const app = startScaled('vornik-scaled', { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${INSPECTOR_PORT}` });
    const main = await waitForWindow(MAIN_TITLE);
    const buddy = await waitForWindow('Tumo');
    const screen = x.screen();

    const place = [screen.width - SCALE * (280 + 24), screen.height - SCALE * (460 + 64)];
    const info = await waitFor('the companion at its place', () => {
        const now = x.info(buddy);
        return now.x === place[0] && now.y === place[1] ? now : null;
    }, { timeout: 10000 }).catch(() => x.info(buddy));
    log(`buddy ${buddy}: ${JSON.stringify(info)}`);
    assertEqual([info.x, info.y, info.width, info.height], [...place, SCALE * 280, SCALE * 460],
        'the companion 2 x (24, 64) pixels in from the bottom-right corner, 2 x (280, 460) pixels large');

    const splash = await waitFor('the inspector to list the splash page',
        async () => (await inspectablePages(INSPECTOR_PORT)).find((page) => page.url.startsWith('app://localhost/')));
    const page = await inspectPage(INSPECTOR_PORT, splash);
    const value = async (command, args = {}) => {
        const result = await page.evaluate(`window[Symbol.for('app-bridge.invoke')](${JSON.stringify(command)}, ${JSON.stringify(args)})`
            + '.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))');
        log(`${command} ${JSON.stringify(args)}: ${JSON.stringify(result)}`);
        assert(result.ok, `${command} answers (${result.error})`);
        return result.value;
    };
    const primary = await value('plugin:window|primary_monitor');
    assertEqual([primary.position, primary.size, primary.scaleFactor], [{ x: 0, y: 0 }, { height: screen.height, width: screen.width }, SCALE],
        'the primary display: the whole screen in physical pixels, at scale 2');
    assertEqual(await value('plugin:window|available_monitors'), [primary], 'the same display in the list');
    assertEqual(await value('plugin:window|scale_factor'), SCALE, 'the window\'s scale');
    page.close();

    const mainInfo = x.info(main);
    log(`main without a saved place: ${JSON.stringify(mainInfo)}`);
    assertEqual([mainInfo.x, mainInfo.y], centredMain(screen), 'the main window centred on the screen');
    await app.kill();
    await setVersionMode('ok');
});

await test('a saved position is applied only when a corner lies on the display, counted in physical pixels', async () => {
    requireApp();
    const screen = x.screen();
    const size = { width: 2000, height: 1300 };
    const cases = [
        // On the display only in physical pixels: at logical 960 x 540 it would lie off it.
        { x: 1200, y: 600, applied: true },
        // Exactly on the right edge, and exactly on the bottom edge: off the display.
        { x: 1920, y: 100, applied: false },
        { x: 100, y: 1080, applied: false },
    ];
    for (const c of cases) {
        writeWindowState(windowStateText({ ...size, x: c.x, y: c.y, prev_x: 0, prev_y: 0,
            maximized: false, visible: true, decorated: true, fullscreen: false }));
        const app = startScaled(`vornik-saved-${c.x}-${c.y}`);
        const main = await waitForWindow(MAIN_TITLE);
        // The size comes after the position in the restore: once it is there, so is the place.
        const info = await waitFor('the saved size to be applied', () => {
            const now = x.info(main);
            return now.width === size.width ? now : null;
        }, { timeout: 10000 });
        log(`saved (${c.x}, ${c.y}): main at ${JSON.stringify(info)}`);
        const expected = c.applied ? [c.x, c.y] : centredMain(screen);
        assertEqual([info.x, info.y], expected, `saved (${c.x}, ${c.y}) ${c.applied ? 'applied' : 'not applied'}`);
        await app.kill();
    }
});
