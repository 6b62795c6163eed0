// When the X server goes away under the app (the session's display ends),
// the geometry that the main window last had is still written, and the next
// start restores it. The first run has an X server of its own, which the
// test kills; the next start runs on the world's display.
// timeout: 120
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

await test('a lost display still saves the geometry the window had', async () => {
    requireApp();
    const worldDisplay = process.env.DISPLAY;
    const own = await startOwnXServer();
    let app;
    let menuBar;
    try {
        process.env.DISPLAY = own.display;
        app = startApp([], { name: 'on-own-display' });
        const main = await waitForWindow(MAIN_TITLE);
        menuBar = x.menuBarHeight(main);
        // The move first: once the page has seen the new size, the app has
        // seen the move that came before it too.
        execFileSync('xdotool', ['windowmove', '--sync', main, '120', '80']);
        execFileSync('xdotool', ['windowsize', '--sync', main, '1000', '700']);
        await waitFor('the window to take its new place', () => {
            const info = x.info(main);
            return info.x === 120 && info.y === 80 && info.width === 1000 && info.height === 700;
        });
        await waitFor('the page to see its new area', () => reports((report) => report.fixture === 'page-area'
            && report.width === 1000 && report.height === 700 - menuBar).length);
    } finally {
        process.env.DISPLAY = worldDisplay;
    }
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
