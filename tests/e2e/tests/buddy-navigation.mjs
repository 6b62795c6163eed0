// The companion keeps its page: the sign-in path is refused silently,
// another site goes to the system's opener, and a page of the home host is
// handed to the main window, which loads it and is shown.
// timeout: 120
// hermetic: --site tests/e2e/fixtures/buddy
import { assert, assertEqual, env, log, reports, requests, requireApp, startApp, test, waitFor, waitForWindow, windowStateText, writeWindowState, x, xdgOpenCalls } from '../lib/e2e.mjs';

await test('companion navigations', async () => {
    requireApp();
    // Start with the main window hidden, to see the hand-off show it.
    writeWindowState(windowStateText({ width: 1100, height: 720, x: 60, y: 40, prev_x: 60, prev_y: 40,
        maximized: false, visible: false, decorated: true, fullscreen: false }));
    startApp(['--hidden']);
    await waitForWindow('Tumo');
    await waitFor('the companion to finish its navigations', () => reports((r) => r.what === 'buddy-done')[0], { timeout: 60000 });

    assertEqual(requests({ pathname: '/login' }).filter((r) => r.url.search === '?next=x'), [], 'the sign-in path is refused in the companion');
    // The opener runs beside the app, so its call may be logged after the
    // page's last report: wait for it before reading the opener's log.
    await waitFor('the other site to reach the opener', () => xdgOpenCalls().length > 0, { timeout: 15000 });
    assertEqual(xdgOpenCalls(), [[`https://${env.otherHost}/from-buddy`]], 'another site goes to the opener, and nothing else does');
    assertEqual(requests({ host: env.otherHost }), [], 'the other site is never loaded');
    const dashboard = await waitFor('the main window to load the handed-over page',
        () => reports((r) => r.what === 'dashboard')[0]);
    log(`dashboard report ${JSON.stringify(dashboard.report)}`);
    assert(dashboard.report.width > 280, `the page loaded in the main window, not the companion (width ${dashboard.report.width})`);
    assert(dashboard.report.href.endsWith('/dashboard?from=buddy'), `the handed-over address: ${dashboard.report.href}`);
    const main = await waitForWindow('فورنيك');
    assert(x.viewable(main), 'the main window is shown');
    assertEqual(reports((r) => r.what === 'buddy-pagehide'), [], 'the companion kept its page');
    assertEqual(reports((r) => r.what === 'buddy-loaded').length, 1, 'the companion page loaded once');
});
