// Our URL parser and the main window's allow-list against the engine's own URL
// parser. The web view hands every navigation's address to the shell as text;
// text that our parser refuses goes on without the allow-list being asked. So
// a text that the engine takes as a URL must parse with us too, and both
// parses must name the same scheme and host, which are all that the allow-list
// reads. Ours is reached through the test tool built with the project
// (tests/tools/url_probe.cpp).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { engineSuite } from '../lib/harness.mjs';
import { repoRoot } from '../lib/assemble.mjs';

const buildDir = path.resolve(repoRoot, process.env.VORNIK_BUILD_DIR || 'build');
const probePath = path.join(buildDir, 'tests/tools/vornik_url_probe');

function ours(texts)
{
    if (!fs.existsSync(probePath))
        throw new Error(`${probePath} is missing: build the project first (VORNIK_BUILD_DIR names the build folder)`);
    return JSON.parse(execFileSync(probePath, { input: JSON.stringify(texts), encoding: 'utf8' }));
}

// Hostile and odd spellings of addresses, around the home host H and the other
// hosts that the allow-list names.
function hostileUrls(H)
{
    const [label, ...rest] = H.split('.');
    const tld = rest.join('.');
    const fullWidth = [...H].map((c) => (/[a-z0-9]/.test(c) ? String.fromCodePoint(c.codePointAt(0) + 0xfee0) : c)).join('');
    const percentHost = [...H].map((c) => '%' + c.charCodeAt(0).toString(16)).join('');
    return [
        // Case and whitespace: leading and trailing C0 controls and spaces go, tabs and newlines anywhere go.
        `https://${H}/`, `HTTPS://${H}/`, `hTtP://${H.toUpperCase()}/x`, ` https://${H}/ `, `\t\nhttps://${H}/\r\n`,
        `\u0000\u001fhttps://${H}/\u0001`, `ht\ttp://${H}/`, `https://${label}\n.${tld}/`, `https://${H}/\t/p\na\rth`,
        `\u00a0https://${H}/`, `https://${H}\u3000/`,
        // Slashes and backslashes.
        `https:\\\\${H}\\path`, `https:/${H}/`, `https:${H}/`, `https:///${H}/`, `https:\\/${H}/`, `http:/\\/\\${H}/`,
        `https://${H}\\@elsewhere.example/`, `https://elsewhere.example\\@${H}/`, `https://elsewhere.example\\.${H}/`,
        // User information.
        `https://user:pass@${H}/`, `https://${H}@elsewhere.example/`, `https://elsewhere.example@${H}/`,
        `https://@${H}/`, `https://:@${H}/`, `https://a:b@c@${H}/`, `https://${H}%2F@elsewhere.example/`,
        `https://${H}:@elsewhere.example/`, `https://${H}:443@elsewhere.example/`, `https://${H}#@elsewhere.example/`,
        `https://${H}?@elsewhere.example/`,
        // Ports.
        `https://${H}:443/`, `https://${H}:8443/`, `https://${H}:/`, `https://${H}:0/`, `https://${H}:65535/`,
        `https://${H}:65536/`, `https://${H}:-1/`, `https://${H}:1e3/`, `https://${H}:0x50/`, `https://${H}: 80/`,
        `http://${H}:80/`, `https://${H}:00443/`,
        // Hosts near the home host.
        `https://sub.${H}/`, `https://a.b.${H}/`, `https://${H}./`, `https://.${H}/`, `https://${H}../`,
        `https://elsewhere${H}/`, `https://${H}.elsewhere.example/`, `https://elsewhere.example/${H}`,
        `https://elsewhere.example?${H}`, `https://elsewhere.example#${H}`, `https://${label}-${tld}/`,
        // Percent-encoded and international spellings of hosts.
        `https://${percentHost}/`, `https://%${H.charCodeAt(0).toString(16).toUpperCase()}${H.slice(1)}/`,
        `https://${label}%2E${tld}/`, `https://${label}%2e${tld}/`, `https://${label}\u3002${tld}/`,
        `https://${label}\uff0e${tld}/`, `https://${label}\uff61${tld}/`, `https://${fullWidth}/`,
        `https://${label[0]}\u00ad${label.slice(1)}.${tld}/`, `https://${label}\u200b.${tld}/`,
        `https://${label}\u200d.${tld}/`, `https://${H}%00/`, `https://${label}%20.${tld}/`, `https://%zz${H}/`,
        `https://${label.toUpperCase()}.${tld.toUpperCase()}/`, 'https://xn--nxasmq6b.example/', 'https://xn--/',
        'https://xn--a.example/', 'https://xn--zca.example/', 'https://\u00df.example/', 'https://fa\u00df.de/',
        'https://\u4f8b\u3048.\u30c6\u30b9\u30c8/', 'https://\u2603.net/', 'https://\u24bd.example/',
        'https://\u0430\u0440\u0440\u04cf\u0435.com/', 'https://\ud83d\ude00.example/', 'https://a\u0301.example/',
        'https://\u0661\u0662.example/', 'https://a..b/', 'https://-a-.example/', `https://${'a'.repeat(64)}.${H}/`,
        `https://${'a.'.repeat(130)}${H}/`,
        // The hosts of the sign-in providers and their look-alikes.
        'https://accounts.google.com/', 'https://ACCOUNTS.GOOGLE.COM/', 'https://accounts.google.com./',
        'https://accounts.google.com.elsewhere.example/', 'https://google.elsewhere.example/', 'https://x.google.co.uk/',
        'https://googleapis.com/', 'https://x.googleapis.com/', 'https://gstatic.com/', 'https://x.gstatic.com/',
        'https://googleusercontent.com/', 'https://x.googleusercontent.com/', 'https://youtube.com/',
        'https://www.youtube.com/', 'https://notyoutube.com/', 'https://notgoogle.com/', 'https://g\u043e\u043egle.com/',
        'https://%67oogle.com/', 'https://GOOGLE.com/', 'https://google\u3002com/', 'https://elsewhere.example\\.google.com/',
        'https://app.localhost/', 'https://APP.localhost/', 'https://app.localhost./', 'http://app%2elocalhost/',
        // IPv4 forms.
        'http://127.0.0.1/', 'http://0x7f.1/', 'http://2130706433/', 'http://127.1/', 'http://0177.0.0.1/',
        'http://0x7F000001/', 'http://1.2.3.4.5/', 'http://1.2.3.08/', 'http://1.2.3.09.example/', 'http://256.256.256.256/',
        'http://4294967295/', 'http://4294967296/', 'http://0x100000000/', 'http://1.2.3.4./', 'http://1.2.3.4../',
        'http://%31%32%37.0.0.1/', 'http://\uff11\uff12\uff17.0.0.1/', 'http://0x/', 'http://0x.0x.0/', 'http://09.1/',
        'http://1.0x/', 'http://foo.0x4/', 'http://foo.09/', 'http://foo.1.2.3.4/',
        // IPv6 forms.
        'http://[::1]/', 'http://[::1]:80/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[::ffff:127.0.0.1]/',
        'http://[::127.0.0.1]/', 'http://[1:2:3:4:5:6:7:8]/', 'http://[1:2:3:4:5:6:7:8:9]/', 'http://[::1/', 'http://::1]/',
        'http://[v1.x]/', 'http://[::1%25eth0]/', 'http://[0::0::0]/', 'http://[::1.2.3]/', 'http://[::1.2.3.4.5]/',
        'http://[FEDC:BA98::3210]/', `http://[::1].${H}/`, `http://${H}[::1]/`,
        // Control and forbidden characters.
        `https://${H}/\u0000`, `https://${label}\u0000.${tld}/`, `https://${H}\u0007/`, `https://${H}/%00`,
        `https://${H}/\u007f`, `https://${H}/?\u0001#\u0002`, `https://${label} .${tld}/`, `https://${label}<.${tld}/`,
        `https://${label}^.${tld}/`, `https://${label}|.${tld}/`, `https://${label}%7C.${tld}/`, `https://${label}\u007f.${tld}/`,
        `https://${label}*.${tld}/`, `https://${label}'.${tld}/`, `https://${label}!.${tld}/`, `https://${label}%.${tld}/`,
        // Schemes.
        'javascript:alert(1)', 'JavaScript:alert(1)', ' javascript:alert(1)', 'java\tscript:alert(1)',
        `javascript://${H}/%0Aalert(1)`, 'data:text/html,x', 'DATA:text/html,x', 'data:,', 'data:',
        `blob:https://${H}/6e3e5b1e-0000-4000-8000-000000000000`, 'blob:https://elsewhere.example/x',
        `blob:blob:https://${H}/x`, 'blob:', `BLOB:https://${H}/x`, `blob:${H}`,
        'about:blank', 'ABOUT:BLANK', 'about:srcdoc', 'about:', 'about://x/', `about:${H}`,
        'app://localhost/index.html', 'APP://localhost/', 'app:', 'app:x', 'app:///x', `app://${H}/`,
        'file:///etc/passwd', `file://${H}/x`, `ftp://${H}/`, `ws://${H}/`, `wss://${H}/`, `ws://elsewhere.example/`,
        'mailto:a@example.com', 'tel:+123', `view-source:https://${H}/`, 'intent://x#Intent;end', `https+x://${H}/`,
        `https\u200b://${H}/`, `ht%74ps://${H}/`, `https\u0000://${H}/`, `1https://${H}/`, `-https://${H}/`,
        `non-special://${H}/x`, `nonspecial:${H}`, 'sc://\u00f1/', `https:`, `https://`, `https:///`, 'http://',
        `https:?x`, `https:#x`, `//${H}/`, `/${H}`, `${H}`, `${H}:443`, `localhost:80`,
        // Paths, queries and fragments that the allow-list does not read.
        `https://${H}/..%2f..`, `https://${H}/./../x`, `https://${H}/%2e%2e/`, `https://${H}/?q=\u00e9#\u00e9`,
        `https://${H}/${'x'.repeat(5000)}`, `https://${H}/#@elsewhere.example`, `https://${H}/?//elsewhere.example`,
    ];
}

export function define(engineName, options = {})
{
    engineSuite(engineName, 'URL texts: our parser and allow-list against the engine', options, (ctx) => {
        it('takes every text that the engine takes as a URL, with the same scheme, host and allow decision', async (t) => {
            const { home_host: H } = ours([]);
            const texts = hostileUrls(H);
            assert.equal(new Set(texts).size, texts.length, 'each text once');
            await ctx.engine.goto(ctx.server.url('/__blank'));
            const engine = await ctx.engine.run((list) => list.map((text) => {
                try {
                    const url = new URL(text);
                    return { parsed: true, href: url.href, scheme: url.protocol.slice(0, -1), host: url.hostname };
                } catch (e) {
                    return { parsed: false };
                }
            }), texts);
            assert.equal(engine.length, texts.length);
            // Ours over each text as written, and over the engine's serialisation,
            // which is the text that the web view hands to the shell.
            const handed = engine.filter((r) => r.parsed).map((r) => r.href);
            const { results } = ours([...texts, ...handed]);
            const asWritten = results.slice(0, texts.length);
            const asHanded = new Map(handed.map((href, i) => [href, results[texts.length + i]]));

            const problems = [];
            const notes = [];
            texts.forEach((text, i) => {
                const theirs = engine[i];
                const mine = asWritten[i];
                const name = JSON.stringify(text);
                if (!theirs.parsed) {
                    if (mine.parsed)
                        notes.push(`${name}: the engine refuses it, ours reads ${mine.href}`);
                    return;
                }
                if (!mine.parsed) {
                    problems.push(`${name}: the engine reads ${theirs.href}, ours refuses it`);
                    return;
                }
                if (mine.scheme !== theirs.scheme || (mine.host ?? '') !== theirs.host)
                    problems.push(`${name}: the engine reads ${theirs.scheme} ${JSON.stringify(theirs.host)}, ours ${mine.scheme} ${JSON.stringify(mine.host)}`);
                const again = asHanded.get(theirs.href);
                if (!again.parsed)
                    problems.push(`${name}: ours refuses the engine's ${theirs.href}`);
                else if (again.main_allows !== mine.main_allows)
                    problems.push(`${name}: allowed ${mine.main_allows} as written, ${again.main_allows} as ${theirs.href}`);
                if (mine.href !== theirs.href)
                    notes.push(`${name}: the engine reads ${theirs.href}, ours ${mine.href}`);
            });
            for (const note of notes)
                t.diagnostic(note);
            assert.deepEqual(problems, []);
            // The table reaches both sides of the allow-list.
            const decisions = new Set(asWritten.filter((r) => r.parsed).map((r) => r.main_allows));
            assert.deepEqual([...decisions].sort(), [false, true]);
        });
    });
}
