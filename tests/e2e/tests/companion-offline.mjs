// With the home host out of reach from the start, the companion's page fails
// to load, and the see-through companion draws nothing: no error text over
// what lies beneath it. It still lets clicks through. The main window's
// splash page meanwhile shows its own offline block.
// timeout: 90
// hermetic: --no-server --compositor xcompmgr
import { paintRoot } from '../lib/companion-compositing.mjs';
import { BUDDY_TITLE, MAIN_TITLE, assert, brightBlueBoxes, colourShare, log, meanColour, requireApp, screenshot, startApp, test, waitFor,
    waitForWindow, x } from '../lib/e2e.mjs';

await test('the companion draws nothing when its page cannot be reached', async () => {
    requireApp();
    paintRoot();
    startApp();
    const buddy = await waitForWindow(BUDDY_TITLE);
    const main = await waitForWindow(MAIN_TITLE);
    const box = x.info(buddy);
    const area = x.info(main);
    // Both pages ask the same unreachable host: once the splash page has
    // given up, the companion's load has failed too.
    let shot;
    await waitFor('the splash page\'s offline block', async () => {
        shot = await screenshot('offline');
        return brightBlueBoxes(shot, area).length >= 2;
    }, { timeout: 30000, interval: 500 });
    // The centred main window covers the companion's first 24 pixels.
    const clear = { x: box.x + 32, y: box.y, width: box.width - 32, height: box.height };
    const beneath = meanColour(shot, { x: 0, y: 0, width: 48, height: 48 });
    const share = colourShare(shot, clear, beneath, { tolerance: 40 });
    log(`companion ${JSON.stringify(box)}: ${(100 * share).toFixed(2)} % as beneath (${beneath})`);
    assert(share > 0.995, `the companion's rectangle shows only what lies beneath: ${(100 * share).toFixed(2)} %`);
    const text = colourShare(shot, clear, [0, 0, 0], { tolerance: 80 });
    assert(text === 0, `no dark text in the companion's rectangle: ${(100 * text).toFixed(2)} %`);
    assert(Number(x.windowAt(box.x + 140, box.y + 230)) !== Number(buddy), 'a pointer over the companion reaches what lies beneath');
});
