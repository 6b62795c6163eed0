// Runs right after the page script in the same document and notes, in
// sessionStorage (which outlives a replaced document), what the page script
// installed before it returned.
(function () {
    const native = (f) => typeof f === 'function' && /\[native code\]/.test(Function.prototype.toString.call(f));
    try {
        const log = JSON.parse(sessionStorage.getItem('probe') || '[]');
        log.push({
            route: location.pathname + location.search,
            historyHooked: !native(history.pushState),
            openReplaced: !native(window.open),
            started: sessionStorage.getItem('zq-started'),
        });
        sessionStorage.setItem('probe', JSON.stringify(log));
    } catch (e) {
    }
})();
