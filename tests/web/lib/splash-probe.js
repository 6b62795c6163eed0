// Reports the splash page's start and each change of its body classes to the
// test server, with the time, since the page replaces itself soon after.
(function () {
    const report = (data) => {
        try {
            fetch('/__log', { method: 'POST', body: JSON.stringify({ ...data, at: Date.now() }), keepalive: true });
        } catch (e) {
        }
    };
    report({ event: 'splash-start' });
    let last = null;
    new MutationObserver(() => {
        const classes = document.body ? document.body.className : '';
        if (classes !== last) {
            last = classes;
            report({ event: 'splash-class', classes });
        }
    }).observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['class'] });
})();
