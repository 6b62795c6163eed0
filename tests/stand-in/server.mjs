#!/usr/bin/env node
// Stand-in of the home host's web application, for page and end-to-end tests.
//
// Serves static pages over HTTPS for the home host, its subdomains and an
// "other site", with a test CA and certificate made at run time (never
// committed), and records every request in a JSON-lines log that tests read.
// Pages report their own state back by POSTing to /__log; tests switch how
// /version.json answers through /__control.
//
//   node server.mjs [options]
//   node server.mjs certs --dir DIR [--host HOST]     # only make the test CA and certificate
//
// Options:
//   --host HOST          home host (default vornik.example)
//   --address ADDR       listen address (default 127.0.0.1)
//   --port N             listen port (default 443; 0 picks a free one)
//   --site DIR           a folder of pages; repeat to overlay (first wins).
//                        Default: site/ beside this file.
//   --log FILE           request log, JSON lines (default: <cert dir>/requests.jsonl)
//   --cert-dir DIR       where the CA and certificate are, or are made (default: a temp folder)
//   --version MODE       how /version.json answers: ok | slow:MS | status:CODE | hang | reset
//   --ready-file FILE    written with {"port":N} once listening
//
// Endpoints besides the pages:
//   POST /__log           the body (JSON if it parses, else text) is appended to the log as a report
//   GET  /__log           the log so far, as JSON lines
//   POST /__control?version=MODE   changes how /version.json answers from now on
//   GET  /__control       the current settings as JSON
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Every host that tests may reach. They all resolve to the stand-in inside
// the test namespace; the certificate covers each of them.
export function standInHosts(homeHost)
{
    return {
        home: homeHost,
        subdomains: [`www.${homeHost}`, `sub.${homeHost}`, `deep.sub.${homeHost}`],
        other: 'elsewhere.example',
        // The home host's name glued to a longer label: not a subdomain.
        glued: `not${homeHost}`,
    };
}

export function allHostNames(homeHost)
{
    const hosts = standInHosts(homeHost);
    return [hosts.home, ...hosts.subdomains, hosts.other, hosts.glued];
}

// Makes a throw-away CA and a server certificate signed by it in `dir`.
// Returns the paths. Existing files are reused so that one run makes them once.
export function makeCertificates(dir, homeHost)
{
    fs.mkdirSync(dir, { recursive: true });
    const files = {
        caKey: path.join(dir, 'ca.key'),
        caCert: path.join(dir, 'ca.crt'),
        key: path.join(dir, 'server.key'),
        csr: path.join(dir, 'server.csr'),
        cert: path.join(dir, 'server.crt'),
        ext: path.join(dir, 'server.ext'),
    };
    if (fs.existsSync(files.cert) && fs.existsSync(files.key) && fs.existsSync(files.caCert))
        return files;

    const openssl = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
    openssl('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
        '-keyout', files.caKey, '-out', files.caCert, '-days', '30', '-subj', '/CN=Vornik stand-in test CA',
        '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
    openssl('req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
        '-keyout', files.key, '-out', files.csr, '-subj', `/CN=${homeHost}`);
    const names = [homeHost, `*.${homeHost}`, `*.sub.${homeHost}`, ...allHostNames(homeHost)];
    const unique = [...new Set(names)];
    fs.writeFileSync(files.ext, [
        'basicConstraints=CA:FALSE',
        'keyUsage=critical,digitalSignature,keyEncipherment',
        'extendedKeyUsage=serverAuth',
        `subjectAltName=${unique.map(name => `DNS:${name}`).join(',')},IP:127.0.0.1`,
        '',
    ].join('\n'));
    openssl('x509', '-req', '-in', files.csr, '-CA', files.caCert, '-CAkey', files.caKey, '-CAcreateserial',
        '-out', files.cert, '-days', '30', '-extfile', files.ext);
    fs.chmodSync(files.caKey, 0o600);
    fs.chmodSync(files.key, 0o600);
    return files;
}

const contentTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.ico': 'image/vnd.microsoft.icon',
    '.woff2': 'font/woff2',
    '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
};

// Maps a URL path to a file under one of the site folders: the path itself,
// then with ".html", then "/index.html". Never leaves the folders.
export function resolvePage(siteDirs, urlPath)
{
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch {
        return null;
    }
    if (decoded.includes('\0'))
        return null;
    const relative = path.posix.normalize(`/${decoded}`).replace(/^\/+/, '');
    if (relative.split('/').includes('..'))
        return null;
    const candidates = relative === '' || relative.endsWith('/')
        ? [`${relative}index.html`]
        : [relative, `${relative}.html`, `${relative}/index.html`];
    for (const dir of siteDirs) {
        const root = path.resolve(dir);
        for (const candidate of candidates) {
            const file = path.resolve(root, candidate);
            if (file !== root && !file.startsWith(root + path.sep))
                continue;
            try {
                if (fs.statSync(file).isFile())
                    return file;
            } catch {
                // try the next candidate
            }
        }
    }
    return null;
}

export function parseVersionMode(text)
{
    const mode = String(text ?? 'ok');
    if (mode === 'ok' || mode === 'hang' || mode === 'reset')
        return { kind: mode };
    const match = /^(slow|status):(\d{1,6})$/.exec(mode);
    if (match)
        return { kind: match[1], value: Number(match[2]) };
    throw new Error(`unknown /version.json mode: ${mode}`);
}

const maxReportBytes = 64 * 1024;

export async function startStandIn(options = {})
{
    const homeHost = options.host ?? 'vornik.example';
    const certDir = options.certDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'vornik-stand-in-'));
    const certs = makeCertificates(certDir, homeHost);
    const siteDirs = options.siteDirs?.length ? options.siteDirs : [path.join(here, 'site')];
    const logFile = options.logFile ?? path.join(certDir, 'requests.jsonl');
    let versionMode = parseVersionMode(options.version ?? 'ok');
    const hanging = new Set();

    fs.mkdirSync(path.dirname(logFile), { recursive: true });
    const record = (entry) => fs.appendFileSync(logFile, JSON.stringify(entry) + '\n');

    const send = (res, status, type, body, extra = {}) => {
        res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...extra });
        res.end(body);
    };

    const answerVersion = (req, res) => {
        const file = resolvePage(siteDirs, '/version.json');
        const body = file ? fs.readFileSync(file) : JSON.stringify({ version: '2.2.0', host: homeHost });
        const headers = { 'Access-Control-Allow-Origin': '*' };
        switch (versionMode.kind) {
        case 'ok':
            return send(res, 200, 'application/json', body, headers);
        case 'slow': {
            const timer = setTimeout(() => send(res, 200, 'application/json', body, headers), versionMode.value);
            res.on('close', () => clearTimeout(timer));
            return;
        }
        case 'status':
            return send(res, versionMode.value, 'application/json', JSON.stringify({ error: versionMode.value }), headers);
        case 'hang':
            // Keep the connection open and answer nothing, until the client gives up.
            hanging.add(res);
            res.on('close', () => hanging.delete(res));
            return;
        case 'reset':
            req.socket.destroy();
            return;
        }
    };

    const readBody = (req) => new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > maxReportBytes) {
                reject(new Error('report too large'));
                req.destroy();
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
        req.on('error', reject);
    });

    const corsHeaders = {
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
        'Access-Control-Allow-Headers': 'Content-Type',
    };

    const handle = async (req, res) => {
        const host = String(req.headers.host ?? '').replace(/:\d+$/, '').toLowerCase();
        const target = req.url ?? '/';
        const url = new URL(target, 'https://stand-in.invalid');
        const entry = { t: Date.now(), method: req.method, host, path: target, ua: req.headers['user-agent'] ?? '' };

        if (url.pathname === '/__log' || url.pathname === '/__control') {
            if (req.method === 'OPTIONS')
                return send(res, 204, 'text/plain', '', corsHeaders);
            if (url.pathname === '/__log' && req.method === 'GET')
                return send(res, 200, 'application/x-ndjson', fs.existsSync(logFile) ? fs.readFileSync(logFile) : '', corsHeaders);
            if (url.pathname === '/__log' && req.method === 'POST') {
                let text;
                try {
                    text = await readBody(req);
                } catch {
                    return send(res, 413, 'text/plain', 'too large', corsHeaders);
                }
                let report = text;
                try {
                    report = JSON.parse(text);
                } catch {
                    // keep the text as it came
                }
                record({ ...entry, report });
                return send(res, 204, 'text/plain', '', corsHeaders);
            }
            if (url.pathname === '/__control' && req.method === 'POST') {
                try {
                    if (url.searchParams.has('version'))
                        versionMode = parseVersionMode(url.searchParams.get('version'));
                } catch (error) {
                    return send(res, 400, 'text/plain', String(error.message), corsHeaders);
                }
                // Answers still held open by the previous mode are let go.
                for (const held of hanging)
                    held.destroy();
                hanging.clear();
                record({ ...entry, control: Object.fromEntries(url.searchParams) });
                return send(res, 200, 'application/json', JSON.stringify({ version: versionMode }), corsHeaders);
            }
            if (url.pathname === '/__control' && req.method === 'GET')
                return send(res, 200, 'application/json', JSON.stringify({ version: versionMode }), corsHeaders);
            return send(res, 405, 'text/plain', 'method not allowed', corsHeaders);
        }

        record(entry);
        if (req.method !== 'GET' && req.method !== 'HEAD')
            return send(res, 405, 'text/plain', 'method not allowed');
        if (url.pathname === '/version.json')
            return answerVersion(req, res);
        const file = resolvePage(siteDirs, url.pathname);
        if (!file)
            return send(res, 404, 'text/plain; charset=utf-8', `not found: ${url.pathname}\n`);
        const type = contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
        return send(res, 200, type, req.method === 'HEAD' ? '' : fs.readFileSync(file));
    };

    const server = https.createServer({
        key: fs.readFileSync(certs.key),
        cert: fs.readFileSync(certs.cert),
    }, (req, res) => {
        handle(req, res).catch((error) => {
            if (!res.headersSent)
                send(res, 500, 'text/plain', String(error));
        });
    });
    // Keep-alive sockets would hold the process open at close.
    server.keepAliveTimeout = 1000;

    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(options.port ?? 443, options.address ?? '127.0.0.1', resolve);
    });
    const port = server.address().port;
    return {
        port,
        homeHost,
        logFile,
        certs,
        certDir,
        setVersionMode: (mode) => { versionMode = parseVersionMode(mode); },
        close: () => new Promise((resolve) => {
            for (const held of hanging)
                held.destroy();
            server.closeAllConnections();
            server.close(() => resolve());
        }),
    };
}

function parseArguments(argv)
{
    const options = { siteDirs: [] };
    const takes = { '--host': 'host', '--address': 'address', '--port': 'port', '--log': 'logFile',
        '--cert-dir': 'certDir', '--version': 'version', '--ready-file': 'readyFile', '--dir': 'certDir' };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        if (arg === '--site') {
            options.siteDirs.push(argv[++i]);
            continue;
        }
        const key = takes[arg];
        if (!key || i + 1 >= argv.length)
            throw new Error(`unknown or incomplete argument: ${arg}`);
        options[key] = argv[++i];
    }
    if (options.port !== undefined)
        options.port = Number(options.port);
    return options;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const argv = process.argv.slice(2);
    if (argv[0] === 'certs') {
        const options = parseArguments(argv.slice(1));
        if (!options.certDir)
            throw new Error('certs needs --dir DIR');
        const files = makeCertificates(options.certDir, options.host ?? 'vornik.example');
        process.stdout.write(`${files.caCert}\n`);
    } else {
        const options = parseArguments(argv);
        const standIn = await startStandIn(options);
        if (options.readyFile)
            fs.writeFileSync(options.readyFile, JSON.stringify({ port: standIn.port, log: standIn.logFile }));
        process.stderr.write(`stand-in: https://${standIn.homeHost}:${standIn.port}/ log ${standIn.logFile}\n`);
        const stop = () => standIn.close().then(() => process.exit(0));
        process.on('SIGTERM', stop);
        process.on('SIGINT', stop);
    }
}
