// Records every Element.animate() call (target, keyframes, options), since a
// short animation may be over before a test gets to look at it.
(function () {
    const animate = Element.prototype.animate;
    window.__animations = [];
    Element.prototype.animate = function (keyframes, options) {
        window.__animations.push({
            target: this.tagName.toLowerCase() + (this.className ? '.' + String(this.className).trim().split(/\s+/).join('.') : ''),
            keyframes: JSON.parse(JSON.stringify(keyframes)),
            options: JSON.parse(JSON.stringify(options)),
        });
        return animate.apply(this, arguments);
    };
})();
