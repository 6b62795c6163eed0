// The tray and a second launch reach the user on another workspace. Under a
// window manager with focus-stealing prevention and several workspaces, the
// main window is left on one workspace (open, minimized or closed to the
// tray) while the user goes to another; a left click on the tray icon, the
// menu's open item and a second launch each bring it to the user's workspace,
// shown, active and not merely asking for attention, and leave the user where
// they are.
// timeout: 400
// hermetic: --wm openbox
import { execFileSync, spawn } from 'node:child_process';
import { assert, assertEqual, chooseTrayMenuEntry, log, requireApp, skip, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow, x, MAIN_TITLE } from '../lib/e2e.mjs';

const MENU_OPEN = 0;

function xdotool(...args)
{
    return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

// A CARDINAL property of the root window or of a window, or null when unset.
function cardinal(id, name)
{
    const out = execFileSync('xprop', [...(id ? ['-id', id] : ['-root']), name], { encoding: 'utf8' });
    const match = /= (\d+)/.exec(out);
    return match ? Number(match[1]) : null;
}

const currentDesktop = () => cardinal(null, '_NET_CURRENT_DESKTOP');
const desktopOf = (id) => cardinal(id, '_NET_WM_DESKTOP');

function activeWindow()
{
    const out = execFileSync('xprop', ['-root', '_NET_ACTIVE_WINDOW'], { encoding: 'utf8' });
    const match = /window id # (0x[0-9a-f]+)/.exec(out);
    return match ? Number.parseInt(match[1], 16) : null;
}

const windowState = (id) => x.prop(id, '_NET_WM_STATE') ?? '';

// Watches the requests to activate `id`: each one's time stamp, and the
// server's time when the watch began.
async function watchActivations(id)
{
    const probe = spawn(process.env.E2E_X11_PROBE, ['activations', id], { stdio: ['ignore', 'pipe', 'inherit'] });
    const watch = { since: null, times: [], stop: () => probe.kill() };
    let pending = '';
    probe.stdout.setEncoding('utf8');
    probe.stdout.on('data', (text) => {
        pending += text;
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines) {
            const [what, ...numbers] = line.split(' ');
            if (what === 'since')
                watch.since = Number(numbers[0]);
            else if (what === 'activate')
                watch.times.push(Number(numbers[1]));
        }
    });
    await waitFor('the watch on activation requests', () => watch.since !== null, { timeout: 10000 });
    return watch;
}

async function switchUserTo(desktop, main)
{
    xdotool('set_desktop', String(desktop));
    await waitFor(`the user on workspace ${desktop + 1}, the main window out of sight`,
        () => currentDesktop() === desktop && !x.viewable(main), { timeout: 10000 });
}

// Where the main window is left before the user goes to the other workspace.
const PLACES = [
    {
        name: 'open',
        leave: async () => {},
    },
    {
        name: 'minimized',
        leave: async (main) => {
            xdotool('windowminimize', main);
            await waitFor('the main window to minimize', () => windowState(main).includes('_NET_WM_STATE_HIDDEN'), { timeout: 10000 });
        },
    },
    {
        name: 'closed to the tray',
        leave: async (main) => {
            x.close(main);
            await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
        },
    },
];

// What the user does to bring it back.
const WAYS = [
    {
        name: 'a left click on the tray icon',
        present: async ({ icon }) => x.click(icon.x + Math.floor(icon.width / 2), icon.y + Math.floor(icon.height / 2), 1),
    },
    {
        name: 'the tray menu\'s open item',
        present: async ({ icon }) => chooseTrayMenuEntry(icon, MENU_OPEN),
    },
    {
        name: 'a second launch',
        present: async ({ round }) => {
            const launch = startApp([], { name: `second-${round}` });
            assertEqual(await launch.waitExit(15000), { code: 0, signal: null }, 'the second launch hands over and exits 0');
        },
    },
];

await test('the tray and a second launch bring the main window to the user\'s workspace', async () => {
    requireApp();
    if (process.env.E2E_WM !== 'openbox')
        skip('needs the hermetic world\'s openbox (--wm openbox)');
    if (!process.env.E2E_X11_PROBE)
        skip('lib/x11-probe.c could not be built (needs cc and the X11 and Xext headers)');
    if ((cardinal(null, '_NET_NUMBER_OF_DESKTOPS') ?? 0) < 2)
        xdotool('set_num_desktops', '2');
    await waitFor('two workspaces or more', () => cardinal(null, '_NET_NUMBER_OF_DESKTOPS') >= 2, { timeout: 10000 });

    const panel = await startTrayer();
    // A tray is on every workspace, as a desktop's panel is.
    xdotool('set_desktop_for_window', panel, '-1');
    await waitFor('the tray on every workspace', () => desktopOf(panel) === 0xFFFFFFFF, { timeout: 10000 });
    // Another application on every workspace, which the user works in
    // before asking for the main window: the last event the app saw is then
    // older than the user's latest action, as on a real desktop.
    const other = spawn('xmessage', ['-geometry', '+40+40', 'another application, where the user works'], { stdio: 'ignore', detached: true });
    try {
        await presentEachWay(panel);
    } finally {
        other.kill();
    }
});

async function presentEachWay(panel)
{
    const otherWindow = await waitFor('the other application\'s window', () => {
        try {
            return xdotool('search', '--onlyvisible', '--class', '^xmessage$').split('\n')[0];
        } catch {
            return null; // none yet
        }
    }, { timeout: 15000 });
    xdotool('set_desktop_for_window', otherWindow, '-1');
    const workInOther = async () => {
        const where = x.info(otherWindow);
        x.click(where.x + 10, where.y + 10, 1);
        await waitFor('the other application active', () => activeWindow() === Number(otherWindow), { timeout: 10000 });
    };

    startApp();
    const main = await waitForWindow(MAIN_TITLE);
    const icon = await waitForTrayIcon(panel);
    await waitFor('the main window active on the first workspace',
        () => activeWindow() === Number(main) && desktopOf(main) === 0, { timeout: 15000 });

    let round = 0;
    for (const place of PLACES) {
        for (const way of WAYS) {
            ++round;
            const what = `${way.name}, the main window ${place.name} on another workspace`;
            log(`${round}: ${what}`);
            const from = currentDesktop();
            const to = from === 0 ? 1 : 0;
            await place.leave(main);
            await switchUserTo(to, main);
            assert(desktopOf(main) !== to, `${what}: the main window is not on the user's workspace before`);
            await workInOther();

            const activations = await watchActivations(main);
            await way.present({ icon, round });
            try {
                await waitFor(`${what}: the main window shown, active, on the user's workspace`, () =>
                    x.viewable(main) && desktopOf(main) === to && activeWindow() === Number(main), { timeout: 10000 });
            } catch (error) {
                log(`seen: the user on workspace ${currentDesktop() + 1}, the main window ${x.info(main).mapState} on workspace ${desktopOf(main) + 1}, `
                    + `active window ${activeWindow()} (main ${Number(main)}), ${windowState(main) || 'no _NET_WM_STATE'}`);
                activations.stop();
                throw error;
            }
            // The request carries the time of what the user just did, not of
            // an earlier event that the app saw before the user went on
            // working elsewhere (which a window manager rightly refuses).
            await waitFor(`${what}: the app's request to activate the main window`, () => activations.times.length > 0, { timeout: 10000 })
                .finally(() => activations.stop());
            assert(activations.times.every((time) => time >= activations.since),
                `${what}: the activation's time ${activations.times.join(', ')} is the user's action's, not older than ${activations.since}`);
            assertEqual(currentDesktop(), to, `${what}: the user stays on their workspace`);
            assert(!windowState(main).includes('_NET_WM_STATE_DEMANDS_ATTENTION'), `${what}: the window does not ask for attention`);
            assert(!windowState(main).includes('_NET_WM_STATE_HIDDEN'), `${what}: the window is not minimized`);
        }
    }
}
