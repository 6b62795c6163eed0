// --hidden: with no saved geometry the main window still shows; with a saved
// entry that was hidden it stays hidden while the companion shows, until a
// second launch asks for it.
// timeout: 120
import { assert, assertEqual, env, requests, requireApp, startApp, test, waitFor, waitForWindow, windowStateText, writeWindowState, x } from '../lib/e2e.mjs';

const TITLE = 'فورنيك';

await test('--hidden without saved geometry shows the main window', async () => {
    requireApp();
    const app = startApp(['--hidden']);
    const main = await waitForWindow(TITLE);
    assert(x.viewable(main), 'the main window is shown');
    await app.kill();
});

await test('--hidden with a saved hidden main window keeps it hidden', async () => {
    requireApp();
    writeWindowState(windowStateText({ width: 1100, height: 720, x: 60, y: 40, prev_x: 60, prev_y: 40,
        maximized: false, visible: false, decorated: true, fullscreen: false }));
    const app = startApp(['--hidden'], { name: 'hidden' });
    await waitForWindow('Tumo');
    // The hidden main window still runs its page: once the sign-in page is
    // requested, the window has long been created and restored.
    await waitFor('the sign-in page', () => requests({ host: env.homeHost, pathname: '/login', since: app.startedAt })[0]);
    const shown = x.windowsTitled(TITLE).filter((id) => x.viewable(id));
    assertEqual(shown, [], 'no main window is shown');

    const second = startApp([], { name: 'second' });
    assertEqual(await second.waitExit(15000), { code: 0, signal: null }, 'the second launch exits 0');
    const main = await waitForWindow(TITLE);
    const info = x.info(main);
    assertEqual([info.x, info.y, info.width, info.height], [60, 40, 1100, 720 + x.menuBarHeight(main)],
        'it shows with the saved geometry: the saved page area, and the menu bar above it');
});
