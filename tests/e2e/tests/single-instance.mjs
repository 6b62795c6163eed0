// One instance: closing the main window only hides it; a second launch hands
// over to the first, exits 0 without a window of its own, and the first shows
// its main window again. A socket left by a killed instance does not stop the
// next launch from becoming the first.
// timeout: 120
import fs from 'node:fs';
import { assert, assertEqual, env, log, requireApp, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

const TITLE = 'فورنيك';

await test('a second launch shows the first instance and exits', async () => {
    requireApp();
    const first = startApp();
    const main = await waitForWindow(TITLE);
    await waitFor('the single-instance socket', () => fs.existsSync(env.socketPath));

    // A close request hides the window; the process lives on.
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    assert(!first.exit, 'closing the main window does not end the app');

    const second = startApp(['--some-argument', 'x'], { name: 'second' });
    const result = await second.waitExit(15000);
    assertEqual(result, { code: 0, signal: null }, 'the second launch exits with status 0');
    await waitFor('the first instance to show its main window', () => x.viewable(main), { timeout: 10000 });
    assertEqual(x.windowsTitled(TITLE), [main], 'the second launch made no window of its own');
    assert(!first.exit, 'the first instance runs on');
});

await test('a socket left by a killed instance is taken over', async () => {
    requireApp();
    const killed = startApp([], { name: 'killed' });
    await waitForWindow(TITLE);
    await waitFor('the single-instance socket', () => fs.existsSync(env.socketPath));
    await killed.kill('SIGKILL');
    assert(fs.existsSync(env.socketPath), 'kill -9 leaves the socket file behind');
    await waitFor('the killed instance\'s windows to go', () => x.windowsTitled(TITLE).length === 0, { timeout: 10000 });

    const next = startApp([], { name: 'next' });
    const main = await waitForWindow(TITLE);
    log(`the next launch became the first instance: window ${main}`);
    assert(!next.exit, 'the next launch runs as the first instance');
    const third = startApp([], { name: 'third' });
    assertEqual(await third.waitExit(15000), { code: 0, signal: null }, 'a launch after it hands over and exits 0');
});
