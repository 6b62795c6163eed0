// The splash page shows the product mark, probes the home host's
// /version.json?t=<ms>, and replaces itself with the sign-in page no sooner
// than 1300 ms after it started.
// timeout: 90
import { assert, assertEqual, env, log, requests, requireApp, screenshot, startApp, test, waitFor, waitForWindow, x, meanColour } from '../lib/e2e.mjs';

await test('splash probes the home host and lands on the sign-in page', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow('فورنيك');
    const placed = x.info(main);
    const screen = x.screen();
    log(`main window ${main}: ${JSON.stringify(placed)} on ${screen.width}x${screen.height}`);
    assertEqual([placed.width, placed.height], [1360, 880], 'the main window opens at its default size');
    assertEqual([placed.x, placed.y], [Math.trunc((screen.width - 1360) / 2), Math.trunc((screen.height - 880) / 2)],
        'the main window opens centred');

    const probe = await waitFor('a probe of /version.json', () => requests({ host: env.homeHost, pathname: '/version.json' })[0]);
    const stamp = probe.url.searchParams.get('t');
    assert(/^\d+$/.test(stamp ?? ''), `the probe's t is a time in ms: ${probe.path}`);
    assert(Math.abs(Number(stamp) - probe.t) < 5000, `t=${stamp} is the current time (request at ${probe.t})`);
    assert(Number(stamp) >= app.startedAt - 1000, 't is taken after the app started');

    // While the splash is up, its dark ground fills the window.
    const shot = await screenshot('splash');
    const area = x.info(main);
    const colour = meanColour(shot, { x: area.x + 10, y: area.y + 10, width: 40, height: 40 });
    log(`splash corner colour ${colour}`);
    assert(colour[0] < 40 && colour[1] < 40 && colour[2] < 60, `the splash ground is dark (#060a17): ${colour}`);

    const login = await waitFor('the sign-in page to be requested',
        () => requests({ host: env.homeHost, pathname: '/login' })[0]);
    const shown = login.t - app.startedAt;
    log(`probe after ${probe.t - app.startedAt} ms, /login after ${shown} ms`);
    assert(shown >= 1300, `the splash stays at least 1300 ms (left after ${shown} ms)`);
    assert(login.t >= probe.t, 'the sign-in page comes after the probe');
    await screenshot('sign-in');
    assert(!app.exit, 'the app is still running');
});
