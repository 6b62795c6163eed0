// One interface over the two engines the page tests run in:
//   webkit   - WebKitGTK (MiniBrowser) through WebKitWebDriver: the shipped engine
//   chromium - headless Chromium through playwright-core
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { WebDriverSession, elementOrigin, KEYS } from './webdriver.mjs';

export const ENGINES = ['webkit', 'chromium'];

const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const source = (fn) => (typeof fn === 'function' ? fn.toString() : `function () { return (${fn}); }`);

class Engine {
    // Polls `fn` in the page until it returns a truthy value; returns that value.
    async waitFor(fn, args = [], { timeout = 10000, interval = 50, what = 'condition' } = {})
    {
        const deadline = Date.now() + timeout;
        let last;
        for (;;) {
            try {
                last = await this.run(fn, ...args);
                if (last)
                    return last;
            } catch (error) {
                // the page may be between documents
                last = error;
            }
            if (Date.now() > deadline)
                throw new Error(`timed out waiting for ${what}: ${last}`);
            await sleep(interval);
        }
    }

    // Waits until the page is a loaded document at `pathname` (and the load event is over).
    waitForPage(pathname, options = {})
    {
        return this.waitFor((p) => location.pathname === p && document.readyState === 'complete', [pathname],
            { what: `page ${pathname}`, ...options });
    }
}

class WebKitEngine extends Engine {
    constructor({ reducedMotion = false } = {})
    {
        super();
        this.name = 'webkit';
        this.reducedMotion = reducedMotion;
    }

    async launch()
    {
        const env = { ...process.env };
        if (this.reducedMotion) {
            // WebKitGTK answers prefers-reduced-motion from GTK's animation setting.
            this.configDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vornik-gtk-'));
            fs.mkdirSync(path.join(this.configDir, 'gtk-3.0'));
            fs.writeFileSync(path.join(this.configDir, 'gtk-3.0/settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
            env.XDG_CONFIG_HOME = this.configDir;
        }
        this.session = await WebDriverSession.start({ env });
        return this;
    }

    async close()
    {
        await this.session?.quit();
        if (this.configDir)
            fs.rmSync(this.configDir, { recursive: true, force: true });
    }

    async goto(url)
    {
        await this.session.navigate(url);
    }

    url()
    {
        return this.session.currentUrl();
    }

    run(fn, ...args)
    {
        return this.session.execute(source(fn), args);
    }

    // Sizes the window so that the viewport (innerWidth x innerHeight) is w x h.
    async setViewport(w, h)
    {
        for (let attempt = 0; attempt < 4; attempt++) {
            const [iw, ih] = await this.run(() => [innerWidth, innerHeight]);
            if (iw === w && ih === h)
                return;
            const rect = await this.session.command('GET', '/window/rect');
            await this.session.setWindowRect({ width: rect.width + (w - iw), height: rect.height + (h - ih) });
            await sleep(150);
        }
        const [iw, ih] = await this.run(() => [innerWidth, innerHeight]);
        if (iw !== w || ih !== h)
            throw new Error(`viewport is ${iw}x${ih}, wanted ${w}x${h}`);
    }

    async pointer(selector, steps, { modifiers = [] } = {})
    {
        const element = selector ? await this.session.findElement(selector) : null;
        const pointerActions = steps.map((step) => {
            if (step.move)
                return { type: 'pointerMove', duration: 0, origin: element ? elementOrigin(element) : 'viewport', x: step.x ?? 0, y: step.y ?? 0 };
            return { type: step.down ? 'pointerDown' : 'pointerUp', button: step.button ?? 0 };
        });
        const keys = modifiers.map((m) => KEYS[m]);
        const keyActions = [
            ...keys.map((value) => ({ type: 'keyDown', value })),
            ...pointerActions.map(() => ({ type: 'pause', duration: 0 })),
            ...keys.map((value) => ({ type: 'keyUp', value })),
        ];
        const pointerTrack = [...keys.map(() => ({ type: 'pause', duration: 0 })), ...pointerActions];
        const actions = [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: pointerTrack }];
        if (keys.length)
            actions.unshift({ type: 'key', id: 'keyboard', actions: keyActions });
        await this.session.performActions(actions);
        await this.session.releaseActions();
    }

    hover(selector)
    {
        return this.pointer(selector, [{ move: true }]);
    }

    // Holds the primary button down over `selector` until release().
    async press(selector)
    {
        const element = await this.session.findElement(selector);
        await this.session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
            { type: 'pointerMove', duration: 0, origin: elementOrigin(element), x: 0, y: 0 },
            { type: 'pointerDown', button: 0 },
        ] }]);
    }

    async release()
    {
        await this.session.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
            { type: 'pointerUp', button: 0 },
        ] }]);
        await this.session.releaseActions();
    }

    mouseMove(x, y)
    {
        return this.pointer(null, [{ move: true, x, y }]);
    }

    async click(selector, { button = 0, modifiers = [] } = {})
    {
        if (button === 0)
            return this.pointer(selector, [{ move: true }, { down: true, button }, { up: true, button }], { modifiers });
        // WebKitWebDriver releases every button as the primary one, which makes
        // any press a primary click; other buttons are sent as page events.
        await this.run((sel, b, mods) => {
            const box = document.querySelector(sel).getBoundingClientRect();
            const x = box.left + box.width / 2;
            const y = box.top + box.height / 2;
            const target = document.elementFromPoint(x, y);
            const init = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, button: b, buttons: 0,
                metaKey: mods.includes('Meta'), ctrlKey: mods.includes('Control'), shiftKey: mods.includes('Shift'), altKey: mods.includes('Alt') };
            target.dispatchEvent(new PointerEvent('pointerdown', { ...init, pointerType: 'mouse', isPrimary: true }));
            target.dispatchEvent(new MouseEvent('mousedown', init));
            target.dispatchEvent(new PointerEvent('pointerup', { ...init, pointerType: 'mouse', isPrimary: true }));
            target.dispatchEvent(new MouseEvent('mouseup', init));
            target.dispatchEvent(new MouseEvent(b === 0 ? 'click' : 'auxclick', init));
        }, selector, button, modifiers);
    }

    async screenshot(file)
    {
        fs.writeFileSync(file, await this.session.screenshot());
    }
}

class ChromiumEngine extends Engine {
    constructor({ reducedMotion = false } = {})
    {
        super();
        this.name = 'chromium';
        this.reducedMotion = reducedMotion;
    }

    async launch()
    {
        this.browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
        this.context = await this.browser.newContext({
            viewport: { width: 1280, height: 800 },
            reducedMotion: this.reducedMotion ? 'reduce' : 'no-preference',
        });
        this.page = await this.context.newPage();
        return this;
    }

    async close()
    {
        await this.browser?.close();
    }

    async goto(url)
    {
        await this.page.goto(url, { waitUntil: 'load' });
    }

    async url()
    {
        return this.page.url();
    }

    async run(fn, ...args)
    {
        const value = await this.page.evaluate(`(${source(fn)}).apply(null, ${JSON.stringify(args)})`);
        return value === undefined ? null : value;
    }

    setViewport(w, h)
    {
        return this.page.setViewportSize({ width: w, height: h });
    }

    async withModifiers(modifiers, action)
    {
        for (const m of modifiers)
            await this.page.keyboard.down(m);
        try {
            await action();
        } finally {
            for (const m of modifiers)
                await this.page.keyboard.up(m);
        }
    }

    async hover(selector)
    {
        await this.page.hover(selector, { force: true });
    }

    async mouseMove(x, y)
    {
        await this.page.mouse.move(x, y);
    }

    async press(selector)
    {
        const box = await this.page.locator(selector).first().boundingBox();
        await this.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await this.page.mouse.down();
    }

    async release()
    {
        await this.page.mouse.up();
    }

    async click(selector, { button = 0, modifiers = [] } = {})
    {
        const names = ['left', 'middle', 'right'];
        const box = await this.page.locator(selector).first().boundingBox();
        if (!box)
            throw new Error(`no box for ${selector}`);
        await this.withModifiers(modifiers, async () => {
            await this.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
            await this.page.mouse.down({ button: names[button] });
            await this.page.mouse.up({ button: names[button] });
        });
    }

    async screenshot(file)
    {
        await this.page.screenshot({ path: file });
    }
}

export async function launch(name, options = {})
{
    const engine = name === 'webkit' ? new WebKitEngine(options) : new ChromiumEngine(options);
    return engine.launch();
}
