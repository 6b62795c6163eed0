// A later page of the companion that fails to load takes the page before it
// off the screen, and draws nothing in its place (the engine adds to what a
// see-through view shows without clearing it, so the page before would
// stay). The next page the companion is sent to, by the tray's companion
// switch, shows again.
// timeout: 120
// hermetic: --site tests/e2e/fixtures/companion --compositor xcompmgr
import { paintRoot } from '../lib/companion-compositing.mjs';
import { BUDDY_TITLE, MAIN_TITLE, assertEqual, brightBlueBoxes, chooseTrayMenuEntry, colourShare, env, log, meanColour, reports,
    requests, requireApp, screenshot, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, x } from '../lib/e2e.mjs';

const TRAY_TUMO = 1;

const loads = (since) => reports((r, entry) => r?.fixture === 'companion' && r.what === 'loaded' && entry.t >= since);

await test('a failed companion page draws nothing, and the next page shows', async () => {
    requireApp();
    paintRoot();
    const panel = await startTrayer();
    const app = startApp();
    const buddy = await waitForWindow(BUDDY_TITLE);
    await waitForWindow(MAIN_TITLE);
    const icon = await waitForTrayIcon(panel);
    const box = x.info(buddy);
    // The centred main window covers the companion's first 24 pixels.
    const clear = { x: box.x + 32, y: box.y, width: box.width - 32, height: box.height };
    const { token } = (await waitFor('the companion page', () => loads(app.startedAt)[0])).report;
    await waitFor('the companion\'s bubble', async () => brightBlueBoxes(await screenshot('shown'), box)[0], { timeout: 20000 });

    // Sent where nothing answers (port 444 of the home host).
    await fetch(`${env.origin}/__log`, { method: 'POST', body: JSON.stringify({ marker: `${token}:fail-here` }) });
    let seen = 'no screenshot';
    await waitFor('the companion to draw nothing: no bubble, only what lies beneath', async () => {
        const shot = await screenshot('failed');
        const beneath = meanColour(shot, { x: 0, y: 0, width: 48, height: 48 });
        const share = colourShare(shot, clear, beneath, { tolerance: 40 });
        const bubbles = brightBlueBoxes(shot, box);
        seen = `bubbles ${JSON.stringify(bubbles)}, ${(100 * share).toFixed(2)} % as beneath`;
        return share > 0.995 && bubbles.length === 0;
    }, { timeout: 20000 }).catch((error) => {
        throw new Error(`${error.message}; last seen: ${seen}`);
    });

    // The tray switches the companion off: its page (?off=1) loads and shows.
    const since = Date.now();
    await chooseTrayMenuEntry(icon, TRAY_TUMO);
    const page = await waitFor('the companion page again', () => requests({ host: env.homeHost, pathname: '/buddy-float', since })[0]);
    assertEqual(page.url.search, '?off=1', 'the switched-off companion page');
    await waitFor('the page to run', () => loads(since)[0]);
    let bubble;
    await waitFor('the companion\'s bubble again, at the foot of the companion', async () => {
        bubble = brightBlueBoxes(await screenshot('shown-again'), box)[0];
        return bubble && bubble.y + bubble.height >= box.y + box.height - 40;
    }, { timeout: 20000 }).catch((error) => {
        throw new Error(`${error.message}; last seen: bubble ${JSON.stringify(bubble)} in ${JSON.stringify(box)}`);
    });
    log(`bubble ${JSON.stringify(bubble)}`);
});
