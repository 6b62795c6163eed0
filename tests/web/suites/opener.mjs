// The link-opening facility's click script: which clicks on links it takes
// from the engine and hands to the opener through the page bridge. Links are
// <a> elements and the <area> elements of image maps alike. The pages here are
// on another host, so the page script stays out of the way.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { engineSuite } from '../lib/harness.mjs';

const OPEN_URL = 'app-bridge://localhost/plugin%3Aopener%7Copen_url';

// Puts one link at the top left of the page: an <a>, or an image whose map has
// one area covering all of it. Then notes, as the page's last click listener,
// what the click reached and whether its default action was prevented, and
// keeps the engine from following the link.
function addLink(link)
{
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;top:0;left:0;z-index:2147483647;background:#fff';
    let element;
    if (link.area) {
        const image = document.createElement('img');
        image.id = 'fx';
        image.width = 240;
        image.height = 80;
        image.src = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="240" height="80"><rect width="240" height="80" fill="#2060a0"/></svg>');
        image.useMap = '#fx-map';
        const map = document.createElement('map');
        map.name = 'fx-map';
        element = document.createElement('area');
        element.shape = 'default';
        element.alt = 'the area under test';
        map.appendChild(element);
        box.append(image, map);
    } else {
        element = document.createElement('a');
        element.id = 'fx';
        element.textContent = 'the link under test';
        element.style.cssText = 'display:block;width:240px;height:80px';
        box.appendChild(element);
    }
    if (link.href !== null)
        element.setAttribute('href', link.href);
    if (link.target)
        element.setAttribute('target', link.target);
    if (link.base) {
        const base = document.createElement('base');
        base.target = link.base;
        document.head.appendChild(base);
    }
    document.body.appendChild(box);
    window.__clicks = [];
    window.addEventListener('click', (event) => {
        window.__clicks.push({ target: event.target.localName, prevented: event.defaultPrevented, trusted: event.isTrusted });
        event.preventDefault();
    });
}

export function define(engineName, options = {})
{
    engineSuite(engineName, 'link-opening facility click script', options, (ctx) => {
        const e = () => ctx.engine;
        // A path stands for that path on the page's own origin.
        const resolved = (url) => (url && url.startsWith('/') ? `http://127.0.0.1:${ctx.server.port}${url}` : url);

        // Each case: the link, the keys held, and the URL handed to the opener (null: none).
        const cases = [
            { name: 'Shift-click on an area', link: { area: true, href: 'https://elsewhere.example/shift' }, modifiers: ['Shift'], opens: 'https://elsewhere.example/shift' },
            { name: 'Control-click on a mail area', link: { area: true, href: 'mailto:a@example.com' }, modifiers: ['Control'], opens: 'mailto:a@example.com' },
            { name: 'click on a _blank area', link: { area: true, href: 'http://elsewhere.example/blank', target: '_blank' }, opens: 'http://elsewhere.example/blank' },
            { name: 'click on an area under a base target _blank', link: { area: true, href: 'tel:+123', base: '_blank' }, opens: 'tel:+123' },
            { name: 'click on a _blank area with a relative address', link: { area: true, href: '/calendar?from=area', target: '_blank' }, opens: '/calendar?from=area' },
            { name: 'plain click on an area', link: { area: true, href: 'https://elsewhere.example/plain' }, opens: null },
            { name: 'click on an area with another target', link: { area: true, href: 'https://elsewhere.example/frame', target: 'frame' }, opens: null },
            { name: 'click on a _blank area of another scheme', link: { area: true, href: 'ftp://elsewhere.example/f', target: '_blank' }, opens: null },
            { name: 'Shift-click on an area without an address', link: { area: true, href: null }, modifiers: ['Shift'], opens: null },
            { name: 'Alt-Shift-click on an area', link: { area: true, href: 'https://elsewhere.example/alt' }, modifiers: ['Alt', 'Shift'], opens: null },
            { name: 'Shift-click on an a link', link: { area: false, href: 'https://elsewhere.example/a-shift' }, modifiers: ['Shift'], opens: 'https://elsewhere.example/a-shift' },
            { name: 'click on a _blank a link', link: { area: false, href: 'https://elsewhere.example/a-blank', target: '_blank' }, opens: 'https://elsewhere.example/a-blank' },
        ];
        for (const c of cases) {
            it(`${c.name}: ${c.opens ? 'opens it' : 'leaves it alone'}`, async () => {
                await ctx.open('/calendar', { host: '127.0.0.1', platformScript: true, preludes: ['bridge-recorder'] });
                await e().run(addLink, c.link);
                if (c.link.area)
                    await e().waitFor(() => document.getElementById('fx').complete, [], { what: 'the image' });
                await e().click('#fx', { modifiers: c.modifiers ?? [] });
                const clicks = await e().waitFor(() => window.__clicks.length > 0 && window.__clicks, [], { what: 'the click' });
                assert.deepEqual(clicks, [{ target: c.link.area ? 'area' : 'a', prevented: c.opens !== null, trusted: true }]);
                const calls = await e().run(() => window.__bridgeCalls);
                assert.deepEqual(calls, c.opens === null ? [] : [{ url: OPEN_URL, body: { url: resolved(c.opens) } }]);
            });
        }
    });
}
