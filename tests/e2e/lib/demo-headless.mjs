// scripts/demo without a display: starts the app inside the hermetic world,
// waits until the sign-in page has been shown, and saves a screenshot.
//   node demo-headless.mjs SCREENSHOT.png
import { env, requests, log, sleep, startApp, waitFor, waitForWindow } from './e2e.mjs';
import { execFileSync } from 'node:child_process';

const target = process.argv[2];
const app = startApp([], { name: 'demo' });
try {
    await waitForWindow('فورنيك', { timeout: 60000 });
    const login = await waitFor('the sign-in page', () => requests({ host: env.homeHost, pathname: '/login' })[0], { timeout: 60000 });
    // The page has been requested; give it time to draw before the picture.
    // (This is a demo picture, not an assertion.)
    await waitFor('the sign-in page to finish loading', () => requests({ since: login.t }).length > 1, { timeout: 10000 }).catch(() => {});
    await sleep(2500);
    execFileSync('import', ['-window', 'root', target]);
    log(`saved ${target}`);
} catch (error) {
    log(`demo: ${error.message}`);
    try {
        execFileSync('import', ['-window', 'root', target]);
    } catch {
        // nothing to show
    }
    process.stdout.write(app.output());
    process.exitCode = 1;
} finally {
    await app.kill();
}
process.exit(process.exitCode ?? 0);
