// Many second launches in a row: each hands over to the first instance and
// exits 0, the first instance lives on with its one main window, and its
// sockets, pipes and other descriptors that are not files do not grow (one
// kept per hand-over would show here as hundreds). Now and then a peer that never writes or closes, and a
// message far over the size limit, come in between: launches go on exiting
// 0 behind them, and the app drops the silent ones.
// timeout: 180
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { appEnvironment, assert, assertEqual, env, log, requests, requireApp, sleep, startApp, test, waitFor, waitForWindow, x, MAIN_TITLE } from '../lib/e2e.mjs';

const LAUNCHES = 500;

// The descriptors that a hand-over could keep: sockets, pipes and the like,
// not files. The engine opens files of its own a few seconds into the run
// (its memory monitor reads /proc/meminfo and the cgroup's limits), which
// is no leak and would otherwise be counted or not by chance.
function openDescriptors(pid)
{
    return Object.entries(descriptorTargets(pid)).filter(([target]) => !target.startsWith('/')).reduce((sum, [, count]) => sum + count, 0);
}

// What each open descriptor leads to, by count: "socket:", "pipe:", a path…
function descriptorTargets(pid)
{
    const targets = {};
    for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
        let target;
        try {
            target = fs.readlinkSync(`/proc/${pid}/fd/${fd}`).replace(/\[\d+\]$/, '');
        } catch {
            continue;
        }
        targets[target] = (targets[target] ?? 0) + 1;
    }
    return targets;
}

function grownTargets(before, after)
{
    return Object.entries(after).filter(([target, count]) => count > (before[target] ?? 0)).map(([target, count]) => `${target} ${before[target] ?? 0}->${count}`).join(', ');
}

function connect()
{
    return new Promise((resolve, reject) => {
        const socket = net.createConnection(env.socketPath, () => resolve(socket));
        socket.once('error', reject);
    });
}

// A peer that connects and then says nothing; `dropped` resolves once the
// app closes the connection.
async function silentPeer()
{
    const socket = await connect();
    socket.on('error', () => {});
    return { dropped: new Promise((resolve) => socket.once('close', resolve)) };
}

// Sends `size` bytes and waits until the app has read them to the end.
async function oversizedMessage(size)
{
    const socket = await connect();
    await new Promise((resolve, reject) => socket.end(Buffer.alloc(size, 'a'), (error) => (error ? reject(error) : resolve())));
    await new Promise((resolve) => socket.once('close', resolve));
}

// More than a Unix socket buffers: a write of this size is over only once
// the app is reading the connection.
const PAST_THE_BUFFER = 2 * 1024 * 1024;

// Waits until the app has served every connection made before this one. It
// serves them one after another, closing each before it takes the next: once
// it has read this one to its end and closed it, none of the earlier ones
// holds a descriptor any more.
async function served()
{
    const socket = await connect();
    socket.on('error', () => {});
    const closed = new Promise((resolve) => socket.once('close', resolve));
    await new Promise((resolve, reject) => socket.end(Buffer.alloc(PAST_THE_BUFFER, 'h'), (error) => (error ? reject(error) : resolve())));
    await closed;
}

function secondLaunch(index)
{
    const result = spawnSync(env.binary, [`--launch=${index}`], { stdio: 'ignore', timeout: 15000, env: appEnvironment() });
    if (result.error)
        throw new Error(`second launch ${index}: ${result.error.message}`);
    return { code: result.status, signal: result.signal };
}

await test(`${LAUNCHES} second launches hand over and leak nothing`, async () => {
    requireApp();
    const first = startApp([], { name: 'first' });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the single-instance socket', () => fs.existsSync(env.socketPath));
    // Let the first instance reach its steady state (splash handed over,
    // companion loaded) so that what it opens while starting is not counted.
    await waitFor('the sign-in and companion pages', () => requests({ pathname: '/login' }).length && requests({ pathname: '/buddy-float' }).length);
    for (let i = 0; i < 20; ++i)
        assertEqual(secondLaunch(`warm-up-${i}`), { code: 0, signal: null }, 'a warm-up second launch exits 0');
    // A launch exits once its message is sent, which may be before the app has read it.
    await served();
    const before = openDescriptors(first.pid);
    const targetsBefore = descriptorTargets(first.pid);
    log(`first instance ${first.pid}: ${before} open descriptors after the warm-up`);

    const started = Date.now();
    const counts = [];
    const silentDropped = [];
    let betweenMs = 0; // waiting out the silent peers, left out of the time per launch
    for (let i = 1; i <= LAUNCHES; ++i) {
        // This launch comes right behind a silent peer, and a message five
        // times the size limit right behind this launch.
        const between = i % 100 === 50;
        if (between)
            silentDropped.push((await silentPeer()).dropped);
        const result = secondLaunch(i);
        if (between) {
            const sendingAt = Date.now();
            await oversizedMessage(5 * 1024 * 1024);
            betweenMs += Date.now() - sendingAt;
        }
        if (result.code !== 0 || result.signal !== null)
            throw new Error(`second launch ${i} ended with ${JSON.stringify(result)}`);
        assert(!first.exit, `the first instance lives after ${i} second launches`);
        if (i % 100 === 0) {
            counts.push(openDescriptors(first.pid));
            log(`${i} second launches, ${((Date.now() - started - betweenMs) / i).toFixed(1)} ms each; first instance: ${counts.at(-1)} open descriptors`);
        }
    }
    // A launch exits once its message is sent: the last ones may still wait
    // on the listener, each holding a descriptor, until the app has read them.
    await served();
    const after = openDescriptors(first.pid);
    log(`after ${LAUNCHES} second launches: ${after} open descriptors (before: ${before})`);
    assert(after <= before + 2, `open descriptors do not grow: ${before} before, ${after} after (${counts.join(', ')}); grown: ${grownTargets(targetsBefore, descriptorTargets(first.pid))}`);
    const allDropped = await Promise.race([Promise.all(silentDropped).then(() => true), sleep(15000).then(() => false)]);
    assert(allDropped, `the app drops all ${silentDropped.length} silent peers`);
    assert(!first.exit, 'the first instance still runs');
    assertEqual(x.windowsTitled(MAIN_TITLE), [main], 'still one main window, the first instance\'s');
    await waitFor('the main window to be shown', () => x.viewable(main), { timeout: 10000 });
});
