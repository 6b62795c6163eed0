// Saves pictures of the sign-in page with its background, light and dark, as
// headless Chromium shows them with the page script and style sheet:
//   node tests/web/screenshot.mjs [out-folder]      (default: current folder)
import path from 'node:path';
import { launch } from './lib/engines.mjs';
import { startTestServer } from './lib/server.mjs';

const out = process.argv[2] ?? '.';
const server = await startTestServer({ homeHost: 'localhost' });
const engine = await launch('chromium');
try {
    await engine.setViewport(1360, 880);
    for (const theme of ['light', 'dark']) {
        await engine.goto(server.url(`/login?theme=${theme}`));
        await engine.waitFor(() => document.documentElement.hasAttribute('data-zq-auth'));
        // Let the entrances finish and the points spread.
        await new Promise((resolve) => setTimeout(resolve, 2500));
        await engine.mouseMove(560, 420);
        await new Promise((resolve) => setTimeout(resolve, 700));
        const file = path.join(out, `login-${theme}.png`);
        await engine.screenshot(file);
        console.log(file);
    }
} finally {
    await engine.close();
    await server.close();
}
