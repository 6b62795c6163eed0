// A login session that never shows the main window: the app starts with
// --hidden and a saved entry whose window was hidden, the user only uses the
// tray and the companion, and the session ends by a signal or by the tray's
// Quit. The entry comes back as it was, place and states, so the next start
// opens the window where the user left it. (window-geometry runs the same
// under each window manager of its table.)
// timeout: 300
import { assertEqual, BUDDY_TITLE, chooseTrayMenuEntry, env, log, readWindowState, requests, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, windowStateText, writeWindowState, x, MAIN_TITLE } from '../lib/e2e.mjs';

const HIDDEN = { width: 1000, height: 700, x: 150, y: 120, prev_x: 90, prev_y: 60,
    maximized: false, visible: false, decorated: true, fullscreen: false };

const CASES = [
    { name: 'a normal window, ended by SIGTERM', entry: HIDDEN, ending: 'SIGTERM' },
    { name: 'a normal window, ended by the tray\'s Quit', entry: HIDDEN, ending: 'Quit' },
    { name: 'a maximized window, ended by SIGTERM', entry: { ...HIDDEN, x: 0, y: 0, maximized: true }, ending: 'SIGTERM' },
    { name: 'a full-screen window, ended by the tray\'s Quit', entry: { ...HIDDEN, fullscreen: true }, ending: 'Quit' },
];

for (const { name, entry, ending } of CASES) {
    await test(`${name} (${process.env.E2E_WM || 'no window manager'}): the entry is kept`, async () => {
        requireApp();
        const panel = ending === 'Quit' ? await startTrayer() : null;
        writeWindowState(windowStateText(entry));
        const app = startApp(['--hidden'], { name: `hidden-${ending}` });
        await waitForWindow(BUDDY_TITLE);
        // The hidden main window runs its page: once the sign-in page is
        // asked for, the window has long been made and restored.
        await waitFor('the sign-in page', () => requests({ host: env.homeHost, pathname: '/login', since: app.startedAt })[0]);
        assertEqual(x.windowsTitled(MAIN_TITLE).filter((id) => x.viewable(id)), [], 'the main window is never shown');

        if (ending === 'Quit')
            await chooseTrayMenuEntry(await waitForTrayIcon(panel), -1);
        else
            process.kill(app.pid, ending);
        assertEqual(await app.waitExit(15000), { code: 0, signal: null }, `${ending} ends the app with status 0`);
        const text = readWindowState();
        log(`saved:\n${text}`);
        // A maximized window goes back to (prev_x, prev_y); its x and y are
        // the maximized place, which the restore sets to where it put the
        // window before maximizing it.
        const kept = entry.maximized ? { ...entry, x: entry.prev_x, y: entry.prev_y } : entry;
        assertEqual(JSON.parse(text).main, kept, 'the entry is the one the session started with');
    });
}
