// The main window refuses a link to another site and hands it to the
// system's opener (a recording xdg-open here), staying where it is; a link
// to a subdomain of the home host loads in place.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/links
import { assert, assertEqual, env, log, reports, requests, requireApp, screenshot, startApp, test, waitFor, waitForWindow, x, xdgOpenCalls } from '../lib/e2e.mjs';

await test('links to other sites open outside, subdomains in place', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow('فورنيك');
    await waitFor('the links page to load', () => reports((r) => r.fixture === 'links' && r.what === 'loaded')[0], { timeout: 30000 });
    const area = x.info(main);
    await screenshot('links');

    // The left half links to another site.
    x.click(area.x + Math.floor(area.width / 4), area.y + Math.floor(area.height / 2));
    const call = await waitFor('the opener to be called', () => xdgOpenCalls()[0], { timeout: 15000 });
    assertEqual(call, [`https://${env.otherHost}/away?from=login`], 'xdg-open gets the refused URL, and only it');
    assertEqual(requests({ host: env.otherHost }), [], 'the other site is never loaded');
    assertEqual(reports((r) => r.fixture === 'links' && r.what === 'pagehide'), [], 'the main window stays on its page');
    assert(x.viewable(main), 'the main window stays shown');
    assert(!app.exit, 'the app runs on');

    // The right half links to a subdomain of the home host.
    x.click(area.x + Math.floor(area.width * 3 / 4), area.y + Math.floor(area.height / 2));
    const sub = await waitFor('the subdomain page to load in place',
        () => requests({ host: `sub.${env.homeHost}`, pathname: '/welcome' })[0], { timeout: 15000 });
    log(`subdomain request ${sub.path}`);
    await waitFor('the links page to be left', () => reports((r) => r.fixture === 'links' && r.what === 'pagehide')[0]);
    assertEqual(xdgOpenCalls().length, 1, 'nothing more went to the opener');
});
