// The sign-in page background: theme colours, points, pointer effects, the
// card observer, the late card and the route hooks.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite, sleep } from '../lib/harness.mjs';

const authState = () => {
    const root = document.documentElement;
    const layer = document.getElementById('zq-auth-bg');
    return {
        on: root.hasAttribute('data-zq-auth'),
        layers: document.querySelectorAll('#zq-auth-bg').length,
        handle: window.__zqAuth === undefined ? 'unset' : window.__zqAuth === null ? null : typeof window.__zqAuth.stop,
        firstChild: !!layer && document.body.firstElementChild === layer,
        theme: ['--zq-base', '--zq-card', '--zq-line', '--zq-blob-o'].map((p) => root.style.getPropertyValue(p).trim()),
    };
};

const waitForOn = (engine) => engine.waitFor(() => document.documentElement.hasAttribute('data-zq-auth'), [], { what: 'the sign-in background' });
// Waits until the style sheet's entrances are over, so that nothing moves under the pointer.
// WebKit gives an entrance that has just finished its end state only at the next
// rendering update: until then the card's style and box can still be those of its
// first keyframe (seen under software GL, where updates come seconds apart). So
// one animation frame after all of them report finished is awaited too.
const settled = (engine) => engine.waitFor(() => {
    const entrances = document.getAnimations().filter((a) => ['zq-up', 'zq-fade', 'zq-pop'].includes(a.animationName));
    if (!(entrances.length > 0 && entrances.every((a) => a.playState === 'finished')))
        return false;
    return new Promise((resolve) => requestAnimationFrame(() => resolve(true)));
}, [], { what: 'the entrances' });
const framesDrawn = (engine, n = 3) => engine.waitFor((k) => window.__canvasProbe.frames >= k, [n], { what: 'frames' });
const canvasFrames = () => window.__canvasProbe.frames;

// The form's slide-in animations that the page script started (lib/animate-probe.js).
const formSlides = () => window.__animations.filter((a) => a.target.startsWith('form'));


// The card's spotlight and the parallax layer once they follow the pointer at
// (px, py); false until then. A page that loads under a pointer left
// elsewhere by an earlier test gets a mouse move there first (WebKit sends
// one to update hover), so the first value set is not yet the answer.
function spotlightAtPointer(px, py)
{
    const card = document.querySelector('main .card');
    const box = card.getBoundingClientRect();
    const spot = [card.style.getPropertyValue('--zq-mx'), card.style.getPropertyValue('--zq-my')];
    const expected = [(px - box.left) + 'px', (py - box.top) + 'px'];
    return spot[0] === expected[0] && spot[1] === expected[1] && {
        parallax: document.querySelector('#zq-auth-bg .zq-par').style.transform,
        spot,
        expected,
    };
}
export function define(engineName, options = {})
{
    const reduced = !!options.reducedMotion;
    engineSuite(engineName, reduced ? 'sign-in background under reduced motion' : 'sign-in background', options, (ctx) => {
        const e = () => ctx.engine;
        // Under the controlled clock (lib/clock.js): the set-up runs on the
        // clock's first millisecond and the loop then draws every 16 ms, so
        // exactly three frames are drawn whatever the compositor's pace.
        // Waiting for real frames instead tied these tests to the
        // compositor's pace: with software GL under Xvfb the sign-in look
        // renders at a few frames a second, and on a fresh shader cache with
        // two cores three frames took over ten seconds.
        const drawThreeFrames = async () => {
            await ctx.tick(1);
            assert.equal((await e().run(authState)).on, true);
            await ctx.tick(48);
            assert.equal(await e().run(canvasFrames), 3);
        };

        if (reduced) {
            it('sets up without motion: no points drawn, no parallax, no form slide; the spotlight still follows', async () => {
                await ctx.open('/login?theme=dark', { preludes: ['canvas-probe', 'animate-probe'], viewport: [1360, 880] });
                await waitForOn(e());
                assert.equal(await e().run(() => matchMedia('(prefers-reduced-motion: reduce)').matches), true);
                await sleep(800);
                assert.equal(await e().run(() => window.__canvasProbe.frames), 0);
                await e().mouseMove(340, 220);
                const moved = await e().waitFor(spotlightAtPointer, [340, 220], { what: 'the spotlight at the pointer' });
                assert.equal(moved.parallax, '');
                assert.deepEqual(moved.spot, moved.expected);
                await e().click('main .card .grid button[data-mode="signup"]');
                await sleep(100);
                assert.deepEqual(await e().run(formSlides), []);
            });
            return;
        }

        const themes = [
            ['/login?theme=light', ['rgb(255, 255, 255)', 'rgb(255, 255, 255)', 'rgba(36,89,248,.07)', '.28'], '36,89,248'],
            ['/login?theme=dark', ['rgb(11, 16, 32)', 'rgb(18, 26, 51)', 'rgba(104,172,251,.07)', '.55'], '150,195,255'],
            ['/login?theme=clear', ['#060a17', 'rgb(18, 26, 51)', 'rgba(104,172,251,.07)', '.55'], '150,195,255'],
            ['/login?theme=light&card=clear', ['rgb(255, 255, 255)', '#ffffff', 'rgba(36,89,248,.07)', '.28'], '36,89,248'],
            ['/login?theme=clear&card=clear', ['#060a17', '#0e1426', 'rgba(104,172,251,.07)', '.55'], '150,195,255'],
        ];
        for (const [path, theme, dots] of themes) {
            it(`takes its colours from the page: ${path}`, async () => {
                await ctx.open(path, { preludes: ['clock', 'canvas-probe'] });
                await drawThreeFrames();
                const state = await e().run(authState);
                assert.deepEqual(state, { on: true, layers: 1, handle: 'function', firstChild: true, theme });
                const drawn = await e().run(() => window.__canvasProbe);
                assert.deepEqual(Object.keys(drawn.fills), [dots]);
                assert.ok(Object.keys(drawn.strokes).every((c) => c === dots), JSON.stringify(drawn.strokes));
                // Chromium keeps the width as a 32-bit float.
                assert.ok(Object.keys(drawn.lineWidths).every((w) => Math.abs(Number(w) - 0.6) < 1e-6), JSON.stringify(drawn.lineWidths));
            });
        }

        it('builds the layer: parallax with grid and three blobs, then the canvas', async () => {
            await ctx.open('/login');
            await waitForOn(e());
            const shape = await e().run(() => {
                const layer = document.getElementById('zq-auth-bg');
                return [...layer.children].map((c) => [c.tagName.toLowerCase(), c.className, [...c.children].map((k) => k.className)]);
            });
            assert.deepEqual(shape, [
                ['div', 'zq-par', ['zq-grid', 'zq-blob b1', 'zq-blob b2', 'zq-blob b3']],
                ['canvas', '', []],
            ]);
        });

        for (const [w, h, n] of [[1360, 880, 46], [900, 600, 21], [1920, 1080, 60]]) {
            it(`draws ${n} points in a ${w}x${h} viewport`, async () => {
                await ctx.open('/login', { preludes: ['clock', 'canvas-probe'], viewport: [w, h] });
                await drawThreeFrames();
                const state = await e().run(() => {
                    const canvas = document.querySelector('#zq-auth-bg canvas');
                    const ratio = Math.min(devicePixelRatio || 1, 2);
                    return { arcs: window.__canvasProbe.lastFrameArcs, size: [canvas.width, canvas.height], expected: [innerWidth * ratio, innerHeight * ratio] };
                });
                assert.equal(state.arcs, n);
                assert.deepEqual(state.size, state.expected);
            });
        }

        it('moves the parallax layer against the pointer and the spotlight with it', async () => {
            await ctx.open('/login', { viewport: [1360, 880] });
            await waitForOn(e());
            await settled(e());
            await e().mouseMove(340, 220);
            const moved = await e().waitFor(spotlightAtPointer, [340, 220], { what: 'the spotlight at the pointer' });
            // x = 340/1360 - 0.5 = -0.25 -> 4.5px; y = 220/880 - 0.5 = -0.25 -> 3.5px
            assert.equal(moved.parallax, 'translate(4.5px, 3.5px)');
            assert.deepEqual(moved.spot, moved.expected);
            await e().setViewport(1280, 800);
        });

        it('slides the form in when the card switches between sign-in and sign-up', async () => {
            await ctx.open('/login', { preludes: ['animate-probe'] });
            await waitForOn(e());
            await settled(e());
            assert.deepEqual(await e().run(formSlides), []);
            await e().click('main .card .grid button[data-mode="signup"]');
            const slides = await e().waitFor(() => {
                const found = window.__animations.filter((a) => a.target.startsWith('form'));
                return found.length > 0 && found;
            }, [], { timeout: 3000 });
            assert.deepEqual(slides, [{
                target: 'form.flex',
                keyframes: [
                    { opacity: 0, transform: 'translateY(10px)', filter: 'blur(3px)' },
                    { opacity: 1, transform: 'none', filter: 'none' },
                ],
                options: { duration: 420, easing: 'cubic-bezier(.16,.84,.24,1)' },
            }]);
            // It ends by itself (one run, no fill: the options above are the
            // whole of its timing) and leaves no lasting style behind. How soon
            // frames come to play it out is the compositor's pace, seconds
            // apart with software rendering on a busy machine, so it is taken
            // to its end here rather than waited for.
            const left = await e().run(() => {
                const slides = () => document.querySelector('form.flex').getAnimations()
                    .filter((a) => !(a instanceof CSSAnimation) && !(a instanceof CSSTransition));
                for (const slide of slides())
                    slide.finish();
                return slides().length;
            });
            assert.equal(left, 0);
            assert.equal(await e().run(() => document.querySelector('form.flex').getAttribute('style')), null);
            assert.equal(await e().run(() => window.__animations.length), 1);
        });

        it('pauses while the document is hidden and resumes when it is visible', async () => {
            await ctx.open('/login', { preludes: ['clock', 'canvas-probe'] });
            await drawThreeFrames();
            const setVisibility = (state) => {
                Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
                document.dispatchEvent(new Event('visibilitychange'));
            };
            await e().run(setVisibility, 'hidden');
            await ctx.tick(1000);
            assert.equal(await e().run(canvasFrames), 3, 'no frame while hidden');
            await e().run(setVisibility, 'visible');
            await ctx.tick(48);
            assert.equal(await e().run(canvasFrames), 6, 'a frame every 16 ms again once visible');
        });

        // The one test on the engine's own animation frames: the loop keeps
        // asking for the next one. Only two are awaited, since how soon they
        // come is the compositor's business (software GL under Xvfb).
        it('draws on the engine\'s own animation frames (real clock)', async () => {
            await ctx.open('/login', { preludes: ['canvas-probe'] });
            await waitForOn(e());
            await framesDrawn(e(), 2);
        });

        it('sets up a card that comes 2 s late (real clock)', async () => {
            await ctx.open('/login?late=2000');
            assert.equal((await e().run(authState)).on, false);
            await waitForOn(e());
        });

        it('retries every 100 ms for about 4.1 s: a card at 2 s is set up, one at 4.5 s only on the next route change', async () => {
            await ctx.open('/login?late=2000', { preludes: ['clock'] });
            await ctx.tick(1);
            assert.equal((await e().run(authState)).on, false);
            await ctx.tick(1998);
            assert.equal((await e().run(authState)).on, false);
            // The card comes at 2000 ms; the next retry (within 100 ms) finds it.
            await ctx.tick(101);
            assert.equal((await e().run(authState)).on, true);

            await ctx.open('/login?late=4500', { preludes: ['clock'] });
            await ctx.tick(1);
            await ctx.tick(6000);
            // No retry is left (WebKitWebDriver's own 30 s script timer does not count).
            const late = await e().run(() => ({ card: !!document.querySelector('main .card'), on: document.documentElement.hasAttribute('data-zq-auth'), pending: window.__clock.pending().filter((d) => d < 20000).length }));
            assert.deepEqual(late, { card: true, on: false, pending: 0 });
            await e().run(() => history.pushState(null, '', location.href));
            await ctx.tick(30);
            assert.equal((await e().run(authState)).on, true);
        });

        it('looks for a late card 41 times, 100 ms apart, and no more', async () => {
            // When the card comes (ms after the page ran), and whether a retry finds it.
            // The first look is at 0 ms (1 ms with the idle callback); the 41st retry at 4100 ms.
            const cases = [[3650, true], [3990, true], [4090, true], [4150, false]];
            for (const [late, found] of cases) {
                await ctx.open(`/login?late=${late}`, { preludes: ['clock'] });
                await ctx.tick(late);
                assert.equal((await e().run(authState)).on, false, `card at ${late} ms: not before it is there`);
                await ctx.tick(6000);
                const state = await e().run(() => ({ card: !!document.querySelector('main .card'), on: document.documentElement.hasAttribute('data-zq-auth') }));
                assert.deepEqual(state, { card: true, on: found }, `card at ${late} ms`);
            }
        });

        it('a retry still running when the route leaves sets up there; the next change away tears down', async () => {
            await ctx.open('/login?late=1000', { preludes: ['clock'] });
            await ctx.tick(1);
            await e().run(() => history.pushState(null, '', '/sign-in'));
            await ctx.tick(30);
            assert.equal((await e().run(authState)).on, false);
            await ctx.tick(1100);
            assert.equal((await e().run(authState)).on, true);
            await e().run(() => history.pushState(null, '', '/dashboard'));
            await ctx.tick(30);
            const off = await e().run(authState);
            assert.deepEqual([off.on, off.layers, off.handle], [false, 0, null]);
        });

        it('follows the route: on for sign-in routes, off elsewhere, theme properties kept', async () => {
            await ctx.open('/dashboard', { preludes: ['clock'] });
            await ctx.tick(1);
            assert.deepEqual((await e().run(authState)).handle, 'unset');
            const on = ['/login/anything', '/forgot-password', '/registered', '/reset-password', '/auth/signup/x', '/LOGIN', '/sign-up', '/auth/login', '/register'];
            const off = ['/sign-in', '/auth', '/account/login', '/dashboard', '/signin'];
            for (const route of on) {
                await e().run((r) => history.pushState(null, '', r), route);
                await ctx.tick(29);
                assert.equal((await e().run(authState)).on, false, `${route} waits 30 ms`);
                await ctx.tick(1);
                const state = await e().run(authState);
                assert.deepEqual([state.on, state.layers, state.handle], [true, 1, 'function'], route);
                await e().run(() => history.replaceState(null, '', '/dashboard'));
                await ctx.tick(30);
                const gone = await e().run(authState);
                assert.deepEqual([gone.on, gone.layers, gone.handle], [false, 0, null], `leaving ${route}`);
                assert.deepEqual(gone.theme, state.theme, 'the theme properties stay');
            }
            for (const route of off) {
                await e().run((r) => history.pushState(null, '', r), route);
                await ctx.tick(30);
                assert.equal((await e().run(authState)).on, false, route);
            }
            // The listeners went with the teardown: the pointer moves the spotlight no more.
            await e().mouseMove(200, 200);
            await sleep(100);
            assert.equal(await e().run(() => document.querySelector('main .card').style.getPropertyValue('--zq-mx')), '');
            // A popstate applies the route too.
            await e().run(() => history.pushState(null, '', '/login'));
            await e().run(() => history.pushState(null, '', '/dashboard'));
            await ctx.tick(30);
            await e().run(() => new Promise((resolve) => {
                window.addEventListener('popstate', () => resolve(), { once: true });
                history.back();
            }));
            await ctx.tick(30);
            assert.equal((await e().run(authState)).on, true);
            assert.equal(await e().run(() => window.__zqAuthNav), true);
        });
    });
}
