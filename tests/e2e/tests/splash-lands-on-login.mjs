// The main window opens centred at its default size on the splash page, which
// probes the home host's /version.json?t=<ms> and then replaces itself with
// the sign-in page, no sooner than 1300 ms (plus its 380 ms fade) after it
// started. The splash's picture is checked in splash-offline-retry, where the
// stand-in keeps it up.
// timeout: 90
import { assert, assertEqual, env, log, requests, requireApp, screenshot, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

await test('splash probes the home host and lands on the sign-in page', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow('فورنيك');
    const placed = x.info(main);
    const screen = x.screen();
    log(`main window ${main}: ${JSON.stringify(placed)} on ${screen.width}x${screen.height}`);
    assertEqual([placed.width, placed.height], [1360, 880 + x.menuBarHeight(main)], 'the main window opens at its default page size, the menu bar above it');
    assertEqual([placed.x, placed.y], [Math.trunc((screen.width - 1360) / 2), Math.trunc((screen.height - 880) / 2)],
        'the main window opens centred');

    const probe = await waitFor('a probe of /version.json', () => requests({ host: env.homeHost, pathname: '/version.json' })[0]);
    const stamp = probe.url.searchParams.get('t');
    assert(/^\d+$/.test(stamp ?? ''), `the probe's t is a time in ms: ${probe.path}`);
    assert(Math.abs(Number(stamp) - probe.t) < 5000, `t=${stamp} is the current time (request at ${probe.t})`);
    assert(Number(stamp) >= app.startedAt - 1000, 't is taken after the app started');

    const login = await waitFor('the sign-in page to be requested',
        () => requests({ host: env.homeHost, pathname: '/login' })[0]);
    // The probe's t is the page's clock when it started: the page leaves
    // 1300 ms after that at the soonest, then fades for 380 ms.
    const sinceStart = login.t - Number(stamp);
    log(`probe after ${probe.t - app.startedAt} ms, /login after ${login.t - app.startedAt} ms, ${sinceStart} ms after the splash started`);
    assert(sinceStart >= 1300 + 380 - 50, `the splash stays 1300 ms and fades 380 ms (left after ${sinceStart} ms)`);
    assertEqual(requests({ host: env.homeHost, pathname: '/login' }).length, 1, 'one sign-in page load');
    assertEqual(login.url.search, '', 'the sign-in page without a query');
    await screenshot('sign-in');
    assert(!app.exit, 'the app is still running');
});
