// Stands in for the engine's own window.open, before the page script saves
// it as the native function: records each call and answers a marker.
window.__nativeOpens = [];
window.open = function () {
    window.__nativeOpens.push({ args: Array.prototype.map.call(arguments, String), count: arguments.length, thisIsWindow: this === window });
    return 'native-result';
};
