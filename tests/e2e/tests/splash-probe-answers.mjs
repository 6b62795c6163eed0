// A fast answer keeps the splash up 1300 ms from its start, then it fades for
// 380 ms; any answer of the home host counts as online, an error status
// included; a slow answer goes straight on once it comes.
// timeout: 120
import { assert, env, log, requests, requireApp, setVersionMode, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

const cases = [
    { mode: 'ok', why: 'the host answers at once' },
    { mode: 'status:500', why: 'a server error still shows the host is reachable' },
    { mode: 'status:404', why: 'a missing file still shows the host is reachable' },
    { mode: 'slow:2500', why: 'a slow answer longer than the 1300 ms minimum', afterProbe: 2500 },
];

await test('every answer of /version.json leads to the sign-in page', async () => {
    requireApp();
    for (const { mode, why, afterProbe = 0 } of cases) {
        await setVersionMode(mode);
        const app = startApp([], { name: `vornik-${mode.replace(':', '-')}` });
        await waitForWindow('فورنيك');
        const probe = await waitFor(`the probe (${mode})`,
            () => requests({ host: env.homeHost, pathname: '/version.json', since: app.startedAt })[0]);
        const login = await waitFor(`the sign-in page (${mode}: ${why})`,
            () => requests({ host: env.homeHost, pathname: '/login', since: app.startedAt })[0], { timeout: 20000 });
        log(`${mode}: probe after ${probe.t - app.startedAt} ms, /login after ${login.t - app.startedAt} ms`);
        // The probe's t is the page's clock when it started; the page leaves
        // 1300 ms after that at the soonest, plus its 380 ms fade.
        const sinceStart = login.t - Number(probe.url.searchParams.get('t'));
        assert(sinceStart >= 1300 + 380 - 50, `${mode}: the splash stays 1300 ms and fades 380 ms (left ${sinceStart} ms after it started)`);
        assert(login.t - probe.t >= afterProbe, `${mode}: the sign-in page waits for the answer (${login.t - probe.t} ms after the probe)`);
        await app.kill();
        // The next start must not hand over to this one.
        await waitFor('the main window to go', () => x.windowsTitled('فورنيك').length === 0, { timeout: 10000 });
    }
});
