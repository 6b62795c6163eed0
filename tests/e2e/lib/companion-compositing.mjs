// What the transparent companion puts on the screen with and without a
// compositing manager, seen as drawn pixels. The hermetic world starts with
// none (its window manager, if any, is the test file's choice); the steps
// start one while the app runs and stop it again.
import { execFileSync } from 'node:child_process';
import { BUDDY_TITLE, assert, assertEqual, brightBlueBoxes, colourShare, composited, log, meanColour, reports, requireApp,
    screenshot, startApp, startCompositor, waitFor, waitForWindow, windowStateText, writeWindowState, x } from './e2e.mjs';

// Paints the root window orange: neither the black of an uncomposited clear
// pixel, nor white, nor the companion's blue. A compositing manager may paint
// the root its own way, so what lies beneath is read from the screen's
// top-left corner, which no window covers.
export function paintRoot()
{
    execFileSync('xsetroot', ['-solid', '#ff8c00']);
}

const bare = { x: 0, y: 0, width: 48, height: 48 };

function beneath(shot)
{
    const colour = meanColour(shot, bare);
    assert(colour.reduce((sum, channel) => sum + channel, 0) > 150, `the root window is not dark: ${colour}`);
    return colour;
}

function describe(shot, area, colour)
{
    const share = (c) => `${(100 * colourShare(shot, area, c, { tolerance: 40 })).toFixed(1)} %`;
    return `${share(colour)} as beneath, ${share([0, 0, 0])} black`;
}

// Waits until the companion's page shows on a composited screen in `box`,
// the companion's rectangle: its bubble at the bottom, and what lies beneath
// through the rest of it (from `left` pixels in, where another window may
// cover the first ones). A compositing manager that has just started may show
// the bubble in a frame where the rest is not yet drawn through: the wait is
// for both.
export async function expectCompanionDrawn(box, { left = 0 } = {})
{
    // Above the bubble and its shadow the page is see-through.
    const clear = { x: box.x + left, y: box.y, width: box.width - left, height: box.height - 120 };
    // The stand-in's page is right-to-left: its bubble sits at the bottom, on the left.
    const atTheBottom = (bubble) => bubble && bubble.x >= box.x && bubble.x + bubble.width <= box.x + box.width
        && bubble.y >= box.y && bubble.y + bubble.height <= box.y + box.height && bubble.y + bubble.height >= box.y + box.height - 40;
    let seen = 'no screenshot';
    const bubble = await waitFor('the companion\'s bubble at its bottom, and what lies beneath through the rest', async () => {
        const shot = await screenshot('composited');
        const found = brightBlueBoxes(shot, box)[0];
        const under = beneath(shot);
        seen = `bubble ${JSON.stringify(found)} in ${JSON.stringify(box)}; clear part ${describe(shot, clear, under)}`;
        return atTheBottom(found) && colourShare(shot, clear, under) > 0.99 && found;
    }, { timeout: 20000 }).catch((error) => {
        throw new Error(`${error.message}; last seen: ${seen}`);
    });
    log(`bubble ${JSON.stringify(bubble)}`);
}

export async function companionFollowsCompositing()
{
    requireApp();
    assert(!composited(), 'no compositing manager runs at the start');
    paintRoot();
    // A main window that stays hidden (a hidden start with a saved hidden
    // entry): nothing but the root lies beneath the companion.
    writeWindowState(windowStateText({ width: 1100, height: 720, x: 60, y: 40, prev_x: 60, prev_y: 40,
        maximized: false, visible: false, decorated: true, fullscreen: false }));
    const app = startApp(['--hidden']);
    const buddy = await waitForWindow(BUDDY_TITLE);
    const box = x.info(buddy);
    const screen = x.screen();
    log(`companion ${buddy}: ${JSON.stringify(box)}`);
    assertEqual([box.x, box.y, box.width, box.height], [screen.width - 280 - 24, screen.height - 460 - 64, 280, 460],
        'the companion is shown at its place');
    await waitFor('the companion page to run', () => reports((report) => report?.event === 'buddy')[0]);

    // No compositing manager: no pixel of the companion, clear or drawn.
    let shot = await screenshot('uncomposited');
    let under = beneath(shot);
    assert(colourShare(shot, box, under) > 0.99, `without compositing the companion's area shows what lies beneath: ${describe(shot, box, under)}`);
    assert(/_NET_WM_STATE_ABOVE/.test(x.prop(buddy, '_NET_WM_STATE') ?? ''), 'it still asks to float above other windows');

    // Compositing starts: the page's bubble, and what lies beneath through
    // the rest.
    const compositor = await startCompositor();
    await expectCompanionDrawn(box);

    // Compositing stops: out of view again, not black.
    await compositor.stop();
    await waitFor('the companion\'s area to show what lies beneath again', async () => {
        shot = await screenshot('uncomposited-again');
        return colourShare(shot, box, beneath(shot)) > 0.99;
    }, { timeout: 20000 });
    assert(x.viewable(buddy), 'the companion stays shown throughout');
    await app.kill();
}
