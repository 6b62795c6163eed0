// A controllable clock for page tests, run before the page script. Timers,
// animation frames, idle callbacks and Date.now() follow virtual time that
// only moves when a test calls __clock.tick(ms), so timing is exact and never
// depends on the machine's speed.
(function () {
    let now = Date.now();
    let nextId = 1;
    const timers = new Map();

    function add(callback, delay, args, repeat) {
        const id = nextId++;
        // Like the browser: a delay that is not a number counts as 0.
        const wait = Math.max(0, Number(delay) || 0);
        timers.set(id, { callback, args, at: now + wait, every: repeat ? Math.max(1, wait) : 0, order: id });
        return id;
    }
    function clear(id) {
        timers.delete(id);
    }

    window.setTimeout = (callback, delay, ...args) => add(callback, delay, args, false);
    window.setInterval = (callback, delay, ...args) => add(callback, delay, args, true);
    window.clearTimeout = clear;
    window.clearInterval = clear;
    window.requestAnimationFrame = (callback) => add(() => callback(now), 16, [], false);
    window.cancelAnimationFrame = clear;
    if (typeof window.requestIdleCallback === 'function') {
        // The page is idle as soon as the clock moves.
        window.requestIdleCallback = (callback, options) => add(() => callback({ didTimeout: false, timeRemaining: () => 50 }), 1, [], false);
        window.cancelIdleCallback = clear;
    }
    Date.now = () => now;

    let order = 0;
    window.__clock = {
        now: () => now,
        pending: () => [...timers.values()].map((t) => t.at - now).sort((a, b) => a - b),
        tick(ms) {
            const end = now + ms;
            for (;;) {
                let due = null;
                for (const timer of timers.values()) {
                    if (timer.at <= end && (!due || timer.at < due.at || (timer.at === due.at && timer.order < due.order)))
                        due = timer;
                }
                if (!due)
                    break;
                const id = [...timers.entries()].find(([, t]) => t === due)[0];
                now = due.at;
                if (due.every) {
                    due.at += due.every;
                    due.order = nextId + (++order);
                } else {
                    timers.delete(id);
                }
                try {
                    if (typeof due.callback === 'function')
                        due.callback(...due.args);
                } catch (error) {
                    if (typeof window.reportError === 'function')
                        window.reportError(error);
                }
            }
            now = end;
            return now;
        },
    };
})();
