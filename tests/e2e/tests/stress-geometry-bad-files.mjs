// A geometry file that is not one (empty, random bytes, a sound entry
// followed by garbage, 50 MB of random bytes) is ignored whole: the app starts, shows its main
// window at the default size, centred, and keeps running.
// timeout: 150
import crypto from 'node:crypto';
import fs from 'node:fs';
import { assert, assertEqual, env, log, requests, requireApp, startApp, test, waitFor, waitForWindow, windowStateText, x, MAIN_TITLE } from '../lib/e2e.mjs';

const DEFAULT_SIZE = [1360, 880];

const soundEntry = windowStateText({ width: 1000, height: 700, x: 100, y: 50, prev_x: 0, prev_y: 0,
    maximized: false, visible: true, decorated: true, fullscreen: false });

// Fixed seeds: a failure names bytes that can be made again.
function randomBytes(size, seed)
{
    const out = Buffer.alloc(size);
    let block = crypto.createHash('sha256').update(seed).digest();
    for (let at = 0; at < size; at += block.length) {
        block.copy(out, at);
        block = crypto.createHash('sha256').update(block).digest();
    }
    return out;
}

const cases = [
    // The control: the same entry alone is applied, so the default size below
    // does tell that a file was ignored.
    { name: 'the sound entry alone (control)', write: (file) => fs.writeFileSync(file, soundEntry), expect: { width: 1000, height: 700, x: 100, y: 50 } },
    { name: 'empty', write: (file) => fs.writeFileSync(file, '') },
    { name: '4 KiB of random bytes', write: (file) => fs.writeFileSync(file, randomBytes(4096, 'random')) },
    { name: 'a sound entry, then random bytes', write: (file) => fs.writeFileSync(file, Buffer.concat([Buffer.from(soundEntry), randomBytes(64, 'tail')])) },
    {
        name: '50 MB of random bytes',
        write: (file) => {
            const chunk = randomBytes(1 << 20, 'huge');
            const fd = fs.openSync(file, 'w');
            for (let i = 0; i < 50; ++i)
                fs.writeSync(fd, chunk);
            fs.closeSync(fd);
        },
    },
];

await test('geometry files that are not one are ignored without a crash', async () => {
    requireApp();
    const screen = x.screen();
    const centred = { width: DEFAULT_SIZE[0], height: DEFAULT_SIZE[1],
        x: Math.trunc((screen.width - DEFAULT_SIZE[0]) / 2), y: Math.trunc((screen.height - DEFAULT_SIZE[1]) / 2) };
    for (const { name, write, expect = centred } of cases) {
        fs.mkdirSync(env.configDir, { recursive: true });
        write(env.windowStateFile);
        const size = fs.statSync(env.windowStateFile).size;
        const app = startApp([], { name: name.replace(/[^a-z0-9]+/gi, '-') });
        const main = await waitForWindow(MAIN_TITLE, { timeout: 45000 });
        // The page's area, as the file records it: the window less its menu bar.
        const menuBar = x.menuBarHeight(main);
        const geometry = () => {
            const info = x.info(main);
            return { width: info.width, height: info.height - menuBar, x: info.x, y: info.y };
        };
        const what = `${name}: ${expect === centred ? 'the default size, centred' : 'the saved geometry'}`;
        await waitFor(what, () => JSON.stringify(geometry()) === JSON.stringify(expect), { timeout: 15000 }).catch(() => {});
        // And it stays so: nothing of the file is applied late. Once the
        // splash page has handed over to the sign-in page, the window has
        // long been made and restored.
        await waitFor('the sign-in page', () => requests({ host: env.homeHost, pathname: '/login', since: app.startedAt })[0]);
        const info = geometry();
        log(`${name} (${size} bytes): main window ${info.width}x${info.height}+${info.x}+${info.y}`);
        assertEqual(info, expect, what);
        assert(!app.exit, `${name}: the app keeps running (${JSON.stringify(app.exit)})`);
        assert(x.viewable(main), `${name}: the main window stays shown`);
        await app.kill('SIGKILL');
        await waitFor('the killed app\'s windows to go', () => x.windowsTitled(MAIN_TITLE).length === 0, { timeout: 10000 });
        fs.rmSync(env.windowStateFile, { force: true });
    }
});
