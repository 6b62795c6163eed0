// The link prefetcher and the progress bar. Most cases run on a controlled
// clock (lib/clock.js), so every delay is checked exactly.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite, sleep } from '../lib/harness.mjs';

// The navigation areas of the stand-in's /dashboard, in document order, less
// the links that may not be prefetched and the current page: the first 14.
const IDLE_FROM_DASHBOARD = [
    '/projects', '/clients', '/invoices', '/messages', '/settings',
    '/projects?tab=1', '/projects?tab=2', '/projects?tab=3', '/projects?tab=4',
    '/clients?sort=name', '/clients?sort=recent', '/invoices?status=paid', '/invoices?status=due',
    '/messages?box=archive',
];

// Adds links in a column at the left edge, each with id fx0, fx1, ...
function addLinks(links)
{
    const box = document.createElement('div');
    box.id = 'fx';
    box.style.cssText = 'position:fixed;top:0;left:0;width:260px;z-index:99;background:#222;direction:ltr';
    links.forEach((link, i) => {
        const a = document.createElement('a');
        a.id = 'fx' + i;
        a.textContent = 'link ' + i;
        a.style.cssText = 'display:block;height:24px;line-height:24px;padding:0 8px;color:#fff';
        if (link.href !== null)
            a.setAttribute('href', link.href);
        if (link.target)
            a.setAttribute('target', link.target);
        if (link.download !== undefined)
            a.setAttribute('download', link.download);
        if (link.full)
            a.setAttribute('data-full', '');
        box.appendChild(a);
    });
    const rest = document.createElement('p');
    rest.id = 'fx-rest';
    rest.textContent = 'not a link';
    rest.style.cssText = 'height:24px;margin:0;color:#fff';
    box.appendChild(rest);
    document.body.appendChild(box);
    // Keeps the engines from opening windows, tabs or downloads for clicks the
    // site's router leaves alone.
    window.addEventListener('click', (e) => e.preventDefault());
    window.addEventListener('auxclick', (e) => e.preventDefault());
}

const barState = () => {
    const bar = document.getElementById('zq-progress');
    return bar ? { opacity: bar.style.opacity, transform: bar.style.transform, transition: bar.style.transition, last: document.body.lastElementChild === bar } : null;
};

export function define(engineName, options = {})
{
    engineSuite(engineName, 'link prefetcher and progress bar', options, (ctx) => {
        const e = () => ctx.engine;

        // A /dashboard on the controlled clock, with the first idle round done and forgotten.
        async function quietDashboard(links = [], preludes = ['clock'])
        {
            await ctx.open('/dashboard', { preludes });
            await ctx.tick(5000);
            await e().run(addLinks, links);
            await e().run(() => { window.__standIn.prefetches.length = 0; });
        }

        for (const [title, preludes] of [['requestIdleCallback where the engine has it', ['clock']], ['a 200 ms timer without it', ['no-idle', 'clock']]]) {
            it(`prefetches the first 14 navigation links, 180 ms apart, after 900 ms and ${title}`, async () => {
                await ctx.open('/dashboard', { preludes });
                const hasIdle = await e().run(() => typeof window.requestIdleCallback === 'function');
                const t0 = await e().run(() => window.__clock.now());
                await ctx.tick(899);
                assert.deepEqual(await ctx.prefetches(), []);
                await ctx.tick(5000);
                const list = await ctx.prefetches();
                assert.deepEqual(list.map((p) => p.href), IDLE_FROM_DASHBOARD);
                assert.ok(list.every((p) => p.kind === 'full' && p.args === 2));
                // The fake idle callback runs 1 ms after it is asked for.
                assert.equal(list[0].at - t0, hasIdle ? 901 : 1100);
                list.forEach((p, i) => assert.equal(p.at - list[0].at, i * 180, p.href));
            });
        }

        it('prefetches on the real clock and reports to the site', async () => {
            await ctx.open('/dashboard');
            const list = await e().waitFor(() => window.__standIn.prefetches.length >= 14 && window.__standIn.prefetches, [], { timeout: 8000 });
            await sleep(600);
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), IDLE_FROM_DASHBOARD);
            // Real timers only run late, and the first may run later than the rest:
            // the exact spacing is checked on the controlled clock above.
            list.forEach((p, i) => assert.ok(i === 0 || p.at >= list[i - 1].at, `${p.href} in order`));
            const span = list[13].at - list[0].at;
            assert.ok(span >= 2340 - 150 && span < 2340 + 1500, `14 requests over ${span} ms`);
            // The stand-in's router reports each prefetch to the server too.
            const deadline = Date.now() + 5000;
            while (ctx.server.reports('prefetch').length < 14 && Date.now() < deadline)
                await sleep(50);
            assert.deepEqual(ctx.server.reports('prefetch').map((r) => r.href).sort(), [...IDLE_FROM_DASHBOARD].sort());
        });

        it('never prefetches links that are not in-site pages', async () => {
            const port = ctx.server.port;
            const links = [
                { href: '#top' }, { href: 'mailto:a@example.com' }, { href: 'tel:123' }, { href: '' }, { href: null },
                { href: `http://127.0.0.1:${port}/clients?x=1` }, { href: '/clients?x=2', target: '_blank' },
                { href: '/clients?x=3', target: 'frame' }, { href: '/clients?x=4', download: '' },
                { href: '/files/report.pdf' }, { href: '/img/logo.PNG' }, { href: '/logout' }, { href: '/account/Sign-Out' },
                { href: '/items/DELETE/3' }, { href: '/api/status' }, { href: '/x/auth/y' }, { href: '/export/all' },
                { href: '/print' }, { href: '/billing/cancel' }, { href: '/dashboard#frag' }, { href: '/dashboard' },
            ];
            await quietDashboard(links);
            for (let i = 0; i < links.length; i++) {
                await e().hover('#fx' + i);
                await ctx.tick(100);
            }
            assert.deepEqual(await ctx.prefetches(), []);
        });

        it('prefetches an in-site link 50 ms after the pointer enters it', async () => {
            const port = ctx.server.port;
            const cases = [
                [{ href: '/clients?h=1' }, '/clients?h=1'],
                [{ href: '/projects?tab=9#frag' }, '/projects?tab=9'],
                [{ href: 'settings?h=1' }, '/settings?h=1'],
                [{ href: `http://localhost:${port}/reports?h=1` }, '/reports?h=1'],
                [{ href: '/calendar?h=1', target: '_self' }, '/calendar?h=1'],
                [{ href: '/dashboard?view=week' }, '/dashboard?view=week'],
            ];
            await quietDashboard(cases.map(([link]) => link));
            for (let i = 0; i < cases.length; i++) {
                await e().hover('#fx' + i);
                await ctx.tick(49);
                assert.equal((await ctx.prefetches()).length, i, `${cases[i][1]} not before 50 ms`);
                await ctx.tick(1);
                const last = (await ctx.prefetches()).at(-1);
                assert.deepEqual([last.href, last.kind], [cases[i][1], 'full']);
            }
        });

        it('restarts the hover delay on the next link; leaving for no link keeps it', async () => {
            await quietDashboard([{ href: '/clients?a=1' }, { href: '/clients?b=1' }]);
            await e().hover('#fx0');
            await ctx.tick(30);
            await e().hover('#fx1');
            await ctx.tick(100);
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), ['/clients?b=1']);
            await e().hover('#fx0');
            await ctx.tick(10);
            await e().hover('#fx-rest');
            await ctx.tick(100);
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), ['/clients?b=1', '/clients?a=1']);
        });

        it('asks for the same path at most once in 25 s', async () => {
            await quietDashboard([{ href: '/clients?ttl=1' }]);
            const again = async () => {
                await e().hover('#fx-rest');
                await e().hover('#fx0');
                await ctx.tick(50);
                return (await ctx.prefetches()).length;
            };
            assert.equal(await again(), 1);
            const first = (await ctx.prefetches())[0].at;
            assert.equal(await again(), 1);
            // Hover again so that the request comes 24999 ms after the first: still too soon.
            await ctx.tick(first + 24999 - 50 - (await e().run(() => window.__clock.now())));
            assert.equal(await again(), 1);
            assert.equal(await again(), 2);
        });

        it('requests at once on a press, and runs the bar until the route changes', async () => {
            await quietDashboard([{ href: '/reports?press=1' }]);
            await e().click('#fx0');
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), ['/reports?press=1']);
            const running = await e().run(barState);
            assert.equal(running.opacity, '1');
            assert.equal(running.transform, 'scaleX(0.75)');
            assert.match(running.transition, /^transform 1\.2s cubic-bezier\(0?\.1, 0?\.7, 0?\.2, 1\), opacity 0?\.2s$/);
            assert.equal(running.last, true);
            assert.equal(await e().run(() => location.search), '?press=1');
            // The router's pushState changed the URL: the bar finishes on the next frame.
            await ctx.tick(15);
            assert.equal((await e().run(barState)).opacity, '1');
            await ctx.tick(1);
            const finishing = await e().run(barState);
            assert.deepEqual([finishing.opacity, finishing.transform], ['0', 'scaleX(1)']);
            assert.match(finishing.transition, /^transform 0?\.2s ease-out, opacity 0?\.35s (ease )?0?\.15s$/);
            // And the idle prefetch follows 900 ms after that frame.
            const hasIdle = await e().run(() => typeof window.requestIdleCallback === 'function');
            await ctx.tick(900 + (hasIdle ? 1 : 200) - 1);
            assert.equal((await ctx.prefetches()).length, 1);
            await ctx.tick(1);
            assert.equal((await ctx.prefetches()).length, 2);
        });

        it('ignores presses with a modifier key or another button, and links to the current page', async () => {
            const cases = [
                { modifiers: ['Control'] }, { modifiers: ['Shift'] }, { modifiers: ['Alt'] }, { modifiers: ['Meta'] },
                { button: 1 }, { href: '/dashboard#section' },
            ];
            for (const c of cases) {
                await quietDashboard([{ href: c.href ?? '/reports?mod=1' }]);
                await e().click('#fx0', { button: c.button ?? 0, modifiers: c.modifiers ?? [] });
                assert.deepEqual(await ctx.prefetches(), [], JSON.stringify(c));
                assert.equal(await e().run(barState), null, JSON.stringify(c));
            }
        });

        it('finishes a bar whose route never changes after 12 s; replaceState to the same URL does not', async () => {
            await quietDashboard([{ href: '/reports?stuck=1', full: true }]);
            await e().click('#fx0');
            assert.equal((await e().run(barState)).opacity, '1');
            await e().run(() => history.replaceState(null, '', location.href));
            await ctx.tick(11999);
            assert.equal((await e().run(barState)).opacity, '1');
            // Only the press asked for anything: no idle round without a URL change.
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), ['/reports?stuck=1']);
            await ctx.tick(1);
            assert.equal((await e().run(barState)).opacity, '0');
            // A second click starts again from 8 % and runs.
            await e().click('#fx0');
            assert.deepEqual([(await e().run(barState)).opacity, (await e().run(barState)).transform], ['1', 'scaleX(0.75)']);
        });

        // The transitions the bar runs, as the engine set them up in the turn of the
        // click: each property with its first and last frame, as computed matrices.
        const recordBarTransitions = () => {
            window.__barTransitions = [];
            window.addEventListener('click', () => {
                const bar = document.getElementById('zq-progress');
                const scratch = document.createElement('div');
                document.body.appendChild(scratch);
                const matrix = (value) => {
                    scratch.style.transform = value;
                    return getComputedStyle(scratch).transform;
                };
                window.__barTransitions.push(bar.getAnimations().map((t) => {
                    const frames = t.effect.getKeyframes();
                    const [from, to] = [frames[0], frames.at(-1)];
                    return t.transitionProperty === 'transform'
                        ? [t.transitionProperty, matrix(from.transform), matrix(to.transform), t.effect.getTiming().duration]
                        : [t.transitionProperty, from[t.transitionProperty], to[t.transitionProperty], t.effect.getTiming().duration];
                }));
                scratch.remove();
            });
        };

        it('starts the bar from 8 % at full opacity, with no transition into that first frame', async () => {
            await quietDashboard([{ href: '/reports?first=1', full: true }]);
            await e().run(recordBarTransitions);
            const grows = [['transform', 'matrix(0.08, 0, 0, 1, 0, 0)', 'matrix(0.75, 0, 0, 1, 0, 0)', 1200]];
            // From hidden; again while it runs; again after it finished at full width.
            await e().click('#fx0');
            await e().click('#fx0');
            await ctx.tick(12000);
            assert.equal((await e().run(barState)).transform, 'scaleX(1)');
            await e().click('#fx0');
            const clicks = await e().run(() => window.__barTransitions);
            assert.deepEqual(clicks, [grows, grows, grows]);
        });

        it('restarts the 12 s safety timer on a click while the bar runs', async () => {
            await quietDashboard([{ href: '/reports?again=1', full: true }]);
            await e().click('#fx0');
            await ctx.tick(6000);
            await e().click('#fx0');
            // 12 s after the first click the bar still runs: only the second click's timer counts.
            await ctx.tick(6000);
            assert.equal((await e().run(barState)).opacity, '1', '12 s after the first click');
            await ctx.tick(5999);
            assert.equal((await e().run(barState)).opacity, '1', '1 ms before 12 s after the second click');
            await ctx.tick(1);
            assert.deepEqual([(await e().run(barState)).opacity, (await e().run(barState)).transform], ['0', 'scaleX(1)']);
        });

        it('plans the idle prefetch again on a back step, without a bar', async () => {
            await quietDashboard();
            await e().run(() => history.pushState(null, '', '/dashboard?step=1'));
            await ctx.tick(26000);
            await e().run(() => { window.__standIn.prefetches.length = 0; });
            await e().run(() => new Promise((resolve) => {
                window.addEventListener('popstate', () => resolve(), { once: true });
                history.back();
            }));
            await ctx.tick(5000);
            assert.deepEqual((await ctx.prefetches()).map((p) => p.href), IDLE_FROM_DASHBOARD);
            assert.equal(await e().run(barState), null);
        });

        it('uses whatever router the site publishes, late or failing', async () => {
            await quietDashboard([{ href: '/clients?r=1' }, { href: '/clients?r=2' }, { href: '/clients?r=3' }, { href: '/reports?r=4', full: true }]);
            const hover = async (i) => {
                await e().hover('#fx-rest');
                await e().hover('#fx' + i);
                await ctx.tick(50);
            };
            // A router that refuses the options object is asked again without it.
            await e().run(() => {
                window.__calls = [];
                window.next.router = { prefetch() {
                    window.__calls.push(Array.from(arguments));
                    if (arguments.length > 1)
                        throw new Error('no options here');
                } };
            });
            await hover(0);
            assert.deepEqual(await e().run(() => window.__calls), [['/clients?r=1', { kind: 'full' }], ['/clients?r=1']]);
            // A router that always throws: nothing escapes, and the path counts as asked.
            await e().run(() => {
                window.__calls = [];
                window.__errors = 0;
                window.addEventListener('error', () => window.__errors++);
                window.next.router = { prefetch() {
                    window.__calls.push(arguments.length);
                    throw new Error('broken');
                } };
            });
            await hover(1);
            await hover(1);
            assert.deepEqual(await e().run(() => [window.__calls, window.__errors]), [[2, 1], 0]);
            // No router at all: nothing is asked, the bar still runs; a router published later is used.
            await e().run(() => { window.next = undefined; });
            await hover(2);
            await e().click('#fx3');
            assert.equal((await e().run(barState)).opacity, '1');
            await e().run(() => {
                window.__calls = [];
                window.next = { router: { prefetch: (href) => window.__calls.push(href) } };
            });
            await hover(2);
            assert.deepEqual(await e().run(() => window.__calls), ['/clients?r=3']);
        });

        it('installs once per document', async () => {
            await ctx.open('/dashboard');
            assert.equal(await e().run(() => window.__zqSpeed), true);
        });
    });
}
