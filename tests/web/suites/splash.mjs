// The splash page's script: connectivity probe, minimum display time, fade,
// hand-over to the sign-in page, and the offline block with its retry. The
// page is served from another host (127.0.0.1) with its origin pointed at the
// test server's home host, as the app serves it locally.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite, sleep } from '../lib/harness.mjs';

export function define(engineName, options = {})
{
    engineSuite(engineName, 'splash page', options, (ctx) => {
        const e = () => ctx.engine;
        const reports = (event) => ctx.server.reports(event);
        // One entry per attempt of the page: WebKit's network layer sends a request
        // again by itself when the connection is reset, with the same ?t=.
        const probes = () => {
            const seen = new Set();
            return ctx.server.log.filter((x) => x.path === '/version.json' && x.method === 'GET' && !seen.has(x.search) && seen.add(x.search));
        };
        const openSplash = async (preludes = ['splash-probe']) => {
            await ctx.open('/__splash', { host: '127.0.0.1', preludes });
        };
        const arrivedAtLogin = () => e().waitFor(() => location.hostname === 'localhost' && location.pathname === '/login' && document.readyState === 'complete', [], { timeout: 15000, what: 'the sign-in page' });
        const offline = () => e().waitFor(() => document.body.classList.contains('no-net') && {
            offline: getComputedStyle(document.querySelector('.offline')).display,
            track: getComputedStyle(document.querySelector('.track')).display,
            out: document.body.classList.contains('out'),
        }, [], { timeout: 15000, what: 'the offline block' });

        it('probes /version.json, shows for at least 1300 ms, fades, and replaces itself with /login (real clock)', async () => {
            await e().goto(ctx.server.url('/__blank'));
            const before = await e().run(() => history.length);
            await openSplash();
            await arrivedAtLogin();
            assert.equal(await e().run(() => history.length), before + 1, 'the splash page left no history entry');
            // The splash page's reports are posts of their own, which may reach
            // the server after the page that follows it: wait for both.
            const fadeReport = () => reports('splash-class').find((r) => r.classes.split(' ').includes('out'));
            const deadline = Date.now() + 5000;
            while (!(reports('splash-start')[0] && fadeReport()) && Date.now() < deadline)
                await sleep(50);
            const start = reports('splash-start')[0].at;
            const out = fadeReport().at;
            const probe = probes()[0];
            assert.equal(probes().length, 1);
            assert.match(probe.search, /^\?t=\d+$/);
            assert.ok(Math.abs(Number(probe.search.slice(3)) - probe.t) < 5000, 'the query holds the time in ms');
            assert.equal(probe.host, 'localhost');
            // Timers never run early; how late they run depends on the machine
            // (the exact times are checked on the controlled clock below).
            assert.ok(out - start >= 1300, `faded after ${out - start} ms`);
            const login = ctx.server.log.find((x) => x.path === '/login' && x.method === 'GET').t;
            assert.ok(login - out >= 370, `left ${login - out} ms after the fade`);
            assert.ok(login - start < 10000);
        });

        // The page's timers run on the controlled clock; the probe itself is real.
        const bodyClasses = () => e().run(() => document.body.className.split(' ').filter(Boolean).sort());
        const waitForTimer = (ms) => e().waitFor((d) => window.__clock.pending().includes(d), [ms], { what: `a ${ms} ms timer` });

        it('after a fast probe waits until 1300 ms after it started, then fades for 380 ms', async () => {
            await openSplash(['clock', 'splash-probe']);
            // The answer came at once: what is left of the 1300 ms is waited for.
            await waitForTimer(1300);
            await ctx.tick(1299);
            assert.deepEqual(await bodyClasses(), []);
            await ctx.tick(1);
            assert.deepEqual(await bodyClasses(), ['out']);
            await waitForTimer(380);
            await ctx.tick(379);
            assert.equal(await e().run(() => location.hostname), '127.0.0.1');
            await ctx.tick(1);
            await arrivedAtLogin();
        });

        it('goes straight to the fade after a probe slower than 1300 ms', async () => {
            ctx.server.setVersion('hang');
            try {
                await openSplash(['clock', 'splash-probe']);
                const deadline = Date.now() + 5000;
                while (probes().length < 1 && Date.now() < deadline)
                    await sleep(50);
                // 2 s go by while the probe is out; then the answer comes.
                await ctx.tick(2000);
                ctx.server.releaseHanging();
            } finally {
                ctx.server.setVersion('ok');
            }
            await waitForTimer(0);
            assert.deepEqual(await bodyClasses(), []);
            await ctx.tick(0);
            assert.deepEqual(await bodyClasses(), ['out']);
            await waitForTimer(380);
            await ctx.tick(380);
            await arrivedAtLogin();
        });

        for (const status of [404, 500]) {
            it(`counts an answer with status ${status} as online`, async () => {
                ctx.server.setVersion('status', status);
                try {
                    await openSplash();
                    await arrivedAtLogin();
                } finally {
                    ctx.server.setVersion('ok');
                }
            });
        }

        it('shows the offline block when the probe fails, and retries on the button', async () => {
            ctx.server.setVersion('reset');
            await openSplash();
            assert.deepEqual(await offline(), { offline: 'flex', track: 'none', out: false });
            ctx.server.setVersion('ok');
            await e().click('#retry');
            await arrivedAtLogin();
            assert.equal(probes().length, 2);
        });

        it('stays offline after a failed probe: no fade, no sign-in page, no probe of its own', async () => {
            ctx.server.setVersion('reset');
            try {
                await openSplash(['clock', 'splash-probe']);
                await offline();
                // Long past the abort, the least display time and the fade: nothing of
                // the failed attempt is left to run, and nothing retries by itself.
                await ctx.tick(60000);
                assert.deepEqual(await bodyClasses(), ['no-net']);
                assert.equal(await e().run(() => location.hostname), '127.0.0.1');
                assert.equal(probes().length, 1);
                assert.deepEqual(ctx.server.log.filter((x) => x.path === '/login'), []);
            } finally {
                ctx.server.setVersion('ok');
            }
        });

        it('probes again on the "online" event only while offline', async () => {
            ctx.server.setVersion('reset');
            try {
                await openSplash();
                await offline();
                assert.equal(probes().length, 1);
                await e().run(() => window.dispatchEvent(new Event('online')));
                await e().waitFor(() => true);
                const deadline = Date.now() + 5000;
                while (probes().length < 2 && Date.now() < deadline)
                    await sleep(50);
                assert.equal(probes().length, 2);
                await offline();
                // While probing (a slow answer) the event starts nothing.
                ctx.server.setVersion('slow', 3000);
                await e().run(() => document.getElementById('retry').click());
                const waitFor3 = Date.now() + 5000;
                while (probes().length < 3 && Date.now() < waitFor3)
                    await sleep(50);
                assert.equal(await e().run(() => document.body.classList.contains('no-net')), false);
                await e().run(() => window.dispatchEvent(new Event('online')));
                await sleep(500);
                assert.equal(probes().length, 3);
                await arrivedAtLogin();
            } finally {
                ctx.server.setVersion('ok');
            }
        });

        it('gives up on a probe that hangs after 8000 ms', async () => {
            ctx.server.setVersion('hang');
            try {
                await openSplash(['clock', 'splash-probe']);
                const deadline = Date.now() + 5000;
                while (probes().length < 1 && Date.now() < deadline)
                    await sleep(50);
                assert.equal(probes().length, 1);
                await ctx.tick(7999);
                await sleep(300);
                assert.equal(await e().run(() => document.body.classList.contains('no-net')), false);
                await ctx.tick(1);
                await offline();
            } finally {
                ctx.server.setVersion('ok');
            }
        });
    });
}
