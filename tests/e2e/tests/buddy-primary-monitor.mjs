// With two monitors side by side and the primary one on the right, the
// companion sits near the bottom-right corner of the primary one, not of the
// monitor at the screen's origin.
// timeout: 90
// hermetic: --screen 3840x1080x24 --monitors 1920x1080+0+0,*1920x1080+1920+0
import { execFileSync } from 'node:child_process';
import { assert, assertEqual, log, requireApp, startApp, test, waitForWindow, x } from '../lib/e2e.mjs';

await test('the companion on the primary monitor, right of another one', async () => {
    requireApp();
    const monitors = execFileSync('xrandr', ['--listmonitors'], { encoding: 'utf8' });
    log(monitors.trim());
    assert(/\*e2e-2 1920\/\d+x1080\/\d+\+1920\+0/.test(monitors), 'the primary monitor is at +1920+0');
    assert(/e2e-1 1920\/\d+x1080\/\d+\+0\+0/.test(monitors), 'another monitor is at +0+0');

    const app = startApp();
    const buddy = await waitForWindow('Tumo');
    const info = x.info(buddy);
    log(`buddy ${buddy}: ${JSON.stringify(info)}`);
    assertEqual([info.x, info.y], [1920 + 1920 - 280 - 24, 1080 - 460 - 64], 'its place near the primary monitor\'s bottom-right corner');
    await app.kill();
});
