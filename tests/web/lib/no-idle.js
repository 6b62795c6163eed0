// Makes the page look like a web view without idle callbacks.
delete window.requestIdleCallback;
delete window.cancelIdleCallback;
window.requestIdleCallback = undefined;
