// When the X server goes away under the app (the session's display ends),
// the geometry that the main window last had is still written, and the next
// start restores it. The first run has an X server of its own, which the
// test kills; the next start runs on the world's display. A session manager
// may also end the X server and the app together: the app's save at the end
// then asks the server nothing, which the test sees with a server that has
// stopped answering.
// timeout: 200
// hermetic: --site tests/e2e/fixtures/page-area
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, env, log, readWindowState, reports, requireApp, startApp, test, waitFor, waitForWindow, x, MAIN_TITLE } from '../lib/e2e.mjs';

// Starts an Xvfb of the test's own; answers its display name and process.
async function startOwnXServer()
{
    const out = fs.openSync(path.join(env.work, 'own-xvfb.log'), 'a');
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'],
        { stdio: ['ignore', out, out, 'pipe'] });
    fs.closeSync(out);
    let text = '';
    child.stdio[3].on('data', (chunk) => { text += chunk; });
    const number = await waitFor('our own X server', () => (/^(\d+)\n/.exec(text) || [])[1], { timeout: 15000 });
    return { display: `:${number}`, child };
}

// Starts the app on a display of its own and gives its main window a place
// and size; answers the app and the menu bar's height.
async function placedOnOwnDisplay(own, name)
{
    const worldDisplay = process.env.DISPLAY;
    try {
        process.env.DISPLAY = own.display;
        const app = startApp([], { name });
        const main = await waitForWindow(MAIN_TITLE);
        const menuBar = x.menuBarHeight(main);
        // The move first: once the page has seen the new size, the app has
        // seen the move that came before it too.
        execFileSync('xdotool', ['windowmove', '--sync', main, '120', '80']);
        execFileSync('xdotool', ['windowsize', '--sync', main, '1000', '700']);
        await waitFor('the window to take its new place', () => {
            const info = x.info(main);
            return info.x === 120 && info.y === 80 && info.width === 1000 && info.height === 700;
        });
        await waitFor('the page to see its new area', () => reports((report, entry) => report.fixture === 'page-area'
            && report.width === 1000 && report.height === 700 - menuBar && entry.t >= app.startedAt).length);
        return { app, menuBar };
    } finally {
        process.env.DISPLAY = worldDisplay;
    }
}

await test('a lost display still saves the geometry the window had', async () => {
    requireApp();
    const own = await startOwnXServer();
    const { app, menuBar } = await placedOnOwnDisplay(own, 'on-own-display');
    assertEqual(readWindowState(), null, 'nothing is written before the end');

    own.child.kill('SIGKILL');
    const exit = await app.waitExit(15000);
    log(`the app ended with ${JSON.stringify(exit)} when its display went away`);
    // Xlib ends the process itself (a crash or an abort would show as a signal).
    assert(exit.signal === null, 'it ended by itself, not by a signal');
    const saved = JSON.parse(readWindowState() ?? 'null')?.main;
    log(`saved: ${JSON.stringify(saved)}`);
    assert(saved, 'the geometry file was written');
    assertEqual([saved.width, saved.height, saved.x, saved.y, saved.maximized, saved.visible],
        [1000, 700 - menuBar, 120, 80, false, true], 'the page area and place the window last had');

    const next = startApp([], { name: 'restored' });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the saved geometry to be applied', () => {
        const info = x.info(main);
        return info.x === 120 && info.y === 80 && info.width === 1000 && info.height === 700 ? info : null;
    }, { timeout: 10000 });
    await next.kill('SIGTERM');
});

await test('the end of the session saves without asking a display that no longer answers', async () => {
    requireApp();
    fs.rmSync(env.windowStateFile, { force: true });
    const own = await startOwnXServer();
    try {
        const { app, menuBar } = await placedOnOwnDisplay(own, 'display-stopped');
        // The session manager ends the X server and the app together: the
        // server is gone (here: stopped, so a question to it never returns)
        // when the app takes its signal.
        own.child.kill('SIGSTOP');
        process.kill(app.pid, 'SIGTERM');
        assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
        const saved = JSON.parse(readWindowState() ?? 'null')?.main;
        log(`saved: ${JSON.stringify(saved)}`);
        assert(saved, 'the geometry file was written');
        assertEqual([saved.width, saved.height, saved.x, saved.y, saved.maximized, saved.visible],
            [1000, 700 - menuBar, 120, 80, false, true], 'the page area and place the window last had');
    } finally {
        own.child.kill('SIGKILL');
        own.child.kill('SIGCONT');
    }
});
