// Stands in for the page bridge, before the link-opening facility's script
// captures fetch: records every call to the bridge scheme and answers it as a
// refusal, the way the shell answers a command no page is granted.
(function () {
    const realFetch = window.fetch;
    window.__bridgeCalls = [];
    window.fetch = function (resource, init) {
        const url = String(resource);
        if (!url.startsWith('app-bridge:'))
            return realFetch.apply(this, arguments);
        window.__bridgeCalls.push({ url, body: init && init.body !== undefined ? JSON.parse(init.body) : null });
        return Promise.resolve(new Response('not allowed', { status: 403 }));
    };
})();
