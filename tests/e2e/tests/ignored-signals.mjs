// A signal that the app was started with ignored stays ignored: under nohup,
// SIGHUP (the terminal closing) does not end it, nor does SIGINT in a
// background job that a shell started with it ignored. SIGTERM, the end of
// the session, still ends it with status 0 and the geometry saved.
// timeout: 150
// hermetic: --site tests/e2e/fixtures/page-area
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { assert, assertEqual, env, log, readWindowState, reports, requireApp, startApp, test, waitFor, waitForWindow, x, MAIN_TITLE } from '../lib/e2e.mjs';

const SIGNAL_NUMBERS = { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 };

// Runs the app through `wrapper`, a program that sets up the signals and then
// replaces itself with the app, so the process is the app's.
function startThrough(wrapper, name)
{
    const binary = env.binary;
    env.binary = wrapper[0];
    try {
        return startApp([...wrapper.slice(1), binary], { name });
    } finally {
        env.binary = binary;
    }
}

// The signals a process ignores or catches, from its status in /proc.
function signalMasks(pid)
{
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const mask = (key) => BigInt(`0x${new RegExp(`^${key}:\\s*([0-9a-f]+)$`, 'm').exec(status)[1]}`);
    const has = (bits, signal) => Boolean(bits & (1n << BigInt(SIGNAL_NUMBERS[signal] - 1)));
    const ignored = mask('SigIgn');
    const caught = mask('SigCgt');
    return {
        ignored: Object.keys(SIGNAL_NUMBERS).filter((signal) => has(ignored, signal)),
        caught: Object.keys(SIGNAL_NUMBERS).filter((signal) => has(caught, signal)),
    };
}

// `endsOnceThePageSees`: the end comes once the page has its new area; else
// as soon as the X server has the new place and size, as a logout ends the
// session with the app told of them or not.
const cases = [
    { what: 'started under nohup', wrapper: ['nohup'], ignored: 'SIGHUP', caught: ['SIGINT', 'SIGTERM'], endsOnceThePageSees: true },
    { what: 'started with SIGINT ignored, as a shell starts a background job', wrapper: ['env', '--ignore-signal=INT'], ignored: 'SIGINT', caught: ['SIGHUP', 'SIGTERM'], endsOnceThePageSees: false },
];

for (const c of cases) {
    await test(`${c.what}: ${c.ignored} leaves the app running, SIGTERM ends it with the geometry saved`, async () => {
        requireApp();
        const app = startThrough(c.wrapper, c.ignored.toLowerCase());
        const main = await waitForWindow(MAIN_TITLE);
        await waitFor('the single-instance socket', () => fs.existsSync(env.socketPath));
        const masks = signalMasks(app.pid);
        log(`${c.what}: ignores ${masks.ignored}, catches ${masks.caught}`);
        assertEqual(masks.ignored, [c.ignored], `only ${c.ignored} is ignored`);
        assertEqual(masks.caught, c.caught, 'the end of the session is caught by every other signal');

        process.kill(app.pid, c.ignored);
        // The app goes on: it follows a new place and size, and a second
        // launch still hands over to it.
        const menuBar = x.menuBarHeight(main);
        execFileSync('xdotool', ['windowmove', '--sync', main, '120', '60']);
        execFileSync('xdotool', ['windowsize', '--sync', main, '1000', '700']);
        await waitFor('the window to take its new place', () => {
            const info = x.info(main);
            return info.x === 120 && info.y === 60 && info.width === 1000 && info.height === 700;
        });
        if (c.endsOnceThePageSees) {
            await waitFor('the page to see its new area', () => reports((report, entry) => report.fixture === 'page-area'
                && report.width === 1000 && report.height === 700 - menuBar && entry.t >= app.startedAt).length);
        }
        const second = startApp([], { name: `${c.ignored.toLowerCase()}-second` });
        assertEqual(await second.waitExit(15000), { code: 0, signal: null }, 'a second launch hands over to the app and exits');
        assert(!app.exit, `${c.ignored} did not end the app`);

        process.kill(app.pid, 'SIGTERM');
        assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
        const entry = JSON.parse(readWindowState() ?? 'null')?.main;
        assert(entry, 'the geometry file was written');
        assertEqual([entry.width, entry.height, entry.x, entry.y], [1000, 700 - menuBar, 120, 60], 'the geometry the window had at the end');
    });
}
