// In the main window, an embedded frame of a refused site is not loaded and
// its address goes to the system's opener, while a frame of a home-host
// subdomain loads; a followed mail link is refused and opens outside too.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/frames
import { assert, assertEqual, env, reports, requests, requireApp, startApp, test, waitFor, waitForWindow, x, xdgOpenCalls } from '../lib/e2e.mjs';

await test('frames and mail links in the main window', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow('فورنيك');
    await waitFor('the frames page to load', () => reports((r) => r.fixture === 'frames' && r.what === 'loaded')[0], { timeout: 30000 });
    await waitFor('the subdomain frame to load', () => requests({ host: `sub.${env.homeHost}`, pathname: '/welcome' })[0]);
    const refused = await waitFor('the refused frame to reach the opener', () => xdgOpenCalls()[0], { timeout: 15000 });
    assertEqual(refused, [`https://${env.otherHost}/framed`], 'the refused frame\'s address goes to xdg-open');
    assertEqual(requests({ host: env.otherHost }), [], 'the refused frame is never loaded');

    const area = x.info(main);
    x.click(area.x + Math.floor(area.width / 2), area.y + Math.floor(area.height / 2));
    const mail = await waitFor('the mail link to reach the opener', () => xdgOpenCalls()[1], { timeout: 15000 });
    assertEqual(mail, ['mailto:someone@example.com?subject=hi'], 'the mail link goes to xdg-open');
    assertEqual(reports((r) => r.fixture === 'frames' && r.what === 'pagehide'), [], 'the main window stays on its page');
    assert(!app.exit, 'the app runs on');
});
