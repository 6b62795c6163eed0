// Vornik desktop page script: adapts the home host's web application to the
// main window. The shell runs it at the start of every main-frame document.
//
// This file is a template. Before injecting it, the shell replaces two markers,
// each a name between doubled curly braces, and nothing else:
//   - HOME_HOST in braces, inside the quotes of the host guard: the home host
//     name, copied verbatim;
//   - ZQ_CSS in braces, the initial value of ZQ_CSS: the desktop style sheet
//     as a JSON string literal.
// Each marker occurs exactly once, at the place named above.
(function () {
    'use strict';

    // Only documents of the home host itself: not its subdomains, not other
    // sites, not the local splash page.
    if (location.hostname !== '{{HOME_HOST}}')
        return;

    const ZQ_CSS = {{ZQ_CSS}};

    // Link prefetcher and progress bar.
    function zqSpeed() {
        if (window.__zqSpeed)
            return;
        window.__zqSpeed = true;

        // Looked up at every request: the site may publish its router late.
        const router = () => (window.next && window.next.router) ? window.next.router : null;
        const seen = new Map();
        const TTL = 25000;
        // Loading such a page may perform an action (signing out, deleting...).
        const BLOCK = /(log-?out|sign-?out|logout|signout|delete|remove|cancel|unsubscribe|callback|confirm|verify|\/api\/|\/auth\/|download|export|print)/i;
        const FILE_PATH = /\.[a-z0-9]{2,5}$/i;
        const NAV_LINKS = 'nav a[href], aside a[href], header a[href], [role="navigation"] a[href], [data-sidebar] a[href]';
        const IDLE_LINKS = 14;

        const bar = document.createElement('div');
        bar.id = 'zq-progress';
        let active = false;
        let safety = 0;
        let hoverTimer = 0;
        let idleTimer = 0;

        // The path and query of an in-site page that may be prefetched, or null.
        function internalHref(a) {
            if (!a || typeof a.getAttribute !== 'function')
                return null;
            const raw = a.getAttribute('href');
            if (!raw || raw.startsWith('#') || raw.startsWith('mailto:') || raw.startsWith('tel:'))
                return null;
            let url;
            try {
                url = new URL(raw, location.href);
            } catch (e) {
                return null;
            }
            if (url.origin !== location.origin)
                return null;
            if (a.target && a.target !== '_self')
                return null;
            if (a.getAttribute('download') !== null)
                return null;
            if (FILE_PATH.test(url.pathname) || BLOCK.test(url.pathname))
                return null;
            if (url.pathname === location.pathname && url.search === location.search)
                return null;
            return url.pathname + url.search;
        }

        function prefetch(href) {
            const r = router();
            if (!r || !href)
                return;
            const now = Date.now();
            const last = seen.get(href);
            if (last !== undefined && now - last < TTL)
                return;
            // Recorded before the request, so a request that fails still counts.
            seen.set(href, now);
            try {
                r.prefetch(href, { kind: 'full' });
            } catch (e) {
                try {
                    r.prefetch(href);
                } catch (ignored) {
                }
            }
        }

        function mountBar() {
            if (!bar.isConnected && document.body)
                document.body.appendChild(bar);
        }

        function done() {
            if (!active)
                return;
            active = false;
            clearTimeout(safety);
            bar.style.transition = 'transform .2s ease-out, opacity .35s ease .15s';
            bar.style.transform = 'scaleX(1)';
            bar.style.opacity = '0';
        }

        function start() {
            mountBar();
            clearTimeout(safety);
            active = true;
            bar.style.transition = 'none';
            bar.style.opacity = '1';
            bar.style.transform = 'scaleX(0.08)';
            // Force a layout so that the starting state applies without a transition.
            void bar.offsetWidth;
            bar.style.transition = 'transform 1.2s cubic-bezier(.1,.7,.2,1), opacity .2s';
            bar.style.transform = 'scaleX(0.75)';
            safety = setTimeout(done, 12000);
        }

        function scheduleIdle() {
            clearTimeout(idleTimer);
            idleTimer = setTimeout(() => {
                const run = () => {
                    const list = [];
                    for (const a of document.querySelectorAll(NAV_LINKS)) {
                        const href = internalHref(a);
                        if (href !== null && !list.includes(href))
                            list.push(href);
                        if (list.length >= IDLE_LINKS)
                            break;
                    }
                    list.forEach((href, i) => setTimeout(() => prefetch(href), i * 180));
                };
                if (typeof window.requestIdleCallback === 'function')
                    window.requestIdleCallback(run, { timeout: 2500 });
                else
                    setTimeout(run, 200);
            }, 900);
        }

        for (const name of ['pushState', 'replaceState']) {
            const previous = history[name];
            history[name] = function () {
                const before = location.href;
                const result = previous.apply(this, arguments);
                if (location.href !== before) {
                    requestAnimationFrame(() => {
                        done();
                        scheduleIdle();
                    });
                }
                return result;
            };
        }
        window.addEventListener('popstate', () => {
            done();
            scheduleIdle();
        });

        const linkOf = (event) => {
            const target = event.target;
            return target && typeof target.closest === 'function' ? target.closest('a') : null;
        };
        const plainPrimary = (event) => event.button === 0 && !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey;

        document.addEventListener('pointerover', (event) => {
            const href = internalHref(linkOf(event));
            if (href === null)
                return;
            clearTimeout(hoverTimer);
            hoverTimer = setTimeout(() => prefetch(href), 50);
        }, { capture: true, passive: true });

        document.addEventListener('pointerdown', (event) => {
            if (!plainPrimary(event))
                return;
            const href = internalHref(linkOf(event));
            if (href !== null)
                prefetch(href);
        }, { capture: true, passive: true });

        // The site's router carries out the navigation; the click is left as it is.
        document.addEventListener('click', (event) => {
            if (!plainPrimary(event))
                return;
            if (internalHref(linkOf(event)) !== null)
                start();
        }, true);

        if (document.readyState === 'complete')
            scheduleIdle();
        else
            window.addEventListener('load', scheduleIdle, { once: true });
    }

    // Animated background behind the sign-in, sign-up and password pages.
    function zqAuth() {
        const AUTH = /^\/(login|signup|sign-up|register|forgot|reset|auth\/(login|signup))/i;
        const reduce = !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
        const root = document.documentElement;
        const findCard = () => document.querySelector('main .card');
        const TRANSPARENT = 'rgba(0, 0, 0, 0)';

        // 0 for black, 1 for white; fewer than three channels give NaN, which counts as dark.
        function luminance(rgb) {
            const numbers = String(rgb || '').match(/\d+(\.\d+)?/g);
            if (!numbers)
                return 0;
            return (0.2126 * Number(numbers[0]) + 0.7152 * Number(numbers[1]) + 0.0722 * Number(numbers[2])) / 255;
        }

        function setup() {
            if (root.hasAttribute('data-zq-auth'))
                return;
            const card = findCard();
            if (!card || !document.body)
                return false;

            const bodyColor = getComputedStyle(document.body).backgroundColor;
            const cardColor = getComputedStyle(card).backgroundColor;
            const light = luminance(bodyColor) > 0.55;
            const usable = (color) => !!color && color !== TRANSPARENT;
            root.style.setProperty('--zq-base', usable(bodyColor) ? bodyColor : '#060a17');
            root.style.setProperty('--zq-card', usable(cardColor) ? cardColor : (light ? '#ffffff' : '#0e1426'));
            root.style.setProperty('--zq-line', light ? 'rgba(36,89,248,.07)' : 'rgba(104,172,251,.07)');
            root.style.setProperty('--zq-blob-o', light ? '.28' : '.55');

            const layer = document.createElement('div');
            layer.id = 'zq-auth-bg';
            const parallax = document.createElement('div');
            parallax.className = 'zq-par';
            for (const name of ['zq-grid', 'zq-blob b1', 'zq-blob b2', 'zq-blob b3']) {
                const part = document.createElement('div');
                part.className = name;
                parallax.appendChild(part);
            }
            const canvas = document.createElement('canvas');
            layer.appendChild(parallax);
            layer.appendChild(canvas);
            document.body.insertBefore(layer, document.body.firstChild);
            root.setAttribute('data-zq-auth', '');

            // Points of light.
            const context = canvas.getContext('2d');
            let W = 0;
            let H = 0;
            let ratio = 1;
            function resize() {
                ratio = Math.min(window.devicePixelRatio || 1, 2);
                W = canvas.clientWidth;
                H = canvas.clientHeight;
                canvas.width = W * ratio;
                canvas.height = H * ratio;
                context.setTransform(ratio, 0, 0, ratio, 0, 0);
            }
            resize();
            const N = Math.round(Math.min(60, W * H / 26000));
            const dots = [];
            for (let i = 0; i < N; i++) {
                dots.push({
                    x: Math.random() * W,
                    y: Math.random() * H,
                    r: Math.random() * 1.6 + 0.4,
                    vx: (Math.random() - 0.5) * 0.15,
                    vy: -(Math.random() * 0.25 + 0.05),
                    a: Math.random() * 0.6 + 0.2,
                    t: Math.random() * 6.28,
                });
            }
            const dotColor = light ? '36,89,248' : '150,195,255';
            let running = !reduce;
            let pending = 0;

            function frame() {
                if (!running)
                    return;
                context.clearRect(0, 0, W, H);
                for (const dot of dots) {
                    dot.x += dot.vx;
                    dot.y += dot.vy;
                    dot.t += 0.02;
                    if (dot.y < -10) {
                        dot.y = H + 10;
                        dot.x = Math.random() * W;
                    }
                    if (dot.x < -10)
                        dot.x = W + 10;
                    else if (dot.x > W + 10)
                        dot.x = -10;
                    const opacity = dot.a * (0.6 + 0.4 * Math.sin(dot.t));
                    context.fillStyle = 'rgba(' + dotColor + ',' + opacity + ')';
                    context.beginPath();
                    context.arc(dot.x, dot.y, dot.r, 0, 6.283);
                    context.fill();
                }
                context.lineWidth = 0.6;
                for (let i = 0; i < dots.length; i++) {
                    for (let j = i + 1; j < dots.length; j++) {
                        const dx = dots[i].x - dots[j].x;
                        const dy = dots[i].y - dots[j].y;
                        const d2 = dx * dx + dy * dy;
                        if (d2 < 9000) {
                            context.strokeStyle = 'rgba(' + dotColor + ',' + (1 - d2 / 9000) * 0.12 + ')';
                            context.beginPath();
                            context.moveTo(dots[i].x, dots[i].y);
                            context.lineTo(dots[j].x, dots[j].y);
                            context.stroke();
                        }
                    }
                }
                pending = requestAnimationFrame(frame);
            }
            if (!reduce)
                pending = requestAnimationFrame(frame);

            // Parallax against the pointer, and the card's spotlight.
            function onMove(event) {
                const x = event.clientX / W - 0.5;
                const y = event.clientY / H - 0.5;
                if (!reduce)
                    parallax.style.transform = 'translate(' + x * -18 + 'px, ' + y * -14 + 'px)';
                const current = findCard();
                if (current) {
                    const box = current.getBoundingClientRect();
                    current.style.setProperty('--zq-mx', (event.clientX - box.left) + 'px');
                    current.style.setProperty('--zq-my', (event.clientY - box.top) + 'px');
                }
            }

            function onVis() {
                if (document.visibilityState === 'hidden') {
                    running = false;
                    cancelAnimationFrame(pending);
                } else if (!running && !reduce) {
                    running = true;
                    pending = requestAnimationFrame(frame);
                }
            }

            // Slide the form in whenever the card's content changes (sign in <-> sign up).
            const observer = new MutationObserver((records) => {
                if (reduce)
                    return;
                const current = findCard();
                if (!current)
                    return;
                const changed = records.some((record) => record.type === 'childList' && (record.addedNodes.length > 0 || record.removedNodes.length > 0));
                if (!changed)
                    return;
                const target = current.querySelector('form.flex') || current;
                target.animate([
                    { opacity: 0, transform: 'translateY(10px)', filter: 'blur(3px)' },
                    { opacity: 1, transform: 'none', filter: 'none' },
                ], { duration: 420, easing: 'cubic-bezier(.16,.84,.24,1)' });
            });

            window.addEventListener('mousemove', onMove, { passive: true });
            window.addEventListener('resize', resize);
            document.addEventListener('visibilitychange', onVis);
            observer.observe(card, { childList: true, subtree: true });

            window.__zqAuth = {
                stop() {
                    running = false;
                    cancelAnimationFrame(pending);
                    observer.disconnect();
                    window.removeEventListener('mousemove', onMove);
                    window.removeEventListener('resize', resize);
                    document.removeEventListener('visibilitychange', onVis);
                },
            };
            return true;
        }

        // The theme properties stay on the root element; without the attribute they do nothing.
        function teardown() {
            if (!root.hasAttribute('data-zq-auth'))
                return;
            root.removeAttribute('data-zq-auth');
            const layer = document.getElementById('zq-auth-bg');
            if (layer)
                layer.remove();
            if (window.__zqAuth) {
                window.__zqAuth.stop();
                window.__zqAuth = null;
            }
        }

        function apply() {
            if (!AUTH.test(location.pathname)) {
                teardown();
                return;
            }
            if (setup() !== false)
                return;
            // The site may render its card late: look again every 100 ms, 41 times at most.
            let retries = 0;
            const timer = setInterval(() => {
                retries++;
                if (setup() !== false || retries > 40)
                    clearInterval(timer);
            }, 100);
        }

        apply();
        if (!window.__zqAuthNav) {
            window.__zqAuthNav = true;
            for (const name of ['pushState', 'replaceState']) {
                const previous = history[name];
                history[name] = function () {
                    const result = previous.apply(this, arguments);
                    setTimeout(apply, 30);
                    return result;
                };
            }
            window.addEventListener('popstate', () => setTimeout(apply, 30));
        }
    }

    const LAST_KEY = 'zq-last';
    // Paths that are never remembered.
    const PUBLIC = /^\/(|welcome|login|signup|forgot-password|reset-password|privacy|terms|join\/.*|d\/.*)$/i;

    // Once per window: when the site opens on its root page, go back to the
    // route of the last session. Storage may be unavailable; then nothing happens.
    try {
        if (!sessionStorage.getItem('zq-started')) {
            sessionStorage.setItem('zq-started', '1');
            const last = localStorage.getItem(LAST_KEY);
            // Only a path of this site: a stored "//other.example/x" must not leave it.
            if (location.pathname === '/' && last && last !== '/' && last.startsWith('/')) {
                location.replace(location.origin + last);
                return;
            }
        }
    } catch (e) {
    }

    function remember() {
        try {
            if (!PUBLIC.test(location.pathname))
                localStorage.setItem(LAST_KEY, location.pathname + location.search);
        } catch (e) {
        }
    }

    // The marketing landing page gives way to the sign-in page.
    function guardLanding() {
        if (/^\/(welcome)?$/.test(location.pathname) && document.querySelector('a[href*="#pricing"], a[href*="#features"], #pricing'))
            location.replace('/login');
    }

    function onRoute() {
        remember();
        setTimeout(guardLanding, 120);
    }

    for (const name of ['pushState', 'replaceState']) {
        const previous = history[name];
        history[name] = function () {
            const result = previous.apply(this, arguments);
            onRoute();
            return result;
        };
    }
    window.addEventListener('popstate', onRoute);

    // The window never opens a second window: what asks for one opens here.
    function openHere(raw) {
        try {
            const url = new URL(raw, location.href);
            if (url.protocol === 'blob:' || url.protocol === 'data:')
                return false;
            location.href = url.href;
            return true;
        } catch (e) {
            return false;
        }
    }

    const nativeOpen = window.open;
    window.open = function (url) {
        if (url && openHere(String(url)))
            return null;
        return nativeOpen.apply(window, arguments);
    };

    document.addEventListener('click', (event) => {
        if (event.defaultPrevented || event.button !== 0)
            return;
        const target = event.target;
        if (!target || typeof target.closest !== 'function')
            return;
        const link = target.closest('a[target="_blank"], a[target="_new"]');
        if (!link || link.hasAttribute('download'))
            return;
        // An SVG link's href is an object, not the URL text.
        const href = typeof link.href === 'string' ? link.href : (link.href && link.href.baseVal) || '';
        if (!href)
            return;
        if (openHere(href))
            event.preventDefault();
    }, true);

    function addStyle() {
        if (document.getElementById('zq-desktop-css'))
            return;
        const style = document.createElement('style');
        style.id = 'zq-desktop-css';
        style.textContent = ZQ_CSS;
        (document.head || document.documentElement).appendChild(style);
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', addStyle);
    else
        addStyle();

    document.addEventListener('DOMContentLoaded', () => {
        remember();
        guardLanding();
    });

    window.addEventListener('load', () => {
        try {
            zqSpeed();
        } catch (e) {
        }
        const runAuth = () => {
            try {
                zqAuth();
            } catch (e) {
            }
        };
        try {
            if (typeof window.requestIdleCallback === 'function')
                window.requestIdleCallback(runAuth, { timeout: 400 });
            else
                setTimeout(runAuth, { timeout: 400 }); // an object as the delay counts as 0
        } catch (e) {
        }
    });
})();
