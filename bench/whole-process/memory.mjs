// Memory with the splash page and the companion loaded, over the app's
// process and every process it started (WebKitWebProcess,
// WebKitNetworkProcess, WebKitGPUProcess, bwrap, ...), walked through /proc:
// the tree's physical pages counted once each (tree-memory.py), with the sum
// of PSS and of USS beside it. The
// baseline is MiniBrowser with two views: the same splash page as a file and
// the home host's companion page. Both are measured in the same state: the
// splash page has handed over to "/login", the companion page has loaded,
// and the processes have been left to settle. Runs alternate, the order
// swapped every other pair, each with a fresh home.
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { minibrowserOptions, commandName, env, formatSummary, launch, machineLine, option, processTree, pssKiB, report, requests, sleep, splashPageUrl, summary, waitFor } from './lib.mjs';

// MiniBrowser's tool bar and tab bar with two tabs, under Xvfb with the
// default theme (a page there sees innerHeight = window height - 75).
const MINIBROWSER_CHROME_HEIGHT = 75;

const treeMemory = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tree-memory.py');
const reps = option('reps', 7);
const settleMs = option('settle', 5000);
const splash = splashPageUrl();
const companion = `${env.origin}/buddy-float`;

// MiniBrowser opens at 1024 x 768 and shows the companion in a second tab
// of the same window. Its window is sized so that its page area matches
// vornik's main window (1360 x 880, less its 27-pixel menu bar), so that both
// engines paint the sign-in page at the same size. The hidden tab paints
// nothing, where vornik's companion window paints 280 x 460: a small bias
// in MiniBrowser's favour.
const MINIBROWSER_WINDOW = { width: 1360, height: 880 - 27 + MINIBROWSER_CHROME_HEIGHT };

async function matchWindowSize(run)
{
    const id = await waitFor(`${run.label}'s window`, () => {
        const found = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(run.pid)], { encoding: 'utf8' });
        return found.stdout.split('\n').filter(Boolean).find((window) => {
            const info = spawnSync('xwininfo', ['-id', window], { encoding: 'utf8' }).stdout;
            return Number(/Width:\s+(\d+)/.exec(info)?.[1]) > 200;
        });
    }, { timeout: 60000, interval: 100 });
    spawnSync('xdotool', ['windowsize', '--sync', id, String(MINIBROWSER_WINDOW.width), String(MINIBROWSER_WINDOW.height)]);
}

async function measure(kind)
{
    const run = launch(kind, kind === 'vornik' ? [] : [splash, companion]);
    try {
        if (kind !== 'vornik')
            await matchWindowSize(run);
        await waitFor(`${run.label} to load the sign-in and companion pages`, () => {
            if (run.exit)
                throw new Error(`${run.label} exited early: ${JSON.stringify(run.exit)}`);
            const since = run.startedAt;
            return requests({ host: env.homeHost, pathname: '/login', since }).length
                && requests({ host: env.homeHost, pathname: '/buddy-float', since }).length;
        }, { timeout: 60000, interval: 50 });
        await sleep(settleMs);
        const tree = processTree(run.pid);
        const byName = {};
        for (const pid of tree) {
            const name = commandName(pid);
            const kib = pssKiB(pid);
            if (kib === null)
                continue;
            byName[name] ??= { kib: 0, count: 0 };
            byName[name].kib += kib;
            ++byName[name].count;
        }
        const measured = JSON.parse(execFileSync('python3', [treeMemory, ...tree.map(String)], { encoding: 'utf8' }));
        return { pss: measured.pss_kib, unique: measured.unique_kib, uss: measured.uss_kib, byName, uniqueByName: measured.by_name_unique_kib };
    } finally {
        await run.stop();
        await sleep(300);
    }
}

function mib(kib)
{
    return kib / 1024;
}

function describe(byName)
{
    return Object.entries(byName).map(([name, { kib, count }]) => `${name}${count > 1 ? ` x${count}` : ''} ${mib(kib).toFixed(1)}`).join(', ');
}

report(`== memory of the whole process tree, splash handed over and companion loaded, ${settleMs} ms settle (${await machineLine()})`);
report('unique: the physical pages the tree maps, each counted once (its footprint on its own, whatever else runs);');
report('PSS: shared pages divided among every process on the machine that maps them (lower while other WebKit processes run)');
report(`vornik: ${env.binary}`);
report(`baseline: MiniBrowser ${minibrowserOptions.join(' ')} ${splash} ${companion}, window ${MINIBROWSER_WINDOW.width}x${MINIBROWSER_WINDOW.height}`);

await measure('vornik');
await measure('minibrowser');

const measures = ['unique', 'pss'];
const series = { unique: { vornik: [], minibrowser: [] }, pss: { vornik: [], minibrowser: [] } };
const ratios = { unique: [], pss: [] };
for (let rep = 0; rep < reps; ++rep) {
    const order = rep % 2 === 0 ? ['vornik', 'minibrowser'] : ['minibrowser', 'vornik'];
    const pair = {};
    for (const kind of order)
        pair[kind] = await measure(kind);
    for (const measure of measures) {
        if (pair.vornik[measure] === null || pair.minibrowser[measure] === null)
            continue;
        for (const kind of order)
            series[measure][kind].push(mib(pair[kind][measure]));
        ratios[measure].push(pair.vornik[measure] / pair.minibrowser[measure]);
    }
    const uniqueByName = (kind) => Object.entries(pair[kind].uniqueByName || {}).map(([name, kib]) => `${name} ${mib(kib).toFixed(1)}`).join(', ');
    const line = (kind) => `unique ${pair[kind].unique === null ? '-' : mib(pair[kind].unique).toFixed(1)}, PSS ${mib(pair[kind].pss).toFixed(1)}, USS ${mib(pair[kind].uss).toFixed(1)} MiB (PSS by process: ${describe(pair[kind].byName)}; unique by process: ${uniqueByName(kind)})`;
    report(`run ${rep + 1}: vornik ${line('vornik')}`);
    report(`       MiniBrowser ${line('minibrowser')}`);
}

for (const measure of measures) {
    if (!ratios[measure].length) {
        report(`${measure}: not available (frame numbers need root)`);
        continue;
    }
    report(`${measure}:`);
    report(`  vornik       ${formatSummary(summary(series[measure].vornik), 1, ' MiB')}`);
    report(`  MiniBrowser  ${formatSummary(summary(series[measure].minibrowser), 1, ' MiB')}`);
    report(`  ratio        ${formatSummary(summary(ratios[measure]), 3)}`);
    report(`  ratio of medians ${(summary(series[measure].vornik).median / summary(series[measure].minibrowser).median).toFixed(3)} (goal <= 1.05)`);
}
report(`finished ${await machineLine()}`);
process.exit(0);
