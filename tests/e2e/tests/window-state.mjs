// The main window's size, position and state are saved at quit (tray menu)
// in ".window-state.json" and restored at the next start; a file that
// repeats a key is ignored whole.
// timeout: 150
// hermetic: --site tests/e2e/fixtures/page-area
import { assert, assertEqual, chooseTrayMenuEntry, log, readWindowState, reports, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, windowStateText, writeWindowState, x } from '../lib/e2e.mjs';
import { execFileSync } from 'node:child_process';

const TITLE = 'فورنيك';
const ENTRY_LAYOUT = new RegExp([
    '^\\{',
    '  "main": \\{',
    '    "width": (\\d+),',
    '    "height": (\\d+),',
    '    "x": (-?\\d+),',
    '    "y": (-?\\d+),',
    '    "prev_x": (-?\\d+),',
    '    "prev_y": (-?\\d+),',
    '    "maximized": (true|false),',
    '    "visible": (true|false),',
    '    "decorated": (true|false),',
    '    "fullscreen": (true|false)',
    '  \\}',
    '\\}$',
].join('\n'));

let panel;

async function quitFromTray(app)
{
    const icon = await waitForTrayIcon(panel);
    await chooseTrayMenuEntry(icon, -1);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'the quit item ends the app with status 0');
}

function startAndWait(args = [], name)
{
    const app = startApp(args, { name });
    return waitForWindow(TITLE).then((main) => ({ app, main }));
}

await test('quit saves the geometry, the next start restores it', async () => {
    requireApp();
    panel = await startTrayer();
    const { app, main } = await startAndWait([], 'first');
    const menuBar = x.menuBarHeight(main);
    // The move first: once the page has its new area, the app has been told
    // of the move too, and not only the X server.
    execFileSync('xdotool', ['windowmove', '--sync', main, '100', '50']);
    execFileSync('xdotool', ['windowsize', '--sync', main, '1000', '700']);
    await waitFor('the window to take its new place', () => {
        const info = x.info(main);
        return info.x === 100 && info.y === 50 && info.width === 1000 && info.height === 700;
    });
    await waitFor('the page to see its new area', () => reports((report, entry) => report.fixture === 'page-area'
        && report.width === 1000 && report.height === 700 - menuBar && entry.t >= app.startedAt).length);
    await quitFromTray(app);

    const saved = readWindowState();
    log(`saved:\n${saved}`);
    const match = ENTRY_LAYOUT.exec(saved ?? '');
    assert(match, 'the file holds one "main" entry of ten fields in the app\'s layout, no trailing newline');
    assertEqual(saved.split('\n').length, 14, 'the file is 14 lines: the entry spans 12');
    const [, width, height, left, top, , , maximized, visible, decorated, fullscreen] = match;
    // The page's area: the window less the menu bar above the page.
    assertEqual([+width, +height, +left, +top], [1000, 700 - menuBar, 100, 50], 'page size and position as last shown');
    assertEqual([maximized, visible, decorated, fullscreen], ['false', 'true', 'true', 'false'], 'the window states');

    const next = await startAndWait([], 'restored');
    await waitFor('the saved size and position to be applied', () => {
        const info = x.info(next.main);
        return info.x === 100 && info.y === 50 && info.width === 1000 && info.height === 700 ? info : null;
    }, { timeout: 10000 });
    await quitFromTray(next.app);
});

await test('a geometry file that repeats a key is ignored', async () => {
    requireApp();
    panel = await startTrayer();
    const entry = { width: 1000, height: 700, x: 100, y: 50, prev_x: 0, prev_y: 0,
        maximized: false, visible: true, decorated: true, fullscreen: false };
    const text = windowStateText(entry).replace('"x": 100,', '"x": 100,\n    "x": 120,');
    writeWindowState(text);
    const { app, main } = await startAndWait([], 'repeated-key');
    const screen = x.screen();
    const info = x.info(main);
    assertEqual([info.width, info.height], [1360, 880 + x.menuBarHeight(main)], 'the default size, not the file\'s');
    assertEqual([info.x, info.y], [Math.trunc((screen.width - 1360) / 2), Math.trunc((screen.height - 880) / 2)],
        'the default centred position, not the file\'s');
    await quitFromTray(app);
    assert(ENTRY_LAYOUT.test(readWindowState() ?? ''), 'quitting writes a sound file again');
});
