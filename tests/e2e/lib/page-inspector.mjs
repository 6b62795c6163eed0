// Runs script in a page of the real app through the web engine's own remote
// inspector, for pages that take no test code of their own (the embedded
// splash page). The app must be started with
// WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT in its environment; the engine
// then lists its pages at http://127.0.0.1:PORT/ and speaks the inspector
// protocol over a WebSocket per page. Node has no WebSocket client before
// version 22, so the little this needs of one is here.
import crypto from 'node:crypto';
import net from 'node:net';

// The page targets the inspector lists: [{ url, path }], `path` being the
// WebSocket path of the page.
export async function inspectablePages(port)
{
    const response = await fetch(`http://127.0.0.1:${port}/`);
    const html = await response.text();
    const pages = [];
    const target = /<div class="targeturl">(.*?)<\/div>.*?'\/socket\/(\d+)\/(\d+)\/WebPage'/gs;
    for (const match of html.matchAll(target))
        pages.push({ url: match[1], path: `/socket/${match[2]}/${match[3]}/WebPage` });
    return pages;
}

// A client WebSocket that sends and receives text messages.
function openWebSocket(port, path)
{
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1');
        let buffer = Buffer.alloc(0);
        let open = false;
        let fragments = [];
        let receive = null;
        const early = [];
        const send = (text) => {
            const payload = Buffer.from(text);
            let header;
            if (payload.length < 126) {
                header = Buffer.from([0x81, 0x80 | payload.length]);
            } else if (payload.length < 65536) {
                header = Buffer.from([0x81, 0x80 | 126, 0, 0]);
                header.writeUInt16BE(payload.length, 2);
            } else {
                header = Buffer.from([0x81, 0x80 | 127, 0, 0, 0, 0, 0, 0, 0, 0]);
                header.writeBigUInt64BE(BigInt(payload.length), 2);
            }
            // Clients mask every frame.
            const mask = crypto.randomBytes(4);
            socket.write(Buffer.concat([header, mask, payload.map((byte, i) => byte ^ mask[i % 4])]));
        };
        const deliver = (text) => (receive ? receive(text) : early.push(text));
        socket.on('error', (error) => (open ? deliver(null) : reject(error)));
        socket.on('close', () => deliver(null));
        socket.on('connect', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\n`
            + `Connection: Upgrade\r\nSec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\nSec-WebSocket-Version: 13\r\n\r\n`));
        socket.on('data', (data) => {
            buffer = Buffer.concat([buffer, data]);
            if (!open) {
                const end = buffer.indexOf('\r\n\r\n');
                if (end < 0)
                    return;
                const status = buffer.subarray(0, end).toString().split('\r\n')[0];
                buffer = buffer.subarray(end + 4);
                if (!/^HTTP\/1\.1 101\b/.test(status)) {
                    socket.destroy();
                    reject(new Error(`the inspector refused the page's socket: ${status}`));
                    return;
                }
                open = true;
                resolve({
                    send,
                    // Messages that came before a receiver was set are handed
                    // to it first; null stands for the end of the connection.
                    onMessage(handler) {
                        receive = handler;
                        for (const text of early.splice(0))
                            handler(text);
                    },
                    close: () => socket.destroy(),
                });
            }
            // Frames from the server: never masked; pings answered.
            for (;;) {
                if (buffer.length < 2)
                    return;
                const final = (buffer[0] & 0x80) !== 0;
                const opcode = buffer[0] & 0x0f;
                let length = buffer[1] & 0x7f;
                let offset = 2;
                if (length === 126) {
                    if (buffer.length < 4)
                        return;
                    length = buffer.readUInt16BE(2);
                    offset = 4;
                } else if (length === 127) {
                    if (buffer.length < 10)
                        return;
                    length = Number(buffer.readBigUInt64BE(2));
                    offset = 10;
                }
                if (buffer.length < offset + length)
                    return;
                const payload = buffer.subarray(offset, offset + length);
                buffer = buffer.subarray(offset + length);
                if (opcode === 0x9) {
                    socket.write(Buffer.concat([Buffer.from([0x8a, 0x80 | payload.length]), Buffer.alloc(4), payload]));
                } else if (opcode === 0x8) {
                    socket.destroy();
                    return;
                } else if (opcode === 0x1 || opcode === 0x0) {
                    fragments.push(payload);
                    if (final) {
                        deliver(Buffer.concat(fragments).toString());
                        fragments = [];
                    }
                }
            }
        });
    });
}

// Connects to one page. `evaluate(expression)` runs the expression in the
// page's own world and answers its value; a promise is waited for.
export async function inspectPage(port, page)
{
    const socket = await openWebSocket(port, page.path);
    const waiting = new Map();
    let next = 1;
    let target = null;
    let targetFound;
    const targetKnown = new Promise((resolve) => (targetFound = resolve));
    socket.onMessage((text) => {
        if (text === null) {
            for (const [, settle] of waiting)
                settle({ error: { message: 'the inspector connection ended' } });
            waiting.clear();
            return;
        }
        const message = JSON.parse(text);
        // The page's own agent sits behind a target: messages for it go
        // wrapped, and its answers come back wrapped.
        if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
            target = message.params.targetInfo.targetId;
            targetFound();
        } else if (message.method === 'Target.dispatchMessageFromTarget') {
            const inner = JSON.parse(message.params.message);
            waiting.get(inner.id)?.(inner);
            waiting.delete(inner.id);
        }
    });
    const command = async (method, params) => {
        await targetKnown;
        const id = next++;
        const answered = new Promise((resolve) => waiting.set(id, resolve));
        socket.send(JSON.stringify({ id: 100000 + id, method: 'Target.sendMessageToTarget',
            params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
        const answer = await answered;
        if (answer.error)
            throw new Error(`${method}: ${answer.error.message}`);
        if (answer.result.wasThrown)
            throw new Error(`${method}: the page threw ${JSON.stringify(answer.result.result)}`);
        return answer.result;
    };
    return {
        async evaluate(expression)
        {
            // Always a promise, so that its value comes back by value.
            const evaluated = await command('Runtime.evaluate', { expression: `Promise.resolve().then(() => (${expression}))` });
            const settled = await command('Runtime.awaitPromise', { promiseObjectId: evaluated.result.objectId, returnByValue: true });
            if (settled.wasThrown)
                throw new Error(`the page's promise was rejected: ${JSON.stringify(settled.result)}`);
            return settled.result.value;
        },
        close: () => socket.close(),
    };
}
