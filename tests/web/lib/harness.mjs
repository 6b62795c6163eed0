// Shared set-up of the page-test suites: one test server and one browser per
// suite, and helpers to open a page of the stand-in home host with a clean run.
import { after, before, describe } from 'node:test';
import { launch } from './engines.mjs';
import { startTestServer } from './server.mjs';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function engineSuite(engineName, title, options, body)
{
    // A bound on a whole suite, far above what any takes: a browser that stops
    // answering fails its suite instead of holding the tier until CI gives up.
    describe(`${title} [${engineName}]`, { concurrency: false, timeout: 10 * 60 * 1000 }, () => {
        const ctx = { engineName };
        before(async () => {
            ctx.server = await startTestServer({ homeHost: 'localhost' });
            ctx.engine = await launch(engineName, options);
            const e = ctx.engine;
            // Opens `path` as the first page of a new run: storage of the home
            // host's origin is cleared (and `storage` put in localStorage) on a
            // page that gets no page script, so "zq-started" is unset again.
            ctx.open = async (path, { preludes = [], postludes = [], platformScript = false, host, fresh = true, storage = {}, viewport } = {}) => {
                ctx.server.state.preludes = preludes;
                ctx.server.state.postludes = postludes;
                ctx.server.state.platformScript = platformScript;
                if (viewport)
                    await e.setViewport(viewport[0], viewport[1]);
                if (fresh) {
                    await e.goto(ctx.server.url('/__blank'));
                    await e.run((entries) => {
                        localStorage.clear();
                        sessionStorage.clear();
                        for (const [key, value] of Object.entries(entries))
                            localStorage.setItem(key, value);
                    }, storage);
                }
                ctx.server.clearLog();
                await e.goto(ctx.server.url(path, host));
            };
            // In steps: WebKitWebDriver times its own page scripts with the page's
            // setTimeout (30 s), which the controlled clock must not run out.
            ctx.tick = async (ms) => {
                let left = ms;
                do {
                    await e.run((n) => window.__clock.tick(n), Math.min(left, 10000));
                    left -= 10000;
                } while (left > 0);
            };
            ctx.prefetches = () => e.run(() => window.__standIn.prefetches);
        });
        after(async () => {
            await ctx.engine?.close();
            await ctx.server?.close();
        });
        body(ctx);
    });
}
