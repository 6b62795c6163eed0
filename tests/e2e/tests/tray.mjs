// The tray icon and its menu: a left click and the open item show the hidden
// main window; the companion item switches the companion off and on (flag
// file and companion page); the first run registers launch at login, which
// the launch item then switches. Each mouse button on the icon does its own
// thing: left shows the main window, right and Control+left open the menu,
// middle does nothing.
// timeout: 200
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, chooseTrayMenuEntry, env, flagPath, log, popupMenus, requests, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, writtenFlag, x } from '../lib/e2e.mjs';

const MENU = { open: 0, tumo: 1, auto: 2, quit: -1 };
const autostartEntry = path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'Vornik.desktop');

// The companion page that the start-up itself loads. A menu choice is answered
// by a later request, so a test waits for this one before it looks for that:
// the start-up's request may still be on its way when the tray is ready.
function companionPageOfStart(app)
{
    return waitFor('the companion page of the start-up',
        () => requests({ host: env.homeHost, pathname: '/buddy-float', since: app.startedAt })[0], { timeout: 15000 });
}

await test('tray icon and menu', async () => {
    requireApp();
    const panel = await startTrayer();
    const app = startApp();
    const main = await waitForWindow('فورنيك');
    const icon = await waitForTrayIcon(panel);
    log(`tray icon ${JSON.stringify(icon)}`);

    // First run: launch at login registered once, and remembered as attempted.
    const flag = await waitFor('the first-run flag, written', () => writtenFlag('autostart-init'));
    assertEqual(flag, '1', 'the flag file holds "1"');
    const entry = fs.readFileSync(autostartEntry, 'utf8');
    assert(entry.includes(`Exec=${fs.realpathSync(env.binary)} --hidden\n`), `the autostart entry starts the real executable with --hidden:\n${entry}`);

    const hide = async () => {
        x.close(main);
        await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
    };

    await hide();
    x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1);
    await waitFor('a left click on the icon to show the main window', () => x.viewable(main), { timeout: 10000 });

    await hide();
    await chooseTrayMenuEntry(icon, MENU.open);
    await waitFor('the open item to show the main window', () => x.viewable(main), { timeout: 10000 });

    // The companion item: off, then on again.
    const atStart = await companionPageOfStart(app);
    assertEqual(atStart.url.search, '', 'the companion starts switched on');
    let since = atStart.t + 1;
    await chooseTrayMenuEntry(icon, MENU.tumo);
    const offFlag = await waitFor('the companion to switch off: its flag written', () => writtenFlag('tumo-off'), { timeout: 10000 });
    assertEqual(offFlag, '1', 'the tumo-off flag holds "1"');
    const off = await waitFor('the companion page with ?off=1',
        () => requests({ host: env.homeHost, pathname: '/buddy-float', since })[0], { timeout: 15000 });
    assertEqual(off.url.search, '?off=1', 'the switched-off companion page');
    since = off.t + 1;
    await chooseTrayMenuEntry(icon, MENU.tumo);
    await waitFor('the companion to switch on', () => !fs.existsSync(flagPath('tumo-off')), { timeout: 10000 });
    const on = await waitFor('the companion page again',
        () => requests({ host: env.homeHost, pathname: '/buddy-float', since })[0], { timeout: 15000 });
    assertEqual(on.url.search, '', 'the companion page without a query');

    // Launch at login: checked after the first run; choosing it removes the entry, choosing again writes it.
    await chooseTrayMenuEntry(icon, MENU.auto);
    await waitFor('launch at login to switch off', () => !fs.existsSync(autostartEntry), { timeout: 10000 });
    await chooseTrayMenuEntry(icon, MENU.auto);
    await waitFor('launch at login to switch on', () => fs.existsSync(autostartEntry), { timeout: 10000 });

    await chooseTrayMenuEntry(icon, MENU.quit);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'quit ends the app with status 0');
});

await test('with the companion switched off at start, its item starts unchecked', async () => {
    requireApp();
    fs.mkdirSync(env.configDir, { recursive: true });
    fs.writeFileSync(flagPath('tumo-off'), '1');
    const panel = await startTrayer();
    const app = startApp([], { name: 'off-at-start' });
    await waitForWindow('فورنيك');
    const icon = await waitForTrayIcon(panel);
    const atStart = await companionPageOfStart(app);
    assertEqual(atStart.url.search, '?off=1', 'the companion starts switched off');

    // An unchecked item becomes checked when chosen: the companion switches on.
    const since = atStart.t + 1;
    await chooseTrayMenuEntry(icon, MENU.tumo);
    await waitFor('the companion to switch on', () => !fs.existsSync(flagPath('tumo-off')), { timeout: 10000 });
    const on = await waitFor('the companion page without ?off=1',
        () => requests({ host: env.homeHost, pathname: '/buddy-float', since })[0], { timeout: 15000 });
    assertEqual(on.url.search, '', 'the companion page without a query');

    await chooseTrayMenuEntry(icon, MENU.quit);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'quit ends the app with status 0');
});

// What each click on the icon does, the main window hidden before each.
const CLICKS = [
    { name: 'left click', button: 1, does: 'shows the main window' },
    { name: 'right click', button: 3, does: 'opens the menu' },
    { name: 'Control and left click', button: 1, modifier: 'ctrl', does: 'opens the menu' },
    { name: 'middle click', button: 2, does: 'nothing' },
];

await test('each mouse button on the tray icon does its own thing', async () => {
    requireApp();
    const panel = await startTrayer();
    const app = startApp([], { name: 'clicks' });
    const main = await waitForWindow('فورنيك');
    const icon = await waitForTrayIcon(panel);
    const centre = [icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2)];
    const click = (button, modifier) => {
        if (modifier)
            execFileSync('xdotool', ['keydown', modifier]);
        try {
            x.click(...centre, button);
        } finally {
            if (modifier)
                execFileSync('xdotool', ['keyup', modifier]);
        }
    };
    const menuOpens = (what) => waitFor(what, () => popupMenus()[0], { timeout: 10000 });

    for (const c of CLICKS) {
        if (x.viewable(main)) {
            x.close(main);
            await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
        }
        log(`${c.name}: ${c.does}`);
        click(c.button, c.modifier);
        if (c.does === 'shows the main window') {
            await waitFor(`a ${c.name} to show the main window`, () => x.viewable(main), { timeout: 10000 });
            assertEqual(popupMenus(), [], `a ${c.name} opens no menu`);
        } else if (c.does === 'opens the menu') {
            await menuOpens(`a ${c.name} to open the menu`);
            assert(!x.viewable(main), `a ${c.name} does not show the main window`);
            x.key('Escape');
            await waitFor('the menu to close', () => !popupMenus().length, { timeout: 10000 });
            // The click's release came before the Escape key, so it has been handled.
            assert(!x.viewable(main), `nor does the release of a ${c.name}`);
        } else {
            // A right click after it opens the menu only once the app has
            // handled the click; a menu that the click had opened would
            // take that right click and close, and the open item below
            // could not be chosen.
            click(3);
            await menuOpens(`the menu of a right click after a ${c.name}`);
            assert(!x.viewable(main), `a ${c.name} does not show the main window`);
            x.key('Down');
            x.key('Return');
            await waitFor('the open item, in the menu that the right click opened, to show the main window',
                () => x.viewable(main), { timeout: 10000 });
        }
    }

    await chooseTrayMenuEntry(icon, MENU.quit);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'quit ends the app with status 0');
});
