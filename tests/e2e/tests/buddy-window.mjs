// The companion window: title "Tumo", 280 x 460 near the bottom-right corner
// of the screen, no frame, above other windows, on every desktop, letting
// clicks pass through, showing the home host's companion page, through
// which what lies beneath shows on a composited screen.
// timeout: 90
// hermetic: --compositor xcompmgr
import fs from 'node:fs';
import { expectCompanionDrawn, paintRoot } from '../lib/companion-compositing.mjs';
import { assert, assertEqual, env, flagPath, log, requests, requireApp, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

await test('the companion window', async () => {
    requireApp();
    paintRoot();
    const app = startApp();
    const buddy = await waitForWindow('Tumo');
    const screen = x.screen();
    const info = x.info(buddy);
    log(`buddy ${buddy}: ${JSON.stringify(info)} on ${screen.width}x${screen.height}`);
    assertEqual([info.width, info.height], [280, 460], 'its size');
    assertEqual([info.x, info.y], [screen.width - 280 - 24, screen.height - 460 - 64], 'its place near the bottom-right corner');

    const motif = x.prop(buddy, '_MOTIF_WM_HINTS') ?? '';
    const fields = motif.replace(/^.*= /, '').split(',').map((v) => Number(v.trim()));
    assert((fields[0] & 2) && fields[2] === 0, `no title bar or frame: ${motif}`);
    const state = x.prop(buddy, '_NET_WM_STATE') ?? '';
    assert(/_NET_WM_STATE_ABOVE/.test(state), `it floats above other windows: ${state}`);
    assert(/_NET_WM_STATE_STICKY/.test(state), `it is sticky: ${state}`);
    const desktop = x.prop(buddy, '_NET_WM_DESKTOP') ?? '';
    assert(/= 4294967295$/.test(desktop), `it is on every desktop: ${desktop}`);

    assertEqual(x.inputShape(buddy), [], 'its input shape is empty');
    const under = x.windowAt(info.x + 140, info.y + 230);
    assert(under !== buddy && x.title(under) !== 'Tumo', `a pointer over it reaches what lies beneath (window ${under})`);

    const page = await waitFor('the companion page', () => requests({ host: env.homeHost, pathname: '/buddy-float' })[0]);
    assertEqual(page.url.search, '', 'the companion page without a query while the companion is on');
    // The centred main window covers the companion's first 24 pixels.
    await expectCompanionDrawn(info, { left: 32 });
    await app.kill();
});

await test('the companion page with ?off=1 while switched off', async () => {
    requireApp();
    fs.mkdirSync(env.configDir, { recursive: true });
    fs.writeFileSync(flagPath('tumo-off'), '1');
    const app = startApp([], { name: 'off' });
    await waitForWindow('Tumo');
    const page = await waitFor('the companion page', () => requests({ host: env.homeHost, pathname: '/buddy-float', since: app.startedAt })[0]);
    assertEqual(page.url.search, '?off=1', 'the query of the switched-off companion');
});
