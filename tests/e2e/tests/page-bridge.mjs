// What pages may call through the page bridge, in the real app: the companion
// page switches click-through of the main window on and off; a home-host page
// of the main window is refused a state query but may show its window; a
// subdomain page, as a frame or as the window's own page, is refused even the
// window commands, and cannot pass itself off as the home host by what it
// puts into its request. The splash page, the one page that may read window,
// display and application state, gets real values, and the right refusal for
// what this platform does not serve.
// timeout: 150
// hermetic: --site tests/e2e/fixtures/bridge
import { assert, assertEqual, env, log, reports, requireApp, setVersionMode, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';
import { inspectablePages, inspectPage } from '../lib/page-inspector.mjs';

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

// The splash page has no test code of its own: the engine's remote inspector
// runs the calls in it, as the page itself would make them.
const INSPECTOR_PORT = 9223;

await test('the splash page reads its windows, displays and app through the bridge', async () => {
    requireApp();
    // With the home host out of reach the splash page stays, offering a retry.
    await setVersionMode('reset');
    process.env.WEBKIT_INSPECTOR_HTTP_SERVER = `127.0.0.1:${INSPECTOR_PORT}`;
    const app = startApp([], { name: 'vornik-splash-queries' });
    delete process.env.WEBKIT_INSPECTOR_HTTP_SERVER;
    const main = await waitForWindow(MAIN_TITLE);
    const buddy = await waitForWindow('Tumo');
    const splash = await waitFor('the inspector to list the splash page',
        async () => (await inspectablePages(INSPECTOR_PORT)).find((page) => page.url.startsWith('app://localhost/')));
    const page = await inspectPage(INSPECTOR_PORT, splash);
    const call = async (command, args = {}) => {
        const result = await page.evaluate(`window[Symbol.for('app-bridge.invoke')](${JSON.stringify(command)}, ${JSON.stringify(args)})`
            + '.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))');
        log(`${command} ${JSON.stringify(args)}: ${JSON.stringify(result)}`);
        return result;
    };
    const value = async (command, args) => {
        const result = await call(command, args);
        assert(result.ok, `${command} answers (${result.error})`);
        return result.value;
    };
    assert((await page.evaluate('location.href')).startsWith('app://localhost/'), 'the calls come from the splash page');

    // Each answer against what the X server says. Answers list their keys in
    // alphabetical order, and the comparison is by JSON text.
    assertEqual(await value('plugin:window|title'), MAIN_TITLE, 'the calling window\'s title');
    const area = x.info(main);
    assertEqual(await value('plugin:window|outer_position'), { x: area.x, y: area.y }, 'the main window\'s position');
    assertEqual(await value('plugin:window|outer_size'), { height: area.height, width: area.width }, 'the main window\'s size');
    const buddyArea = x.info(buddy);
    assertEqual(await value('plugin:window|outer_position', { label: 'buddy' }), { x: buddyArea.x, y: buddyArea.y }, 'the companion\'s position, by label');
    assertEqual(await value('plugin:window|scale_factor'), 1, 'no scaling under Xvfb');
    assertEqual((await value('plugin:window|get_all_windows')).sort(), ['buddy', 'main'], 'both windows');
    const states = [
        ['is_visible', {}, true], ['is_decorated', {}, true], ['is_resizable', {}, true], ['is_maximizable', {}, true],
        ['is_minimizable', {}, true], ['is_closable', {}, true], ['is_enabled', {}, true], ['is_fullscreen', {}, false],
        ['is_minimized', {}, false], ['is_maximized', {}, false], ['is_always_on_top', {}, false],
        ['is_always_on_top', { label: 'buddy' }, true], ['is_decorated', { label: 'buddy' }, false],
        ['is_maximizable', { label: 'buddy' }, false], ['is_visible', { label: 'buddy' }, true],
    ];
    for (const [query, args, expected] of states)
        assertEqual(await value(`plugin:window|${query}`, args), expected, `${query} ${JSON.stringify(args)}`);
    assert((x.prop(buddy, '_NET_WM_STATE') ?? '').includes('_NET_WM_STATE_ABOVE'), 'the companion asks to be kept above, as it answered');
    assert(['light', 'dark'].includes(await value('plugin:window|theme')), 'the theme is light or dark');

    const screen = x.screen();
    const primary = await value('plugin:window|primary_monitor');
    assertEqual([primary.position, primary.size], [{ x: 0, y: 0 }, { height: screen.height, width: screen.width }], 'the primary display is the screen');
    assertEqual(await value('plugin:window|available_monitors'), [primary], 'one display');
    assertEqual(await value('plugin:window|current_monitor'), primary, 'the main window is on it');
    assertEqual(await value('plugin:window|monitor_from_point', { x: 10, y: 10 }), primary, 'a point on the screen');
    assertEqual(await value('plugin:window|monitor_from_point', { x: screen.width + 10, y: 10 }), null, 'a point beside the screen');
    x.movePointer(123, 45);
    assertEqual(await value('plugin:window|cursor_position'), { x: 123, y: 45 }, 'the pointer where xdotool put it');
    assertEqual(await value('plugin:window|internal_toggle_maximize', { label: 'buddy' }), null, 'the toggle answers');
    assertEqual(x.info(buddy).width, buddyArea.width, 'and leaves the fixed-size companion as it is');

    assertEqual(await value('plugin:app|bundle_type'), null, 'no bundle format');
    assertEqual(await value('plugin:app|supports_multiple_windows'), true, 'several windows');
    assertEqual(await value('plugin:app|identifier'), 'com.veruzeze.desktop', 'the identifier');

    // Granted, but not served here: a whole component, or one command of a
    // component that is; the grant check still comes first.
    const refusals = [
        ['plugin:event|listen', 'plugin event not found'],
        ['plugin:menu|new', 'plugin menu not found'],
        ['plugin:tray|get_by_id', 'plugin tray not found'],
        ['plugin:path|join', 'plugin path not found'],
        ['plugin:webview|get_all_webviews', 'plugin webview not found'],
        ['plugin:window|activity_name', 'Command activity_name not found'],
        ['plugin:app|register_listener', 'Command register_listener not found'],
        ['plugin:window|close', 'Command plugin:window|close not allowed by ACL'],
        ['plugin:opener|open_url', 'Command plugin:opener|open_url not allowed by ACL'],
    ];
    for (const [command, text] of refusals)
        assertEqual(await call(command), { ok: false, error: text }, `${command} is refused`);
    page.close();
    assert(!app.exit, 'the app runs on');
});
