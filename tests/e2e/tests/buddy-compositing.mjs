// Without a compositing manager the transparent companion leaves the screen
// as it is (no black block); a compositing manager started while the app runs
// brings it into view, and one that stops takes it out of view again.
// timeout: 120
import { test } from '../lib/e2e.mjs';
import { companionFollowsCompositing } from '../lib/companion-compositing.mjs';

await test('the companion with and without compositing, no window manager', companionFollowsCompositing);
