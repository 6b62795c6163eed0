// Memory with the splash page and the companion loaded: the sum of PSS over
// the app's process and every process it started (WebKitWebProcess,
// WebKitNetworkProcess, WebKitGPUProcess, ...), walked through /proc. The
// baseline is MiniBrowser with two views: the same splash page as a file and
// the home host's companion page. Both are measured in the same state: the
// splash page has handed over to "/login", the companion page has loaded,
// and the processes have been left to settle. Runs alternate, the order
// swapped every other pair, each with a fresh home.
import { spawnSync } from 'node:child_process';
import { minibrowserOptions, commandName, env, formatSummary, launch, machineLine, option, processTree, pssKiB, report, requests, sleep, splashPageUrl, summary, waitFor } from './lib.mjs';

// MiniBrowser's tool bar and tab bar with two tabs, under Xvfb with the
// default theme (a page there sees innerHeight = window height - 75).
const MINIBROWSER_CHROME_HEIGHT = 75;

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
        const byName = {};
        let total = 0;
        for (const pid of processTree(run.pid)) {
            const kib = pssKiB(pid);
            const name = commandName(pid);
            byName[name] ??= { kib: 0, count: 0 };
            byName[name].kib += kib;
            ++byName[name].count;
            total += kib;
        }
        return { total, byName };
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

report(`== memory: PSS of the whole process tree, splash handed over and companion loaded, ${settleMs} ms settle (${await machineLine()})`);
report(`vornik: ${env.binary}`);
report(`baseline: MiniBrowser ${minibrowserOptions.join(' ')} ${splash} ${companion}, window ${MINIBROWSER_WINDOW.width}x${MINIBROWSER_WINDOW.height}`);

await measure('vornik');
await measure('minibrowser');

const series = { vornik: [], minibrowser: [] };
const ratios = [];
for (let rep = 0; rep < reps; ++rep) {
    const order = rep % 2 === 0 ? ['vornik', 'minibrowser'] : ['minibrowser', 'vornik'];
    const pair = {};
    for (const kind of order) {
        pair[kind] = await measure(kind);
        series[kind].push(mib(pair[kind].total));
    }
    const ratio = pair.vornik.total / pair.minibrowser.total;
    ratios.push(ratio);
    report(`run ${rep + 1}: vornik ${mib(pair.vornik.total).toFixed(1)} MiB (${describe(pair.vornik.byName)}); `
        + `MiniBrowser ${mib(pair.minibrowser.total).toFixed(1)} MiB (${describe(pair.minibrowser.byName)}); ratio ${ratio.toFixed(3)}`);
}

report(`vornik       ${formatSummary(summary(series.vornik), 1, ' MiB')}`);
report(`MiniBrowser  ${formatSummary(summary(series.minibrowser), 1, ' MiB')}`);
report(`ratio        ${formatSummary(summary(ratios), 3)}`);
report(`ratio of medians ${(summary(series.vornik).median / summary(series.minibrowser).median).toFixed(3)} (goal <= 1.05)`);
report(`finished ${await machineLine()}`);
process.exit(0);
