// Start-up: from exec to the splash page's probe of the home host
// ("/version.json", as the stand-in logs its arrival), for vornik and for
// MiniBrowser opening the same splash page as a file. The two alternate, run
// by run, with the order swapped every other pair, after one warm-up run of
// each; each run starts with a fresh home. Reports both series and the ratio
// of each pair (vornik / MiniBrowser).
import { minibrowserOptions, env, formatSummary, launch, machineLine, option, report, requests, sleep, splashPageUrl, summary, waitFor } from './lib.mjs';

const reps = option('reps', 15);
const splash = splashPageUrl();

async function timeToProbe(kind)
{
    const run = launch(kind, kind === 'vornik' ? [] : [splash]);
    try {
        const probe = await waitFor(`${run.label} to probe the home host`, () => {
            if (run.exit)
                throw new Error(`${run.label} exited early: ${JSON.stringify(run.exit)}`);
            return requests({ host: env.homeHost, pathname: '/version.json', since: run.startedAt })[0];
        }, { timeout: 60000, interval: 5 });
        const first = requests({ host: env.homeHost, since: run.startedAt })[0];
        return { probe: probe.t - run.startedAt, first: first.t - run.startedAt, firstPath: first.url.pathname };
    } finally {
        await run.stop();
        await sleep(300);
    }
}

report(`== start-up: exec to the splash probe's request (${await machineLine()})`);
report(`vornik: ${env.binary}`);
report(`baseline: MiniBrowser ${minibrowserOptions.join(' ')} ${splash}`);

await timeToProbe('vornik');
await timeToProbe('minibrowser');

const series = { vornik: [], minibrowser: [] };
const firsts = { vornik: [], minibrowser: [] };
const ratios = [];
for (let rep = 0; rep < reps; ++rep) {
    const order = rep % 2 === 0 ? ['vornik', 'minibrowser'] : ['minibrowser', 'vornik'];
    const pair = {};
    for (const kind of order) {
        const measured = await timeToProbe(kind);
        pair[kind] = measured.probe;
        series[kind].push(measured.probe);
        firsts[kind].push(`${measured.first}ms ${measured.firstPath}`);
    }
    ratios.push(pair.vornik / pair.minibrowser);
    report(`run ${rep + 1}: vornik ${pair.vornik} ms, MiniBrowser ${pair.minibrowser} ms, ratio ${(pair.vornik / pair.minibrowser).toFixed(3)}`);
}

report(`vornik       ${formatSummary(summary(series.vornik), 0, ' ms')}`);
report(`MiniBrowser  ${formatSummary(summary(series.minibrowser), 0, ' ms')}`);
report(`ratio        ${formatSummary(summary(ratios), 3)}`);
report(`ratio of medians ${(summary(series.vornik).median / summary(series.minibrowser).median).toFixed(3)} (goal <= 1.05)`);
report(`first request to the home host, vornik: ${firsts.vornik.join(', ')}`);
report(`first request to the home host, MiniBrowser: ${firsts.minibrowser.join(', ')}`);
report(`finished ${await machineLine()}`);
process.exit(0);
