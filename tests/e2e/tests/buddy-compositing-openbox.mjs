// The same under a window manager that frames windows (openbox, which
// composites nothing itself).
// timeout: 120
// hermetic: --wm openbox
import { test } from '../lib/e2e.mjs';
import { companionFollowsCompositing } from '../lib/companion-compositing.mjs';

await test('the companion with and without compositing, under openbox', companionFollowsCompositing);
