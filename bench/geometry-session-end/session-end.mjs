// One window manager's count: the app's session ended by SIGTERM a few
// milliseconds after a maximize or a full screen asked of its main window
// (through the window manager, as a user's click does). Whatever the
// window manager had reported by then, the file keeps the user's normal
// place and page area: a maximized or full-screen entry keeps them to go
// back to, and a normal one is them.
import { assertEqual, log, readWindowState, sleep, startApp, test, waitFor, waitForWindow, windowStateText, writeWindowState, x, reports, MAIN_TITLE } from '../../tests/e2e/lib/e2e.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS || 10);
const DELAYS = [0, 5, 10, 20, 30];
const REQUESTS = [
    { name: 'maximize', ask: (main) => x.maximize(main) },
    { name: 'full screen', ask: (main) => x.fullscreen(main) },
];
const ENTRY = { width: 1100, height: 720, x: 300, y: 200, prev_x: 300, prev_y: 200,
    maximized: false, visible: true, decorated: true, fullscreen: false };

// The user's normal geometry, as the next start reads it from the entry.
function keepsNormal(entry)
{
    const place = entry.maximized ? [entry.prev_x, entry.prev_y] : [entry.x, entry.y];
    return entry.width === ENTRY.width && entry.height === ENTRY.height && place[0] === ENTRY.x && place[1] === ENTRY.y;
}

// Restored and settled: the frame at the user's place, and the page given
// its area (it reports it once it has it).
async function startRestored(name)
{
    writeWindowState(windowStateText(ENTRY));
    const since = Date.now();
    const app = startApp([], { name });
    const main = await waitForWindow(MAIN_TITLE);
    await waitFor('the window restored, its page at its area', () => {
        const info = x.info(main);
        if (info.mapState !== 'IsViewable' || !x.frameExtents(main))
            return false;
        const [left, top] = x.frameCorner(main);
        const page = reports((report) => report.fixture === 'page-area').filter((entry) => entry.t >= since).pop();
        return left === ENTRY.x && top === ENTRY.y && info.width === ENTRY.width
            && page?.report.width === ENTRY.width && page?.report.height === ENTRY.height;
    }, { timeout: 20000 });
    return { app, main };
}

await test(`a session ended right after a maximize or a full screen keeps the normal geometry (${process.env.E2E_WM})`, async () => {
    const counts = {};
    const lost = [];
    let session = 0;
    for (const request of REQUESTS) {
        for (const delay of DELAYS) {
            const key = `${request.name} +${delay} ms`;
            counts[key] = { sessions: 0, lost: 0, saved: { normal: 0, spread: 0 } };
            for (let round = 1; round <= ROUNDS; ++round) {
                ++session;
                const { app, main } = await startRestored(`session-${session}`);
                request.ask(main);
                if (delay)
                    await sleep(delay);
                process.kill(app.pid, 'SIGTERM');
                assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'SIGTERM ends the app with status 0');
                const text = readWindowState();
                const entry = JSON.parse(text).main;
                const kept = keepsNormal(entry);
                const count = counts[key];
                ++count.sessions;
                ++count.saved[entry.maximized || entry.fullscreen ? 'spread' : 'normal'];
                if (!kept) {
                    ++count.lost;
                    lost.push(`${key}, round ${round}: ${JSON.stringify(entry)}`);
                }
                log(`session ${session}: ${key}, round ${round}: ${kept ? 'kept' : 'LOST'} ${JSON.stringify(entry)}`);
            }
        }
    }
    for (const [key, count] of Object.entries(counts))
        log(`counts: ${key}: lost ${count.lost} of ${count.sessions} (saved normal ${count.saved.normal}, maximized or full screen ${count.saved.spread})`);
    for (const line of lost)
        log(`lost: ${line}`);
    assertEqual(lost.length, 0, 'sessions that lost the normal geometry');
});
