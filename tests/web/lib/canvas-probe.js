// Counts what the sign-in background draws: frames (each starts with a
// clearRect), circles per frame, and the colours used for points and lines.
(function () {
    const probe = window.__canvasProbe = { frames: 0, arcs: 0, lastFrameArcs: -1, fills: {}, strokes: {}, lineWidths: {} };
    const proto = CanvasRenderingContext2D.prototype;
    const clearRect = proto.clearRect;
    const arc = proto.arc;
    const fill = proto.fill;
    const stroke = proto.stroke;
    const rgb = (style) => String(style).replace(/^rgba?\(([^,]+),\s*([^,]+),\s*([^,)]+).*$/, '$1,$2,$3').replace(/\s/g, '');
    proto.clearRect = function () {
        if (probe.frames > 0)
            probe.lastFrameArcs = probe.arcs;
        probe.frames++;
        probe.arcs = 0;
        return clearRect.apply(this, arguments);
    };
    proto.arc = function () {
        probe.arcs++;
        return arc.apply(this, arguments);
    };
    proto.fill = function () {
        const key = rgb(this.fillStyle);
        probe.fills[key] = (probe.fills[key] || 0) + 1;
        return fill.apply(this, arguments);
    };
    proto.stroke = function () {
        const key = rgb(this.strokeStyle);
        probe.strokes[key] = (probe.strokes[key] || 0) + 1;
        probe.lineWidths[this.lineWidth] = true;
        return stroke.apply(this, arguments);
    };
})();
