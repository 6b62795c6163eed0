// The page script's assembly (the same rules as the shell's): the JSON string
// literal encoder and the filled template. No browser needed.
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { describe, it } from 'node:test';
import { assemble, jsonStringLiteral, readSources, HOST_MARKER, CSS_MARKER } from '../lib/assemble.mjs';

describe('page script assembly', () => {
    it('encodes the style sheet as a JSON string literal', () => {
        const cases = [
            ['', '""'],
            ['a"b\\c', '"a\\"b\\\\c"'],
            ['\b\t\n\f\r', '"\\b\\t\\n\\f\\r"'],
            ['\u0000\u0001\u001f\u000b', '"\\u0000\\u0001\\u001f\\u000b"'],
            ['/* a/b */', '"/* a/b */"'],
            ['\u007f é ✓ 🙂 \u2028', '"\u007f é ✓ 🙂 \u2028"'],
            ['{{HOME_HOST}}', '"{{HOME_HOST}}"'],
        ];
        for (const [text, literal] of cases) {
            assert.equal(jsonStringLiteral(text), literal, JSON.stringify(text));
            assert.equal(JSON.parse(literal), text);
        }
    });

    it('has each marker exactly once in the template and none in the style sheet', () => {
        const { template, css } = readSources();
        for (const marker of [HOST_MARKER, CSS_MARKER])
            assert.equal(template.split(marker).length, 2, marker);
        assert.equal(css.includes('{{'), false);
    });

    it('fills the template into a script that parses and carries the sheet verbatim', () => {
        const { template, css } = readSources();
        const script = assemble(template, 'vornik.example', css);
        assert.doesNotThrow(() => new vm.Script(script));
        assert.ok(script.includes("location.hostname !== 'vornik.example'"));
        assert.ok(script.includes(`const ZQ_CSS = ${jsonStringLiteral(css)};`));
        // Run in a bare context on another host, the guard returns before touching anything.
        const context = vm.createContext({ location: { hostname: 'elsewhere.example' } });
        assert.doesNotThrow(() => vm.runInContext(script, context));
    });

    it('refuses a template whose markers are missing or doubled', () => {
        assert.throws(() => assemble('no markers', 'h', ''));
        assert.throws(() => assemble(`${HOST_MARKER}${HOST_MARKER}${CSS_MARKER}`, 'h', ''));
    });
});
