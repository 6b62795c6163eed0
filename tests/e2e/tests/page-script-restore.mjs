// Route memory across runs, in the real app: a route that is not public is
// remembered in the home host's local storage; in the next run the first
// document of the home host at the site root is replaced by it, once. The
// splash page always lands on /login first, which uses up the default
// origin's one attempt; so the restore is watched on the home host served on
// a second port, an origin whose first document of the run is its root. The
// page script runs in the main frame only: a same-origin frame gets nothing.
// timeout: 90
// hermetic: --site tests/e2e/fixtures/restore
import fs from 'node:fs';
import path from 'node:path';
import { startStandIn } from '../../stand-in/server.mjs';
import { assert, assertEqual, chooseTrayMenuEntry, env, log, repoRoot, reports, requests, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow } from '../lib/e2e.mjs';

const MAIN_TITLE = 'فورنيك';
const PORT = 8443;
const ROUTE = '/projects?tab=2';

function readJsonLines(file)
{
    if (!fs.existsSync(file))
        return [];
    return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The home host on a second port: the same pages, its own request log.
async function startSecondOrigin()
{
    const logFile = path.join(env.work, `requests-${PORT}.jsonl`);
    const server = await startStandIn({
        host: env.homeHost,
        port: PORT,
        address: '127.0.0.1',
        certDir: path.dirname(process.env.E2E_CA),
        siteDirs: [path.join(repoRoot, 'tests/e2e/fixtures/restore'), path.join(repoRoot, 'tests/stand-in/site')],
        logFile,
    });
    return {
        server,
        requests: (since = 0) => readJsonLines(logFile).filter((e) => e.report === undefined && e.method === 'GET' && e.t >= since
            && e.path !== '/favicon.ico'),
        report: (what, since = 0) => readJsonLines(logFile).find((e) => e.report?.fixture === 'restore' && e.report.what === what && e.t >= since)?.report,
    };
}

const report = (what, since = 0) => reports((r, entry) => r.fixture === 'restore' && r.what === what && entry.t >= since)[0]?.report;

async function quitFromTray(panel, app)
{
    const icon = await waitForTrayIcon(panel);
    await chooseTrayMenuEntry(icon, -1);
    assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'the quit item ends the app with status 0');
}

await test('the remembered route is restored once, in the main frame only', async () => {
    requireApp();
    const second = await startSecondOrigin();
    const origin = `https://${env.homeHost}`;
    const otherPort = `https://${env.homeHost}:${PORT}`;
    const panel = await startTrayer();

    // First run: /login leads to a route that is remembered on both origins.
    const first = startApp([], { name: 'first' });
    await waitForWindow(MAIN_TITLE);
    const login = await waitFor('the sign-in page', () => report('login'));
    assertEqual([login.href, login.second, login.zqStarted], [`${origin}/login`, false, '1'],
        'the first home-host document of the run is /login, and it uses up the restore');
    const projects = await waitFor('the route page', () => report('projects'));
    assertEqual(projects.href, `${origin}${ROUTE}`, 'the route page loads in place');
    assertEqual(projects.zqLast, ROUTE, 'the route is remembered with its query');
    assertEqual(projects.style, true, 'the top document has the style element');
    assertEqual(projects.pushStateNative, false, 'the top document\'s history is hooked');

    const frame = await waitFor('the frame\'s report', () => report('frame'));
    log(`frame: ${JSON.stringify(frame)}`);
    assertEqual(frame.href, `${origin}/frame-probe`, 'the frame is of the home host');
    assertEqual(frame.top, false, 'it reports from a frame');
    assertEqual([frame.pushStateNative, frame.replaceStateNative, frame.openNative, frame.style], [true, true, true, false],
        'the frame gets no page script: native history and window.open, no style element');

    const remembered = await waitFor('the route page on the second port', () => second.report('projects'), { timeout: 20000 });
    assertEqual([remembered.href, remembered.zqLast], [`${otherPort}${ROUTE}`, ROUTE], 'the second origin remembers the route too');
    assertEqual(remembered.style, true, 'the page script acts on the home host on another port');
    await waitFor('the second origin\'s frame', () => second.report('frame'));
    await quitFromTray(panel, first);

    // Second run: /login leads to the root of the default origin, which stays;
    // from there to the root of the second origin, which is replaced.
    const mark = await fetch(`${origin}/__log`, { method: 'POST', body: JSON.stringify({ marker: 'second-run' }) });
    assert(mark.ok, 'the stand-in took the marker');
    const since = Date.now();
    const again = startApp([], { name: 'second' });
    await waitForWindow(MAIN_TITLE);
    const login2 = await waitFor('the sign-in page again', () => report('login', since));
    assertEqual([login2.second, login2.zqStarted], [true, '1'], 'the second run starts on /login and uses up the attempt there');
    const root = await waitFor('the site root', () => report('root', since));
    assertEqual(root.href, `${origin}/`, 'a later root document of the run is not restored');
    assertEqual(root.zqLast, ROUTE, 'although a route is remembered');

    const restored = await waitFor('the restored route on the second port', () => second.report('projects', since), { timeout: 20000 });
    assertEqual(restored.href, `${otherPort}${ROUTE}`, 'the first document of the origin, at its root, was replaced by the remembered route');
    assertEqual(restored.zqStarted, '1', 'and the attempt is marked as made');
    const loads = second.requests(since).map((e) => e.path);
    log(`second origin, second run: ${JSON.stringify(loads)}`);
    const rootAt = loads.indexOf('/');
    const routeAt = loads.indexOf(ROUTE);
    assert(rootAt >= 0 && routeAt > rootAt, `the root was requested, then ${ROUTE}: ${JSON.stringify(loads)}`);
    assertEqual(loads.slice(rootAt, routeAt), ['/'], 'nothing in between');
    assertEqual(requests({ host: env.homeHost, pathname: '/projects', since }), [],
        'on the default origin the route was not loaded in the second run');
    await quitFromTray(panel, again);
    await second.server.close();
});
