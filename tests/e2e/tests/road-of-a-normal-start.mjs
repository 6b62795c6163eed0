// The road of a normal start, watched in one sitting: the main window opens
// centred on the splash page; the companion floats at its corner with the
// companion page; the first run registers launch at login and remembers that
// it did; the tray icon appears; the splash probes the home host and hands
// over to /login, where the page script is at work; a link to another site
// goes to the system's opener; closing hides the main window, a left click
// on the tray icon shows it, and the quit item ends the app with status 0.
// A second run does not register launch at login again.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/road
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, children, chooseTrayMenuEntry, env, flagPath, log, reports, requests, requireApp, screenshot, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, writtenFlag, x, xdgOpenCalls } from '../lib/e2e.mjs';

const MAIN_TITLE = 'فورنيك';
const BUDDY_TITLE = 'Tumo';
const autostartEntry = path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'Vornik.desktop');

const report = (what, since = 0) => reports((r, entry) => r.fixture === 'road' && r.what === what && entry.t >= since)[0]?.report;

// The screen's work area: _NET_WORKAREA when something publishes one, else
// the whole screen (Xvfb without a window manager).
function workArea()
{
    const out = spawnSync('xprop', ['-root', '_NET_WORKAREA'], { encoding: 'utf8' }).stdout ?? '';
    const match = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(out);
    if (match)
        return { x: +match[1], y: +match[2], width: +match[3], height: +match[4] };
    const screen = x.screen();
    return { x: 0, y: 0, ...screen };
}

// Cuts a window's rectangle out of a whole-screen shot, as a person sees it there.
function crop(file, label, { x: left, y: top, width, height })
{
    const out = path.join(path.dirname(file), `${label}.png`);
    execFileSync('convert', [file, '-crop', `${width}x${height}+${left}+${top}`, '+repage', out]);
    log(`screenshot ${out}`);
    return out;
}

function trayIcons(panel)
{
    return children(panel).filter((socket) => children(socket.id).length > 0);
}

await test('the road of a normal start', async () => {
    requireApp();
    const panel = await startTrayer();
    const app = startApp([], { name: 'first' });

    // 2. The main window, centred on the work area, on the splash page.
    const main = await waitForWindow(MAIN_TITLE);
    const placed = x.info(main);
    const area = workArea();
    log(`main ${main}: ${JSON.stringify(placed)}; work area ${JSON.stringify(area)}`);
    assertEqual([placed.width, placed.height], [1360, 880 + x.menuBarHeight(main)], 'the main window\'s default page size, and the menu bar above it');
    assertEqual([placed.x, placed.y], [area.x + Math.trunc((area.width - 1360) / 2), area.y + Math.trunc((area.height - 880) / 2)],
        'the main window is centred on the work area');

    // 3. The companion near the bottom-right corner of the whole display, with its page.
    const buddy = await waitForWindow(BUDDY_TITLE);
    const screen = x.screen();
    const corner = x.info(buddy);
    assertEqual([corner.x, corner.y, corner.width, corner.height], [screen.width - 280 - 24, screen.height - 460 - 64, 280, 460],
        'the companion at its computed place');
    const companion = await waitFor('the companion page', () => requests({ host: env.homeHost, pathname: '/buddy-float' })[0]);
    assertEqual(companion.url.search, '', 'the companion page, switched on');

    // 4. First run: launch at login registered, and the attempt remembered.
    const flag = await waitFor('the first-run flag, written', () => writtenFlag('autostart-init'), { timeout: 15000 });
    assertEqual(flag, '1', 'the flag "autostart-init" holds "1"');
    const entry = fs.readFileSync(autostartEntry, 'utf8');
    assert(entry.includes(`Exec=${fs.realpathSync(env.binary)} --hidden\n`), `the autostart entry starts the app hidden:\n${entry}`);

    // 5. The tray icon.
    const icon = await waitForTrayIcon(panel);
    log(`tray icon ${JSON.stringify(icon)}`);

    // 6. The probe, then the sign-in page.
    const login = await waitFor('the sign-in page', () => requests({ host: env.homeHost, pathname: '/login' })[0]);
    const probes = requests({ host: env.homeHost, pathname: '/version.json' });
    assert(probes.length >= 1 && probes[0].t <= login.t, 'the splash probed /version.json before it went to /login');
    assert(/^\?t=\d+$/.test(probes[0].url.search), `the probe carries the time: ${probes[0].path}`);
    assertEqual(login.url.search, '', '/login without a query');

    // 7. The page script at work on /login.
    const ready = await waitFor('the sign-in page\'s report', () => report('ready'));
    log(`sign-in page: ${JSON.stringify(ready)}`);
    assertEqual(ready.href, `https://${env.homeHost}/login`, 'the sign-in page is the home host\'s /login');
    assertEqual([ready.style, ready.styleInHead], [true, true], 'the style element "zq-desktop-css" is in the head by DOMContentLoaded');
    assert(ready.styleLength > 1000, `it holds the style sheet (${ready.styleLength} characters)`);
    assertEqual(ready.zqStarted, '1', 'the run\'s restore attempt is used up on /login');
    const loaded = await waitFor('the sign-in page to load', () => report('loaded'));
    assertEqual(loaded.speed, true, 'the prefetcher started after the load');
    const settled = await waitFor('the sign-in page to settle', () => report('settled'), { timeout: 15000 });
    assertEqual(settled.auth, true, 'the sign-in background is set up');
    const shot = await screenshot('road');
    crop(shot, 'main-sign-in', x.info(main));
    crop(shot, 'companion', corner);

    // 8. A link to another site goes to the opener; the window stays.
    x.click(placed.x + Math.floor(placed.width / 2), placed.y + placed.height - 48);
    const opened = await waitFor('the opener to be called', () => xdgOpenCalls()[0], { timeout: 15000 });
    assertEqual(opened, [`https://${env.otherHost}/blog?from=road`], 'the other site\'s link goes to xdg-open');
    assertEqual(requests({ host: env.otherHost }), [], 'the other site is never loaded');
    assertEqual(report('pagehide'), undefined, 'the main window stays on the sign-in page');

    // 9. Close hides; a left click on the tray icon shows; quit ends with 0.
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    assert(!app.exit, 'closing the main window does not end the app');
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
    await waitFor('a left click on the tray icon to show the main window', () => x.viewable(main), { timeout: 10000 });
    assertEqual(report('pagehide'), undefined, 'still on the sign-in page');
    await chooseTrayMenuEntry(icon, -1);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'the quit item ends the app with status 0');

    // A second run does not register launch at login again.
    fs.rmSync(autostartEntry);
    await waitFor('the first run\'s tray icon to go', () => trayIcons(panel).length === 0, { timeout: 10000 });
    const since = Date.now();
    const again = startApp([], { name: 'second' });
    await waitForWindow(MAIN_TITLE);
    // The tray comes after the launch-at-login step of the setup.
    const icon2 = await waitForTrayIcon(panel);
    await waitFor('the second run\'s sign-in page', () => report('ready', since));
    assert(!fs.existsSync(autostartEntry), 'the autostart entry is not written again');
    assertEqual(fs.readFileSync(flagPath('autostart-init'), 'utf8'), '1', 'the flag stays');
    await chooseTrayMenuEntry(icon2, -1);
    assertEqual(await again.waitExit(15000), { code: 0, signal: null }, 'the second run quits with status 0');
    assert(!fs.existsSync(autostartEntry), 'nor at quit');
});
