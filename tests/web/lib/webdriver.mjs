// A small W3C WebDriver client over fetch, for WebKitWebDriver driving
// MiniBrowser (WebKitGTK, the engine the app ships on).
import { spawn } from 'node:child_process';
import net from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const DRIVER = '/usr/bin/WebKitWebDriver';

export function freePort()
{
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

const COMMAND_TIMEOUT_MS = 60000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class WebDriverSession {
    static async start({ env = process.env } = {})
    {
        const port = await freePort();
        const driver = spawn(DRIVER, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
        // Never leave the driver behind, even when the test process ends abruptly.
        const killOnExit = () => driver.kill('SIGKILL');
        process.once('exit', killOnExit);
        driver.once('exit', () => process.removeListener('exit', killOnExit));
        let stderr = '';
        driver.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
        const base = `http://127.0.0.1:${port}`;
        const deadline = Date.now() + 15000;
        for (;;) {
            try {
                const res = await fetch(base + '/status');
                if (res.ok)
                    break;
            } catch {
                // not listening yet
            }
            if (Date.now() > deadline || driver.exitCode !== null)
                throw new Error('WebKitWebDriver did not start: ' + stderr);
            await sleep(50);
        }
        const session = new WebDriverSession(base, driver);
        const created = await session.command('POST', '/session', {
            capabilities: {
                alwaysMatch: {
                    browserName: 'MiniBrowser',
                    'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
                    timeouts: { script: 30000, pageLoad: 30000 },
                },
            },
        });
        session.id = created.sessionId;
        return session;
    }

    constructor(base, driver)
    {
        this.base = base;
        this.driver = driver;
        this.id = null;
    }

    async command(method, path, body)
    {
        const url = this.base + (path.startsWith('/session') ? path : `/session/${this.id}${path}`);
        // The driver bounds page loads and scripts at 30 s itself; a command
        // that outlasts twice that means the driver or the browser is stuck,
        // and the test must fail instead of holding the whole tier.
        const res = await fetch(url, {
            method,
            headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
        }).catch((error) => {
            throw new Error(`WebDriver ${method} ${path}: no answer (${error.name === 'TimeoutError' ? `none within ${COMMAND_TIMEOUT_MS} ms` : error.message})`);
        });
        const json = await res.json().catch(() => ({}));
        if (!res.ok) {
            const error = new Error(`WebDriver ${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
            error.code = json.value?.error;
            throw error;
        }
        return json.value;
    }

    navigate(url)
    {
        return this.command('POST', '/url', { url });
    }

    currentUrl()
    {
        return this.command('GET', '/url');
    }

    // Runs `source` (a function's text) with `args`; its result may be a promise.
    async execute(source, args = [])
    {
        const script = `const done = arguments[arguments.length - 1];
            const args = Array.prototype.slice.call(arguments, 0, -1);
            Promise.resolve().then(() => (${source}).apply(null, args)).then(
                (value) => done({ ok: true, value: value === undefined ? null : value }),
                (error) => done({ ok: false, error: String(error && error.stack || error) }));`;
        const result = await this.command('POST', '/execute/async', { script, args });
        if (!result || !result.ok)
            throw new Error('page script failed: ' + (result && result.error));
        return result.value;
    }

    async findElement(selector)
    {
        const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
        return found[ELEMENT];
    }

    performActions(actions)
    {
        return this.command('POST', '/actions', { actions });
    }

    releaseActions()
    {
        return this.command('DELETE', '/actions');
    }

    setWindowRect(rect)
    {
        return this.command('POST', '/window/rect', rect);
    }

    async screenshot()
    {
        return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    }

    async quit()
    {
        try {
            if (this.id)
                await this.command('DELETE', '');
        } catch {
            // the browser may be gone already
        }
        this.driver.kill('SIGTERM');
        await new Promise((resolve) => {
            if (this.driver.exitCode !== null)
                return resolve();
            const timer = setTimeout(() => { this.driver.kill('SIGKILL'); resolve(); }, 3000);
            this.driver.once('exit', () => { clearTimeout(timer); resolve(); });
        });
    }
}

export const elementOrigin = (id) => ({ [ELEMENT]: id });

export const KEYS = { Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D' };
