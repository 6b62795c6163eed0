// Builds the page script the way the shell does: the template with the home
// host in slot 0 and the style sheet, as a JSON string literal, in slot 1.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const HOST_MARKER = '{{HOME_HOST}}';
export const CSS_MARKER = '{{ZQ_CSS}}';

const shortEscapes = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r' };

// A JSON string literal (RFC 8259): quote and backslash escaped, the five short
// control escapes, other control characters as \u00xx in lower-case hex, and
// everything else, "/" and non-ASCII included, copied as it is.
export function jsonStringLiteral(text)
{
    let out = '"';
    for (const ch of text) {
        if (shortEscapes[ch] !== undefined)
            out += shortEscapes[ch];
        else if (ch.charCodeAt(0) < 0x20)
            out += '\\u00' + ch.charCodeAt(0).toString(16).padStart(2, '0');
        else
            out += ch;
    }
    return out + '"';
}

function fillOnce(text, marker, value)
{
    const at = text.indexOf(marker);
    if (at < 0 || text.indexOf(marker, at + marker.length) >= 0)
        throw new Error(`the template must hold ${marker} exactly once`);
    return text.slice(0, at) + value + text.slice(at + marker.length);
}

export function assemble(template, homeHost, css)
{
    // Host first: the style sheet's text must never be searched for a marker.
    return fillOnce(fillOnce(template, HOST_MARKER, homeHost), CSS_MARKER, jsonStringLiteral(css));
}

// VORNIK_WEB_DIR points the tests at another copy of web/ (to try a change).
export function readSources()
{
    const dir = process.env.VORNIK_WEB_DIR || path.join(repoRoot, 'web');
    return {
        template: fs.readFileSync(path.join(dir, 'page-script.js'), 'utf8'),
        css: fs.readFileSync(path.join(dir, 'desktop.css'), 'utf8'),
        splash: fs.readFileSync(path.join(dir, 'index.html'), 'utf8'),
    };
}

export function assembledPageScript(homeHost)
{
    const { template, css } = readSources();
    return assemble(template, homeHost, css);
}

// The link-opening facility's script, as the GTK backend injects it into every
// frame ahead of the page script: the raw string literal in its source.
export function readPlatformPageScript()
{
    const source = fs.readFileSync(path.join(repoRoot, 'platform/gtk/page_scripts.cpp'), 'utf8');
    const begin = source.indexOf('R"JS(');
    const end = source.indexOf(')JS"', begin);
    if (begin < 0 || end < 0)
        throw new Error('platform/gtk/page_scripts.cpp: no R"JS( ... )JS" literal');
    return source.slice(begin + 'R"JS('.length, end);
}
