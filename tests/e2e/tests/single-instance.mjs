// One instance: closing the main window only hides it; a second launch hands
// over to the first, exits 0 without a window of its own, and the first shows
// its main window again. A socket left by a killed instance does not stop the
// next launch from becoming the first. The socket lies in the user's private
// runtime folder, and in /tmp only without one. Any connection of the user's
// own shows the main window, even one that says too much or nothing at all,
// and none holds up the launches after it.
// timeout: 180
import fs from 'node:fs';
import net from 'node:net';
import { assert, assertEqual, env, log, requireApp, skip, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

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

// Hides the main window as a window manager's close button would.
async function hide(main)
{
    x.close(main);
    await waitFor('the main window to hide', () => !x.viewable(main), { timeout: 10000 });
}

// Starts a launch that must hand over: it exits 0 and the main window shows.
async function handOver(main, name)
{
    const launch = startApp([], { name });
    assertEqual(await launch.waitExit(15000), { code: 0, signal: null }, `${name} hands over and exits 0`);
    await waitFor(`${name} to show the main window`, () => x.viewable(main), { timeout: 10000 });
}

await test('the socket lies in the private runtime folder, not in /tmp', async () => {
    requireApp();
    const runtime = process.env.XDG_RUNTIME_DIR;
    assert(runtime, 'the hermetic world sets XDG_RUNTIME_DIR');
    if (!env.socketPath.startsWith(`${runtime}/`))
        skip(`the runtime folder's path is too long for a socket address: ${runtime}`);
    const first = startApp([], { name: 'runtime-first' });
    const main = await waitForWindow(TITLE);
    await waitFor('the socket in the runtime folder', () => fs.existsSync(env.socketPath));
    const socket = fs.statSync(env.socketPath);
    assert(socket.isSocket(), `${env.socketPath} is a socket`);
    assertEqual(socket.uid, process.getuid(), 'the socket belongs to the user');
    assert(!fs.existsSync(env.sharedSocketPath), `nothing at ${env.sharedSocketPath}`);

    await hide(main);
    await handOver(main, 'runtime-second');
    assert(!fs.existsSync(env.sharedSocketPath), `still nothing at ${env.sharedSocketPath}`);
    assert(!first.exit, 'the first instance runs on');
});

await test('without a private runtime folder the socket is in /tmp and hands over', async () => {
    requireApp();
    const runtime = process.env.XDG_RUNTIME_DIR;
    // Open to others, the folder is no place for it; unset, there is none.
    const open = `${env.work}/open-run`;
    fs.mkdirSync(open, { recursive: true });
    fs.chmodSync(open, 0o755);
    for (const [what, value] of [['open to others', open], ['unset', undefined]]) {
        if (value === undefined)
            delete process.env.XDG_RUNTIME_DIR;
        else
            process.env.XDG_RUNTIME_DIR = value;
        try {
            const first = startApp([], { name: `tmp-first-${what}` });
            const main = await waitForWindow(TITLE);
            await waitFor(`the socket in /tmp (runtime folder ${what})`, () => fs.existsSync(env.sharedSocketPath));
            assert(!fs.existsSync(`${open}/com_veruzeze_desktop_si.sock`), 'no socket in the open folder');
            await hide(main);
            await handOver(main, `tmp-second-${what}`);
            await first.kill();
            fs.rmSync(env.sharedSocketPath, { force: true });
            await waitFor('the windows to go', () => x.windowsTitled(TITLE).length === 0, { timeout: 10000 });
        } finally {
            process.env.XDG_RUNTIME_DIR = runtime;
        }
    }
});

// Connects to the socket as some launch of this user; resolves once connected.
function connect()
{
    return new Promise((resolve, reject) => {
        const socket = net.createConnection(env.socketPath, () => resolve(socket));
        socket.once('error', reject);
    });
}

// More than a Unix socket buffers: a write of this size is over only once
// the app is reading the connection.
const PAST_THE_BUFFER = 2 * 1024 * 1024;

// A connection that the app is reading. The app serves connections one after
// another and takes the next only once it has handed the last one to the main
// window, so every earlier knock has shown the window by now; and until this
// one ends, or the app cuts it at its deadline, no other knock can.
async function takeTheListener()
{
    const socket = await connect();
    socket.on('error', () => {});
    socket.cut = new Promise((resolve) => socket.once('close', resolve));
    const written = new Promise((resolve, reject) => socket.write(Buffer.alloc(PAST_THE_BUFFER, 'h'), (error) => (error ? reject(error) : resolve(true))));
    const late = new Promise((resolve) => setTimeout(() => resolve(false), 15000).unref());
    if (!await Promise.race([written, late])) {
        socket.destroy();
        throw new Error('the app did not take a connection within 15 s: an earlier one holds it up');
    }
    return socket;
}

// Waits until the app has handed over every connection made so far.
async function served(what)
{
    const socket = await takeTheListener();
    socket.end();
    await socket.cut;
    log(`the app took a connection after ${what}`);
}

// Hides the main window once every knock so far has shown it, and returns a
// connection that keeps later knocks waiting until it ends. Each connection
// shows the window when the app has read it: a knock still on its way would
// show it again just after a plain hide. If the app cuts the held connection
// (its deadline) before the window is seen hidden, that cut is one more
// knock on its way, so it starts again.
async function hideWhenServed(main)
{
    for (;;) {
        const held = await takeTheListener();
        let cut = false;
        held.cut.then(() => { cut = true; });
        x.close(main);
        await waitFor('the main window to hide', () => cut || !x.viewable(main), { timeout: 10000 });
        if (!cut)
            return held;
        log('the app cut the held connection before the window hid; again');
    }
}

// Starts a launch behind `held` that must hand over: it exits 0; once `held`
// ends, the main window shows, and the app goes on to later connections.
async function handOverBehind(main, held, name)
{
    const launch = startApp([], { name });
    assertEqual(await launch.waitExit(15000), { code: 0, signal: null }, `${name} hands over and exits 0`);
    held.end();
    await waitFor(`${name} to show the main window`, () => x.viewable(main), { timeout: 10000 });
    await served(name);
}

await test('an oversized message and a silent peer still leave the next launch served', async () => {
    requireApp();
    const first = startApp([], { name: 'peers-first' });
    const main = await waitForWindow(TITLE);
    await waitFor('the single-instance socket', () => fs.existsSync(env.socketPath));

    // Over the 1 MiB that the listener keeps: read to its end, contents dropped, window shown.
    // Nothing but start-up has shown the window yet, so a plain hide holds.
    await hide(main);
    const big = await connect();
    const huge = Buffer.concat([Buffer.from('/w\0\0app\0'), Buffer.alloc(3 * 1024 * 1024, 'a')]);
    await new Promise((resolve, reject) => big.end(huge, (error) => (error ? reject(error) : resolve())));
    await new Promise((resolve) => big.once('close', resolve));
    log(`sent ${huge.length} bytes`);
    await waitFor('the oversized message to show the main window', () => x.viewable(main), { timeout: 10000 });

    // A peer that neither writes nor closes: the next launch hands over
    // behind it all the same, and the app drops the silent connection.
    let held = await hideWhenServed(main);
    const silent = await connect();
    const connectedAt = Date.now();
    const dropped = new Promise((resolve) => silent.once('close', () => resolve(Date.now() - connectedAt)));
    silent.on('error', () => {});
    await handOverBehind(main, held, 'behind-silent');
    const heldFor = await Promise.race([dropped, new Promise((resolve) => setTimeout(() => resolve(null), 15000))]);
    assert(heldFor !== null, 'the app drops a silent connection');
    log(`the silent connection was dropped ${heldFor} ms after it connected`);

    // The silent peer, cut at its deadline, and the launch behind it each
    // showed the window, one after the other; the next hide waits for both.
    held = await hideWhenServed(main);
    await handOverBehind(main, held, 'after-silent');
    assertEqual(x.windowsTitled(TITLE), [main], 'one main window throughout');
    assert(!first.exit, 'the first instance runs on');
});
