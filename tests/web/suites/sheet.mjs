// The desktop style sheet as the engines read it and apply it.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite, sleep } from '../lib/harness.mjs';
import { readSources } from '../lib/assemble.mjs';

// The sheet's top-level rules, read from its source: style rules by selector
// count, at-rules by their name.
function sourceOutline(css)
{
    const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
    const outline = [];
    let depth = 0;
    let head = '';
    for (const ch of text) {
        if (ch === '{') {
            if (depth === 0) {
                const h = head.trim().replace(/\s+/g, ' ');
                if (h.startsWith('@keyframes'))
                    outline.push('@keyframes ' + h.split(' ')[1]);
                else if (h.startsWith('@property'))
                    outline.push('@property ' + h.split(' ')[1]);
                else if (h.startsWith('@media'))
                    outline.push('@media');
                else
                    outline.push('rule');
            }
            depth++;
            head = '';
        } else if (ch === '}') {
            depth--;
            head = '';
        } else if (depth === 0) {
            head += ch;
        }
    }
    return outline;
}

const engineOutline = () => [...document.getElementById('zq-desktop-css').sheet.cssRules].map((r) => {
    if (r.type === CSSRule.STYLE_RULE)
        return 'rule';
    if (r.type === CSSRule.KEYFRAMES_RULE)
        return '@keyframes ' + r.name;
    if (r.type === CSSRule.MEDIA_RULE)
        return '@media';
    if (typeof CSSPropertyRule !== 'undefined' && r instanceof CSSPropertyRule)
        return '@property ' + r.name;
    return 'other ' + r.cssText.slice(0, 40);
});

const waitForOn = (engine) => engine.waitFor(() => document.documentElement.hasAttribute('data-zq-auth'), [], { what: 'the sign-in background' });

export function define(engineName, options = {})
{
    const reduced = !!options.reducedMotion;
    engineSuite(engineName, reduced ? 'style sheet under reduced motion' : 'style sheet', options, (ctx) => {
        const e = () => ctx.engine;

        if (reduced) {
            it('stops every animation and transition of the sign-in look, and nothing outside it', async () => {
                await ctx.open('/login');
                await waitForOn(e());
                const state = await e().run(() => {
                    const bar = document.createElement('div');
                    bar.id = 'zq-test-bar';
                    bar.style.transition = 'transform 1.2s';
                    document.body.appendChild(bar);
                    const name = (sel, pseudo) => getComputedStyle(document.querySelector(sel), pseudo).animationName;
                    return {
                        layer: name('#zq-auth-bg'),
                        blob: name('#zq-auth-bg .b1'),
                        grid: name('#zq-auth-bg .zq-grid'),
                        border: name('main .card', '::before'),
                        angle: getComputedStyle(document.querySelector('main .card'), '::before').getPropertyValue('--zq-a').trim(),
                        shine: name('main .card .btn-primary', '::after'),
                        entrance: name('main > div.max-w-sm > :nth-child(2)'),
                        inlineTransition: getComputedStyle(bar).transitionDuration,
                        parallax: getComputedStyle(document.querySelector('#zq-auth-bg .zq-par')).transitionDuration,
                    };
                });
                assert.deepEqual(state, {
                    layer: 'none', blob: 'none', grid: 'none', border: 'none', angle: '0deg', shine: 'none', entrance: 'none',
                    inlineTransition: '0s', parallax: '0s',
                });
                await ctx.open('/dashboard');
                const outside = await e().run(() => {
                    const bar = document.createElement('div');
                    bar.style.transition = 'transform 1.2s';
                    document.body.appendChild(bar);
                    return getComputedStyle(bar).transitionDuration;
                });
                assert.equal(outside, '1.2s');
            });
            return;
        }

        it('is read whole by the engine: every rule, the registered angle, the keyframes in order, the media query last', async () => {
            await ctx.open('/dashboard');
            const outline = await e().run(engineOutline);
            const expected = sourceOutline(readSources().css);
            assert.deepEqual(outline, expected);
            assert.deepEqual(expected.filter((r) => r.startsWith('@keyframes')), ['zq-up', 'zq-fade', 'zq-pop', 'zq-float', 'zq-spin', 'zq-shine', 'zq-grid', 'zq-drift1', 'zq-drift2', 'zq-drift3'].map((n) => '@keyframes ' + n));
            assert.equal(expected.at(-1), '@media');
            const media = await e().run(() => {
                const rule = [...document.getElementById('zq-desktop-css').sheet.cssRules].at(-1);
                return [rule.media.mediaText, rule.cssRules.length, rule.cssRules[0].style.getPropertyPriority('animation-name')];
            });
            assert.deepEqual(media, ['(prefers-reduced-motion: reduce)', 1, 'important']);
        });

        it('places the progress bar at the top, hidden, growing from the right; from the left in ltr documents', async () => {
            await ctx.open('/dashboard');
            const look = await e().run(() => {
                const bar = document.createElement('div');
                bar.id = 'zq-progress';
                document.body.appendChild(bar);
                const style = getComputedStyle(bar);
                const read = () => [getComputedStyle(bar).transformOrigin, bar.offsetWidth];
                const rtl = read();
                document.documentElement.setAttribute('dir', 'ltr');
                const ltr = read();
                return {
                    position: style.position, top: style.top, height: style.height, zIndex: style.zIndex, opacity: style.opacity,
                    transform: style.transform, pointerEvents: style.pointerEvents,
                    rtl, ltr,
                };
            });
            assert.equal(look.position, 'fixed');
            assert.equal(look.top, '0px');
            assert.equal(look.height, '2.5px');
            assert.equal(look.zIndex, '2147483647');
            assert.equal(look.opacity, '0');
            assert.equal(look.transform, 'matrix(0, 0, 0, 1, 0, 0)');
            assert.equal(look.pointerEvents, 'none');
            assert.ok(look.rtl[1] > 0);
            assert.equal(look.rtl[0], `${look.rtl[1]}px 1.25px`);
            assert.equal(look.ltr[0], '0px 1.25px');
        });

        const presses = [
            ['<button>plain</button>', true],
            ['<button disabled>disabled</button>', false],
            ['<button class="hover:scale-105">scale</button>', false],
            ['<button class="rotate-3">rotate</button>', false],
            ['<button class="-translate-y-1">translate</button>', false],
            ['<a class="btn" href="#x">btn</a>', true],
            ['<a class="btn translate-x-1" href="#x">btn translate</a>', false],
            ['<a class="btn-primary" href="#x">primary</a>', true],
            ['<a class="btn-primary rotate-1" href="#x">primary rotate</a>', true],
            ['<a href="#x">plain link</a>', false],
        ];
        it('shrinks pressed buttons and button links, except disabled or transformed ones', async () => {
            await ctx.open('/dashboard');
            for (const [html, shrinks] of presses) {
                await e().run((markup) => {
                    document.getElementById('fx')?.remove();
                    const box = document.createElement('div');
                    box.id = 'fx';
                    box.style.cssText = 'position:fixed;top:200px;left:200px;z-index:99';
                    box.innerHTML = markup;
                    box.firstElementChild.id = 'fx-target';
                    box.firstElementChild.style.cssText = 'display:inline-block;width:140px;height:40px';
                    document.body.appendChild(box);
                }, html);
                await e().press('#fx-target');
                // How fast it shrinks: waiting for the end cannot tell 60 ms from 600 ms.
                const transition = await e().run(() => {
                    const style = getComputedStyle(document.getElementById('fx-target'));
                    return [style.transitionProperty, style.transitionDuration, style.transitionTimingFunction, style.transitionDelay];
                });
                const expected = shrinks ? 'matrix(0.975, 0, 0, 0.975, 0, 0)' : 'none';
                // A busy machine may run the 60 ms transition late: wait for its end.
                let transform;
                const deadline = Date.now() + (shrinks ? 3000 : 250);
                do {
                    await sleep(50);
                    transform = await e().run(() => getComputedStyle(document.getElementById('fx-target')).transform);
                } while (transform !== expected && Date.now() < deadline);
                await e().release();
                assert.deepEqual(transition, shrinks ? ['transform', '0.06s', 'ease-out', '0s'] : ['all', '0s', 'ease', '0s'], `${html}: transition`);
                assert.equal(transform, expected, html);
            }
            assert.equal(await e().run(() => getComputedStyle(document.querySelector('nav a')).webkitTapHighlightColor), 'rgba(0, 0, 0, 0)');
        });

        it('dresses the sign-in page only while data-zq-auth is set', async () => {
            await ctx.open('/dashboard');
            const plain = await e().run(() => ({
                body: getComputedStyle(document.body).backgroundColor,
                card: getComputedStyle(document.querySelector('main .card')).backgroundColor,
                main: getComputedStyle(document.querySelector('main')).position,
            }));
            assert.deepEqual(plain, { body: 'rgb(11, 16, 32)', card: 'rgb(18, 26, 51)', main: 'static' });

            await ctx.open('/login?theme=dark');
            await waitForOn(e());
            const dressed = await e().run(() => {
                const card = document.querySelector('main .card');
                const layer = document.getElementById('zq-auth-bg');
                return {
                    body: getComputedStyle(document.body).backgroundColor,
                    main: [getComputedStyle(document.querySelector('main')).position, getComputedStyle(document.querySelector('main')).zIndex],
                    layer: [getComputedStyle(layer).position, getComputedStyle(layer).zIndex, getComputedStyle(layer).backgroundColor, getComputedStyle(layer).pointerEvents],
                    card: getComputedStyle(card).backgroundColor,
                    isolation: getComputedStyle(card).isolation,
                    border: getComputedStyle(card, '::before').animationName,
                    spot: getComputedStyle(card, '::after').backgroundImage,
                    blobs: ['.b1', '.b2', '.b3'].map((b) => Number(getComputedStyle(layer.querySelector(b)).opacity)),
                };
            });
            assert.equal(dressed.body, 'rgba(0, 0, 0, 0)');
            assert.deepEqual(dressed.main, ['relative', '1']);
            assert.deepEqual(dressed.layer, ['fixed', '0', 'rgb(11, 16, 32)', 'none']);
            // The card's own colour at 72 %.
            assert.match(dressed.card, /0\.72\)$/);
            assert.equal(dressed.isolation, 'isolate');
            assert.equal(dressed.border, 'zq-spin');
            // The pointer has not moved yet: the spotlight sits at the top centre.
            assert.match(dressed.spot, /600px at 50% 0%/);
            dressed.blobs.forEach((o, i) => assert.ok(Math.abs(o - [0.55, 0.55, 0.33][i]) < 0.001, `blob ${i + 1}: ${o}`));
        });

        it('falls back to its own values while the theme properties are unset', async () => {
            await ctx.open('/dashboard');
            const look = await e().run(() => {
                document.documentElement.setAttribute('data-zq-auth', '');
                const layer = document.createElement('div');
                layer.id = 'zq-auth-bg';
                layer.innerHTML = '<div class="zq-par"><div class="zq-grid"></div><div class="zq-blob b1"></div><div class="zq-blob b2"></div><div class="zq-blob b3"></div></div><canvas></canvas>';
                document.body.prepend(layer);
                const card = document.querySelector('main .card');
                return {
                    base: getComputedStyle(layer).backgroundColor,
                    blobs: ['.b1', '.b2', '.b3'].map((b) => Number(getComputedStyle(layer.querySelector(b)).opacity)),
                    card: getComputedStyle(card).backgroundColor,
                    canvas: [getComputedStyle(layer.querySelector('canvas')).width, innerWidth + 'px'],
                };
            });
            assert.equal(look.base, 'rgb(6, 10, 23)');
            look.blobs.forEach((o, i) => assert.ok(Math.abs(o - [0.55, 0.55, 0.33][i]) < 0.001, `blob ${i + 1}: ${o}`));
            assert.match(look.card, /0\.72\)$/);
        });

        it('turns the card border through the registered angle', async () => {
            await ctx.open('/login');
            await waitForOn(e());
            const angle = () => getComputedStyle(document.querySelector('main .card'), '::before').getPropertyValue('--zq-a').trim();
            const first = await e().run(angle);
            assert.match(first, /^-?[\d.]+deg$/);
            const second = await e().waitFor((f) => {
                const now = getComputedStyle(document.querySelector('main .card'), '::before').getPropertyValue('--zq-a').trim();
                return now !== f && now;
            }, [first], { timeout: 5000, what: 'the angle to turn' });
            assert.match(second, /^-?[\d.]+deg$/);
        });
    });
}
