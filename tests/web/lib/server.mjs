// Local test server for the page tests: plain HTTP on 127.0.0.1 and a random
// port. It serves the stand-in home host's pages (tests/stand-in/site) and puts
// the assembled page script first in the <head> of every HTML page, which is
// what the shell's document-start user script amounts to. Any host name that
// reaches it gets the same pages; the page script's own host guard decides.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { assembledPageScript, readPlatformPageScript, readSources, repoRoot } from './assemble.mjs';

export const siteDir = path.join(repoRoot, 'tests/stand-in/site');
const libDir = path.dirname(new URL(import.meta.url).pathname);

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.svg': 'image/svg+xml',
};

// The same mapping as the stand-in's HTTPS server: the path, then with ".html",
// then "/index.html"; never outside the folder.
function resolve(urlPath)
{
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch {
        return null;
    }
    const relative = path.posix.normalize('/' + decoded).replace(/^\/+/, '');
    if (decoded.includes('\0') || relative.split('/').includes('..'))
        return null;
    const candidates = relative === '' || relative.endsWith('/')
        ? [relative + 'index.html']
        : [relative, relative + '.html', relative + '/index.html'];
    for (const candidate of candidates) {
        const file = path.join(siteDir, candidate);
        if (file.startsWith(siteDir + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile())
            return file;
    }
    return null;
}

const scriptTag = (text) => {
    if (/<\/script/i.test(text))
        throw new Error('a script to inline holds "</script"');
    return `<script>${text}</script>`;
};

export async function startTestServer({ homeHost = 'localhost' } = {})
{
    const pageScript = assembledPageScript(homeHost);
    const state = {
        preludes: [],          // names of lib/*.js run before the page script
        platformScript: false, // the link-opening facility's script, ahead of the page script
        postludes: [],         // names of lib/*.js run right after it
        inject: true,
        version: { kind: 'ok' }, // how /version.json answers: ok | slow | status | hang | reset
    };
    const log = [];
    const hanging = new Set();

    const send = (res, status, type, body, extra = {}) => {
        res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...extra });
        res.end(body);
    };

    const helper = (name) => scriptTag(fs.readFileSync(path.join(libDir, name + '.js'), 'utf8'));
    const inject = (html, { withPageScript = true } = {}) => {
        if (!state.inject)
            return html;
        const scripts = state.preludes.map(helper);
        if (state.platformScript)
            scripts.push(scriptTag(readPlatformPageScript()));
        if (withPageScript)
            scripts.push(scriptTag(pageScript));
        scripts.push(...state.postludes.map(helper));
        const head = /<head[^>]*>/i.exec(html);
        if (!head)
            throw new Error('a test page without <head>');
        const at = head.index + head[0].length;
        return html.slice(0, at) + scripts.join('') + html.slice(at);
    };

    const answerVersion = (req, res) => {
        const body = JSON.stringify({ version: '2.2.0' });
        const v = state.version;
        const answered = (status) => {
            log.push({ t: Date.now(), answered: status, path: '/version.json' });
            send(res, status, 'application/json', body);
        };
        if (v.kind === 'ok')
            return answered(200);
        if (v.kind === 'status')
            return answered(v.value);
        if (v.kind === 'slow') {
            const timer = setTimeout(() => answered(200), v.value);
            res.on('close', () => clearTimeout(timer));
            return;
        }
        if (v.kind === 'hang') {
            hanging.add(res);
            res.on('close', () => hanging.delete(res));
            res.answer = () => answered(200);
            return;
        }
        req.socket.destroy();
    };

    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://test.invalid');
        const host = String(req.headers.host || '').replace(/:\d+$/, '');
        const entry = { t: Date.now(), method: req.method, host, path: url.pathname, search: url.search, headers: req.headers };
        if (url.pathname === '/__log' && req.method === 'POST') {
            const chunks = [];
            req.on('data', (c) => chunks.push(c));
            req.on('end', () => {
                const text = Buffer.concat(chunks).toString('utf8').slice(0, 65536);
                let report = text;
                try {
                    report = JSON.parse(text);
                } catch {
                    // keep the text
                }
                log.push({ ...entry, report });
                send(res, 204, 'text/plain', '', { 'Access-Control-Allow-Origin': '*' });
            });
            return;
        }
        log.push(entry);
        if (url.pathname === '/version.json')
            return answerVersion(req, res);
        if (url.pathname === '/__blank')
            return send(res, 200, 'text/html; charset=utf-8', '<!doctype html><title>blank</title><p>blank</p>');
        if (url.pathname === '/__splash') {
            // The splash page with its origin pointed at this server's home host
            // (the build puts the real host in; here it is this server).
            const origin = `http://${homeHost}:${server.address().port}`;
            const page = readSources().splash.split('https://{{HOME_HOST}}').join(origin);
            return send(res, 200, 'text/html; charset=utf-8', inject(page, { withPageScript: false }));
        }
        const file = resolve(url.pathname);
        if (!file)
            return send(res, 404, 'text/plain', 'not found\n');
        const type = types[path.extname(file)] || 'application/octet-stream';
        let body = fs.readFileSync(file);
        if (path.extname(file) === '.html')
            body = inject(body.toString('utf8'));
        send(res, 200, type, body);
    });
    server.keepAliveTimeout = 1000;
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const port = server.address().port;

    return {
        port,
        homeHost,
        state,
        log,
        origin: (host = homeHost) => `http://${host}:${port}`,
        url: (pathAndQuery, host = homeHost) => `http://${host}:${port}${pathAndQuery}`,
        reports: (event) => log.filter((e) => e.report && (!event || e.report.event === event)).map((e) => e.report),
        requests: (pathname) => log.filter((e) => e.path === pathname && e.method !== 'POST'),
        clearLog: () => { log.length = 0; },
        // Answers the requests held open by 'hang', now.
        releaseHanging: () => {
            for (const res of hanging)
                res.answer();
            hanging.clear();
        },
        setVersion: (kind, value) => {
            state.version = { kind, value };
            for (const res of hanging)
                res.destroy();
            hanging.clear();
        },
        close: () => new Promise((resolve) => {
            for (const res of hanging)
                res.destroy();
            server.closeAllConnections();
            server.close(() => resolve());
        }),
    };
}
