// A link opener that takes its time (xdg-open runs the browser in the
// foreground when it knows no desktop) freezes nothing: while a recording
// xdg-open sleeps for 30 seconds, the main window still closes, a second
// launch still hands over, a click on the tray icon still shows the main
// window, and SIGTERM still ends the app at once with status 0. An opener
// that fails leaves one line in the app's log.
// timeout: 120
// hermetic: --site tests/e2e/fixtures/links
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, env, log, reports, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, x, xdgOpenCalls } from '../lib/e2e.mjs';

const TITLE = 'فورنيك';
const OPENER_SECONDS = 30;

// Puts an xdg-open first on PATH for the app's next starts: it records its
// arguments as the harness's xdg-open does and writes its process id, then
// runs `rest` (JavaScript). Returns the file with the process id.
function installOpener(name, rest)
{
    const bin = path.join(env.work, name);
    fs.mkdirSync(bin, { recursive: true });
    const script = path.join(bin, 'xdg-open');
    fs.writeFileSync(script, `#!/usr/bin/env node
require('fs').appendFileSync(process.env.E2E_XDG_OPEN_LOG, JSON.stringify(process.argv.slice(2)) + '\\n');
require('fs').writeFileSync(${JSON.stringify(path.join(bin, 'pid'))}, String(process.pid));
${rest}
`);
    fs.chmodSync(script, 0o755);
    process.env.PATH = `${bin}:${process.env.PATH}`;
    return path.join(bin, 'pid');
}

// Clicks the links page's left half, a link to another site, which the main
// window hands to the opener.
async function clickAwayLink(main, since)
{
    await waitFor('the links page to load', () => reports((r, entry) => r.fixture === 'links' && r.what === 'loaded' && entry.t >= since)[0], { timeout: 30000 });
    const area = x.info(main);
    x.click(area.x + Math.floor(area.width / 4), area.y + Math.floor(area.height / 2));
}

function running(pid)
{
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
}

await test('a 30-second opener freezes nothing', async () => {
    requireApp();
    const pidFile = installOpener('slow-bin', `setTimeout(() => {}, ${OPENER_SECONDS * 1000});`);
    const panel = await startTrayer();
    const app = startApp();
    const main = await waitForWindow(TITLE);
    const icon = await waitForTrayIcon(panel);
    await clickAwayLink(main, app.startedAt);
    await waitFor('the opener to be called', () => xdgOpenCalls()[0], { timeout: 15000 });
    const openerPid = Number(await waitFor('the opener\'s process id', () => fs.existsSync(pidFile) && fs.readFileSync(pidFile, 'utf8')));
    const openedAt = Date.now();
    log(`the opener runs as ${openerPid}`);

    const stillOpening = (what) => assert(running(openerPid), `the opener still runs when ${what}`);

    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    stillOpening('the main window hides');

    const second = startApp([], { name: 'second' });
    assertEqual(await second.waitExit(10000), { code: 0, signal: null }, 'a second launch hands over and exits 0');
    await waitFor('the second launch to show the main window', () => x.viewable(main), { timeout: 10000 });
    stillOpening('a second launch hands over');

    x.close(main);
    await waitFor('the main window to hide again', () => !x.viewable(main), { timeout: 10000 });
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
    await waitFor('a click on the tray icon to show the main window', () => x.viewable(main), { timeout: 10000 });
    stillOpening('the tray icon is clicked');

    // Only the app itself, not its process group with the opener in it.
    const termAt = Date.now();
    process.kill(app.pid, 'SIGTERM');
    const ended = await Promise.race([app.exited, new Promise((resolve) => setTimeout(() => resolve(null), 5000))]);
    assert(ended !== null, 'SIGTERM ends the app within 5 seconds');
    log(`SIGTERM ended the app in ${Date.now() - termAt} ms, ${Date.now() - openedAt} ms after the opener started`);
    assertEqual(ended, { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
    stillOpening('the app has ended');
    assertEqual(xdgOpenCalls(), [[`https://${env.otherHost}/away?from=login`]], 'one call of the opener, with the refused URL');
    process.kill(openerPid, 'SIGTERM');
});

await test('a failing opener is one line in the log', async () => {
    requireApp();
    installOpener('failing-bin', 'process.exit(4);');
    const app = startApp([], { name: 'failing' });
    const main = await waitForWindow(TITLE);
    const calls = xdgOpenCalls().length;
    await clickAwayLink(main, app.startedAt);
    await waitFor('the opener to be called', () => xdgOpenCalls().length > calls, { timeout: 15000 });
    const line = 'link opening: xdg-open exited with status 4';
    await waitFor('the failure in the log', () => app.output().includes(`${line}\n`), { timeout: 10000 });
    assertEqual(app.output().split('\n').filter((l) => l.includes('link opening')), [line], 'one line, and only it');
    assert(!app.exit, 'the app runs on');
    assert(x.viewable(main), 'the main window stays shown');
});
