// The splash page shows the product mark on its dark ground while it probes.
// With the home host answering nothing to /version.json, it gives up after 8 s
// and shows its offline block; a click on its retry button probes
// again and, now that the host answers, goes on to the sign-in page.
// timeout: 120
// hermetic: --version hang
import { assert, brightBlueBoxes, meanColour, env, log, requests, requireApp, screenshot, setVersionMode, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

await test('offline block after a probe that hangs, and retry', async () => {
    requireApp();
    startApp();
    const main = await waitForWindow('فورنيك');
    const probes = () => requests({ host: env.homeHost, pathname: '/version.json' });
    const first = await waitFor('the first probe', () => probes()[0]);
    const area = x.info(main);

    // The page is drawn: its dark ground (#060a17) and the mark's blue tile.
    await waitFor('the splash page to be drawn', async () => {
        const shot = await screenshot('splash');
        const ground = meanColour(shot, { x: area.x + 10, y: area.y + Math.floor(area.height / 2), width: 40, height: 40 });
        const mark = brightBlueBoxes(shot, area)[0];
        log(`splash ground ${ground}, mark ${JSON.stringify(mark)}`);
        return ground[0] < 40 && ground[1] < 40 && ground[2] < 60 && mark && mark.y < area.y + area.height / 2;
    }, { timeout: 30000, interval: 500 });

    // The page aborts the probe after 8000 ms; until then only the loading track shows.
    const box = await waitFor('the offline block with its retry button', async () => {
        const shot = await screenshot('offline');
        // The mark's blue tile is the first box; the button, once shown, lies below it.
        const boxes = brightBlueBoxes(shot, area);
        return boxes.length >= 2 ? boxes.at(-1) : null;
    }, { timeout: 20000, interval: 500 });
    const shownAfter = Date.now() - first.t;
    log(`offline block after ${shownAfter} ms; retry button at ${JSON.stringify(box)}`);
    assert(shownAfter >= 7500, `the probe is given 8 s before the offline block shows (${shownAfter} ms)`);
    assert(box.width > 60 && box.height > 20, `the retry button is a button-sized box: ${JSON.stringify(box)}`);
    assertNoSignIn();

    await setVersionMode('ok');
    const clickedAt = Date.now();
    x.click(box.x + Math.floor(box.width / 2), box.y + Math.floor(box.height / 2));
    const retry = await waitFor('a new probe after the click', () => probes().find((entry) => entry.t >= clickedAt));
    assert(/^\d+$/.test(retry.url.searchParams.get('t') ?? ''), `the retry probe carries t: ${retry.path}`);
    const login = await waitFor('the sign-in page after the retry',
        () => requests({ host: env.homeHost, pathname: '/login' })[0]);
    assert(login.t >= retry.t, 'the sign-in page follows the successful probe');
    await screenshot('after-retry');
});

function assertNoSignIn()
{
    const early = requests({ host: env.homeHost, pathname: '/login' });
    assert(early.length === 0, 'the sign-in page is not loaded while offline');
}
