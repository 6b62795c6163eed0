// The page script's frame: host guard, route memory, landing guard, in-window
// links and the style element.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite, sleep } from '../lib/harness.mjs';
import { readSources } from '../lib/assemble.mjs';
import { startTestServer } from '../lib/server.mjs';

const installed = () => ({
    style: document.querySelectorAll('#zq-desktop-css').length,
    historyHooked: !/\[native code\]/.test(Function.prototype.toString.call(history.pushState)),
    openReplaced: !/\[native code\]/.test(Function.prototype.toString.call(window.open)),
    speed: window.__zqSpeed === true,
});

export function define(engineName, options = {})
{
    engineSuite(engineName, 'page script frame', options, (ctx) => {
        it('acts on the home host only: not on a subdomain or another host', async () => {
            const cases = [
                ['localhost', { style: 1, historyHooked: true, openReplaced: true, speed: true }],
                ['sub.localhost', { style: 0, historyHooked: false, openReplaced: false, speed: false }],
                ['127.0.0.1', { style: 0, historyHooked: false, openReplaced: false, speed: false }],
            ];
            for (const [host, expected] of cases) {
                await ctx.open('/dashboard', { host, fresh: false });
                await ctx.engine.waitForPage('/dashboard');
                await sleep(100);
                assert.deepEqual(await ctx.engine.run(installed), expected, host);
            }
        });

        it('acts on the home host on another port too', async () => {
            const other = await startTestServer({ homeHost: 'localhost' });
            try {
                await ctx.engine.goto(other.url('/dashboard'));
                await ctx.engine.waitForPage('/dashboard');
                await sleep(100);
                assert.deepEqual(await ctx.engine.run(installed), { style: 1, historyHooked: true, openReplaced: true, speed: true });
            } finally {
                await other.close();
            }
        });

        it('restores the remembered route from the root page before doing anything else', async () => {
            await ctx.open('/', { storage: { 'zq-last': '/projects?tab=2' }, postludes: ['probe'] });
            await ctx.engine.waitForPage('/projects');
            const state = await ctx.engine.run(() => ({
                search: location.search,
                tab: document.querySelector('[data-tab]').getAttribute('data-tab'),
                started: sessionStorage.getItem('zq-started'),
                probe: JSON.parse(sessionStorage.getItem('probe')),
            }));
            assert.equal(state.search, '?tab=2');
            assert.equal(state.tab, '2');
            assert.equal(state.started, '1');
            // The root document stopped right after the restore: if the engine ran
            // anything more of it at all, it had no hooks and no window.open replacement.
            for (const entry of state.probe.filter((p) => p.route === '/'))
                assert.deepEqual(entry, { route: '/', historyHooked: false, openReplaced: false, started: '1' });
            assert.deepEqual(state.probe.at(-1), { route: '/projects?tab=2', historyHooked: true, openReplaced: true, started: '1' });
            // Replaced: the root page left no history entry behind.
            assert.deepEqual(ctx.server.log.filter((e) => e.method === 'GET' && !/\.(css|js|ico)$/.test(e.path)).map((e) => e.path + e.search),
                ['/', '/projects?tab=2']);
        });

        it('tries the restore once per run: a first page at /login uses it up', async () => {
            await ctx.open('/login', { storage: { 'zq-last': '/projects?tab=2' } });
            assert.equal(await ctx.engine.run(() => sessionStorage.getItem('zq-started')), '1');
            await ctx.engine.goto(ctx.server.url('/?bare=1'));
            await ctx.engine.waitForPage('/');
            await sleep(300);
            assert.equal(await ctx.engine.run(() => location.pathname + location.search), '/?bare=1');
        });

        it('restores nothing when the remembered route is absent, empty or "/"', async () => {
            for (const storage of [{}, { 'zq-last': '' }, { 'zq-last': '/' }]) {
                await ctx.open('/?bare=1', { storage });
                await ctx.engine.waitForPage('/');
                await sleep(300);
                assert.equal(await ctx.engine.run(() => location.pathname + location.search), '/?bare=1', JSON.stringify(storage));
            }
            // Without a route to restore, the landing guard still replaces a marketing root page.
            await ctx.open('/');
            await ctx.engine.waitForPage('/login');
        });

        it('never restores to another host, even from a stored "//host/path"', async () => {
            await ctx.open('/', { storage: { 'zq-last': `//127.0.0.1:${ctx.server.port}/dashboard` } });
            await ctx.engine.waitFor(() => location.pathname !== '/', [], { what: 'the restore' });
            const where = await ctx.engine.run(() => ({ host: location.hostname, path: location.pathname }));
            assert.deepEqual(where, { host: 'localhost', path: `//127.0.0.1:${ctx.server.port}/dashboard` });
        });

        it('remembers the route of every page that is not public', async () => {
            await ctx.open('/projects?tab=3#top');
            assert.equal(await ctx.engine.run(() => localStorage.getItem('zq-last')), '/projects?tab=3');
            const results = await ctx.engine.run(() => {
                const table = {
                    '/dashboard?x=1#top': '/dashboard?x=1',
                    '/login/': '/login/',
                    '/join': '/join',
                    '/reset-password/': '/reset-password/',
                    // Every public page: none of them is reopened at the next start, and a
                    // reset link's token must never be kept.
                    '/': null, '/welcome': null, '/login': null, '/LOGIN': null, '/signup': null, '/Signup': null,
                    '/forgot-password': null, '/reset-password?token=s3cret': null, '/Reset-Password?token=s3cret': null,
                    '/privacy': null, '/terms': null,
                    '/join/abc': null, '/join/': null, '/d/xyz': null, '/d/': null, '/d/a/b?c=1': null,
                };
                const out = {};
                for (const [route, expected] of Object.entries(table)) {
                    localStorage.setItem('zq-last', 'before');
                    // Replaced, not pushed: Chromium keeps at most 50 entries in a tab's
                    // history, and later tests count them.
                    history.replaceState(null, '', route);
                    out[route] = [localStorage.getItem('zq-last'), expected === null ? 'before' : expected];
                }
                history.replaceState(null, '', '/dashboard');
                return out;
            });
            for (const [route, [stored, expected]] of Object.entries(results))
                assert.equal(stored, expected, route);
        });

        it('remembers the route that Back and Forward lead to', async () => {
            await ctx.open('/dashboard');
            await ctx.engine.run(() => {
                for (const route of ['/projects?tab=1', '/clients?sort=name', '/login'])
                    history.pushState(null, '', route);
            });
            // Each step, and what "zq-last" holds after it ("before" where the route is public).
            const steps = [
                ['back', '/clients?sort=name'],
                ['back', '/projects?tab=1'],
                ['back', '/dashboard'],
                ['forward', '/projects?tab=1'],
                ['forward', '/clients?sort=name'],
                ['forward', 'before'],
            ];
            for (const [step, expected] of steps) {
                const stored = await ctx.engine.run((how) => new Promise((resolve) => {
                    localStorage.setItem('zq-last', 'before');
                    window.addEventListener('popstate', () => resolve([location.pathname + location.search, localStorage.getItem('zq-last')]), { once: true });
                    history[how]();
                }), step);
                assert.equal(stored[1], expected, `${step} to ${stored[0]}`);
            }
        });

        it('runs the route handling even when pushState keeps the URL', async () => {
            await ctx.open('/dashboard');
            const stored = await ctx.engine.run(() => {
                localStorage.setItem('zq-last', 'before');
                history.pushState(null, '', location.href);
                return localStorage.getItem('zq-last');
            });
            assert.equal(stored, '/dashboard');
        });

        it('replaces the marketing landing page with the sign-in page', async () => {
            for (const path of ['/', '/welcome']) {
                await ctx.open('/dashboard');
                const before = await ctx.engine.run(() => history.length);
                await ctx.engine.goto(ctx.server.url(path));
                await ctx.engine.waitForPage('/login');
                assert.equal(await ctx.engine.run(() => history.length), before + 1, `${path} left no entry`);
            }
        });

        it('leaves a root page without marketing markers and /Welcome alone; acts on route changes', async () => {
            await ctx.open('/?bare=1');
            await sleep(300);
            assert.equal(await ctx.engine.run(() => location.pathname), '/');

            await ctx.open('/dashboard');
            await ctx.engine.run(() => {
                const a = document.createElement('a');
                a.href = '/#features';
                a.textContent = 'features';
                document.body.appendChild(a);
                history.pushState(null, '', '/Welcome');
            });
            await sleep(400);
            assert.equal(await ctx.engine.run(() => location.pathname), '/Welcome');
            await ctx.engine.run(() => history.pushState(null, '', '/welcome'));
            await ctx.engine.waitForPage('/login');
        });

        // A router changes the URL first and draws the new route's page after it:
        // in the same turn, or on the next animation frame.
        const routerDraws = [
            { route: '/welcome', marker: '<section id="pricing">pricing</section>', when: 'same turn' },
            { route: '/', marker: '<a href="/#features">features</a>', when: 'next frame' },
            { route: '/', marker: '<a href="#pricing">pricing</a>', when: 'same turn' },
        ];
        for (const c of routerDraws) {
            it(`guards a landing page that a router draws after the URL change: ${c.route}, ${c.when}`, async () => {
                await ctx.open('/dashboard', { preludes: ['clock'] });
                await ctx.engine.run(({ route, marker, when }) => {
                    const draw = () => {
                        document.querySelector('main').innerHTML = marker;
                    };
                    history.pushState(null, '', route);
                    if (when === 'same turn')
                        draw();
                    else
                        requestAnimationFrame(draw);
                }, c);
                await ctx.tick(119);
                assert.equal(await ctx.engine.run(() => location.pathname), c.route);
                assert.deepEqual(ctx.server.requests('/login'), [], 'not before 120 ms');
                await ctx.tick(1);
                await ctx.engine.waitForPage('/login');
            });
        }

        it('opens window.open URLs in the window itself and answers null', async () => {
            await ctx.open('/dashboard', { preludes: ['native-open'] });
            const result = await ctx.engine.run(() => window.open('/projects?tab=1', 'other', 'width=300'));
            assert.equal(result, null);
            await ctx.engine.waitForPage('/projects');
            assert.equal(await ctx.engine.run(() => location.search), '?tab=1');

            await ctx.open('/dashboard', { preludes: ['native-open'] });
            const away = `http://127.0.0.1:${ctx.server.port}/dashboard`;
            assert.equal(await ctx.engine.run((u) => window.open(u), away), null);
            await ctx.engine.waitFor(() => location.hostname === '127.0.0.1', [], { what: 'the other site' });
        });

        it('hands window.open calls it cannot open here to the native function unchanged', async () => {
            await ctx.open('/dashboard', { preludes: ['native-open'] });
            const calls = await ctx.engine.run(() => {
                const blob = URL.createObjectURL(new Blob(['x']));
                const cases = [[], [''], [undefined, 'name'], [blob], ['data:text/plain,hi', '_blank', 'popup'], ['http://[bad']];
                return cases.map((args) => ({ result: window.open(...args), call: window.__nativeOpens.pop(), count: args.length, args: args.map(String) }));
            });
            for (const { result, call, count, args } of calls) {
                assert.equal(result, 'native-result', JSON.stringify(args));
                assert.equal(call.count, count);
                assert.deepEqual(call.args, args);
                assert.equal(call.thisIsWindow, true);
            }
            assert.equal(await ctx.engine.run(() => location.pathname), '/dashboard');
        });

        // Each case: a link, how it is clicked, and where the window ends up.
        const clickCases = [
            { name: 'primary click on _blank', link: { target: '_blank', href: '/projects?tab=4' }, go: '/projects' },
            { name: 'primary click on _new', link: { target: '_new', href: '/clients?sort=name' }, go: '/clients' },
            { name: 'Meta held', link: { target: '_blank', href: '/reports' }, modifiers: ['Meta'], go: '/reports' },
            { name: 'an SVG link', link: { svg: true, target: '_blank', href: '/calendar' }, go: '/calendar' },
            // What the engine itself does with a middle click differs (MiniBrowser
            // follows it, and WebKit sends it as a click of button 1); the page
            // script must leave it alone.
            { name: 'middle click', link: { target: '_blank', href: '/reports' }, button: 1, noClick: true },
            { name: 'a download link', link: { target: '_blank', href: '/reports', download: '' }, stay: true },
            { name: 'already prevented', link: { target: '_blank', href: '/reports', prevented: true }, stay: true },
            { name: 'no target', link: { href: '/reports?full=1', full: true }, go: '/reports', native: true },
        ];
        for (const c of clickCases) {
            it(`new-window links: ${c.name}`, async () => {
                await ctx.open('/dashboard');
                await ctx.engine.run((link) => {
                    const svgNs = 'http://www.w3.org/2000/svg';
                    let a;
                    if (link.svg) {
                        const svg = document.createElementNS(svgNs, 'svg');
                        svg.setAttribute('width', '120');
                        svg.setAttribute('height', '40');
                        a = document.createElementNS(svgNs, 'a');
                        const rect = document.createElementNS(svgNs, 'rect');
                        rect.setAttribute('width', '120');
                        rect.setAttribute('height', '40');
                        a.appendChild(rect);
                        svg.appendChild(a);
                        svg.setAttribute('id', 'fx');
                        svg.style.cssText = 'position:fixed;top:100px;left:100px;z-index:9';
                        document.body.appendChild(svg);
                    } else {
                        a = document.createElement('a');
                        a.id = 'fx';
                        a.textContent = 'the link under test';
                        a.style.cssText = 'display:block;position:fixed;top:100px;left:100px;padding:10px;background:#333;z-index:9';
                        document.body.appendChild(a);
                    }
                    a.setAttribute('href', link.href);
                    if (link.target)
                        a.setAttribute('target', link.target);
                    if (link.download !== undefined)
                        a.setAttribute('download', link.download);
                    if (link.full)
                        a.setAttribute('data-full', '');
                    if (link.prevented)
                        window.addEventListener('click', (e) => e.preventDefault(), true);
                    // Notes whether the page script prevented the default, then keeps
                    // the engine from opening new windows or downloads.
                    const note = (e) => {
                        sessionStorage.setItem('clicked', JSON.stringify({ type: e.type, button: e.button, prevented: e.defaultPrevented }));
                        if (link.target || link.download !== undefined)
                            e.preventDefault();
                    };
                    window.addEventListener('click', note);
                    window.addEventListener('auxclick', note);
                }, c.link);
                await ctx.engine.click('#fx', { button: c.button ?? 0, modifiers: c.modifiers ?? [] });
                if (c.noClick) {
                    await sleep(500);
                    const clicked = JSON.parse(await ctx.engine.run(() => sessionStorage.getItem('clicked')) || 'null');
                    if (clicked)
                        assert.equal(clicked.button === 1 && !clicked.prevented, true, JSON.stringify(clicked));
                } else if (c.go) {
                    await ctx.engine.waitForPage(c.go);
                    const clicked = JSON.parse(await ctx.engine.run(() => sessionStorage.getItem('clicked')) || 'null');
                    if (!c.native)
                        assert.deepEqual(clicked, { type: 'click', button: 0, prevented: true });
                } else {
                    await sleep(500);
                    assert.equal(await ctx.engine.run(() => location.pathname), '/dashboard');
                    const clicked = JSON.parse(await ctx.engine.run(() => sessionStorage.getItem('clicked')) || 'null');
                    assert.deepEqual(clicked, { type: 'click', button: 0, prevented: !!c.link.prevented });
                }
            });
        }

        it('inserts the style sheet once, as one style element holding it exactly', async () => {
            await ctx.open('/dashboard');
            const state = await ctx.engine.run(() => {
                document.dispatchEvent(new Event('DOMContentLoaded'));
                const styles = document.querySelectorAll('#zq-desktop-css');
                return { count: styles.length, inHead: styles[0].parentNode === document.head, text: styles[0].textContent };
            });
            assert.equal(state.count, 1);
            assert.equal(state.inHead, true);
            assert.equal(state.text, readSources().css);
        });
    });
}
