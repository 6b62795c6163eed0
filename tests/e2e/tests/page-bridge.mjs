// What pages may call through the page bridge, in the real app: the companion
// page switches click-through of the main window on and off; a home-host page
// of the main window is refused a state query but may show its window; a
// subdomain page, as a frame or as the window's own page, is refused even the
// window commands, and cannot pass itself off as the home host by what it
// puts into its request.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/bridge
import { assert, assertEqual, env, log, reports, requireApp, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

const MAIN_TITLE = 'فورنيك';

// Pages wait for these markers in the stand-in's log before their next step.
async function mark(name)
{
    const response = await fetch(`${env.origin}/__log`, { method: 'POST', body: JSON.stringify({ marker: name }) });
    assert(response.ok, `the stand-in took marker ${name}`);
    log(`marker ${name}`);
}

const report = (what, where) => reports((r) => r.fixture === 'bridge' && r.what === what && (where === undefined || r.where === where))[0]?.report;

// The outcome of one bridge call as a page reported it.
const outcome = (r) => (r.ok ? { ok: true, value: r.value } : { ok: false, error: r.error });

function waitReport(what, where, timeout = 30000)
{
    return waitFor(`the page report "${what}"${where ? ` (${where})` : ''}`, () => report(what, where), { timeout });
}

await test('page bridge calls by window and origin', async () => {
    requireApp();
    const app = startApp();
    const main = await waitForWindow(MAIN_TITLE);
    const area = x.info(main);
    const centre = [area.x + Math.floor(area.width / 2), area.y + Math.floor(area.height / 2)];

    // (a) The companion switches click-through of the main window.
    assert(x.inputShape(main).length > 0, 'the main window takes clicks at first');
    assertEqual(x.windowAt(...centre), main, 'the main window is under the pointer at its centre');
    await mark('buddy-go');
    assertEqual(outcome(await waitReport('buddy-through-on')), { ok: true, value: null }, 'the companion may switch click-through of main on');
    await waitFor('the main window to let clicks through', () => x.inputShape(main).length === 0, { timeout: 10000 });
    const beneath = x.windowAt(...centre);
    assert(beneath !== main, `a pointer over the main window reaches what lies beneath (window ${beneath})`);
    await mark('main-through-seen');
    assertEqual(outcome(await waitReport('buddy-through-off')), { ok: true, value: null }, 'the companion may switch it off again');
    await waitFor('the main window to take clicks again', () => x.inputShape(main).length > 0, { timeout: 10000 });
    assertEqual(x.windowAt(...centre), main, 'the main window is under the pointer again');

    // (b) A home-host page of the main window.
    const loaded = await waitReport('main-loaded');
    assertEqual(loaded.href, `https://${env.homeHost}/login`, 'the fixture is the sign-in page the splash leads to');
    assertEqual(loaded.hasInvoke, 'function', 'the bridge is there');
    assertEqual(loaded.enumerable, false, 'the bridge is not among the window\'s enumerable keys');
    assertEqual(outcome(await waitReport('main-is-visible')), { ok: false, error: 'Command plugin:window|is_visible not allowed by ACL' },
        'a state query is refused with the refusal text');
    assertEqual(outcome(await waitReport('main-show')), { ok: true, value: null }, 'show is granted');

    // (c), (d) A subdomain frame inside that page.
    const expectedRefusal = 'Command plugin:window|show not allowed by ACL';
    const frameShow = await waitReport('sub-show', 'frame');
    assertEqual(frameShow.origin, `https://sub.${env.homeHost}`, 'the frame is of the subdomain');
    assertEqual([frameShow.ok, frameShow.error], [false, expectedRefusal], 'a subdomain frame is refused show');
    const checkForged = (attempts, where) => {
        log(`forged calls (${where}): ${JSON.stringify(attempts)}`);
        assertEqual(attempts.map((a) => a.name), ['origin-header', 'origin-in-body', 'origin-in-query'], 'every forged call was made');
        for (const attempt of attempts) {
            assert(attempt.status !== 200, `${where}: ${attempt.name} is not carried out (status ${attempt.status})`);
            assertEqual(attempt.text, expectedRefusal, `${where}: ${attempt.name} gets the refusal text`);
        }
    };
    checkForged((await waitReport('sub-forged', 'frame')).attempts, 'frame');

    // (b) again: show, from the page, brings back the hidden main window.
    await waitReport('main-waiting-to-show');
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    await mark('main-hidden');
    assertEqual(outcome(await waitReport('main-show-hidden')), { ok: true, value: null }, 'the hidden page may call show');
    await waitFor('the main window to show again', () => x.viewable(main), { timeout: 10000 });

    // (c), (d) The subdomain page as the main window's own page.
    await mark('main-shown');
    const topShow = await waitReport('sub-show', 'top');
    assertEqual([topShow.ok, topShow.error], [false, expectedRefusal], 'a subdomain page of the main window is refused show');
    checkForged((await waitReport('sub-forged', 'top')).attempts, 'top');
    assert(!app.exit, 'the app runs on');
});
