// An autostart entry that the desktop switched off (its settings write
// Hidden=true, or X-GNOME-Autostart-enabled=false, into the entry) shows the
// tray's launch-at-login item unchecked; choosing it switches launch at login
// on again with a fresh entry.
// timeout: 150
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, chooseTrayMenuEntry, env, flagPath, log, requireApp, startApp, startTrayer, test, waitFor, waitForTrayIcon, waitForWindow } from '../lib/e2e.mjs';

const MENU = { auto: 2, quit: -1 };
const autostartEntry = path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'Vornik.desktop');

for (const switchedOff of ['Hidden=true', 'X-GNOME-Autostart-enabled=false']) {
    await test(`an entry with ${switchedOff} is off, and choosing the item switches it on`, async () => {
        requireApp();
        // Not the first run: the app registers nothing by itself.
        fs.mkdirSync(env.configDir, { recursive: true });
        fs.writeFileSync(flagPath('autostart-init'), '1');
        const executable = fs.realpathSync(env.binary);
        const fresh = `[Desktop Entry]\nType=Application\nName=Vornik\nExec=${executable} --hidden\nX-GNOME-Autostart-enabled=true\n`;
        fs.mkdirSync(path.dirname(autostartEntry), { recursive: true });
        fs.writeFileSync(autostartEntry, `${fresh.replace('X-GNOME-Autostart-enabled=true\n', '')}${switchedOff}\n`);

        const panel = await startTrayer();
        const app = startApp([], { name: switchedOff.replace(/=.*/, '') });
        await waitForWindow('فورنيك');
        const icon = await waitForTrayIcon(panel);

        // A checked item would become unchecked and remove the entry; an
        // unchecked one becomes checked and writes it afresh.
        await chooseTrayMenuEntry(icon, MENU.auto);
        const written = await waitFor('a fresh autostart entry', () => {
            const text = fs.existsSync(autostartEntry) ? fs.readFileSync(autostartEntry, 'utf8') : null;
            return text === null || !text.includes(switchedOff) ? { text } : null;
        }, { timeout: 10000 });
        log(`entry now: ${JSON.stringify(written.text)}`);
        assert(written.text !== null, 'the entry was removed: the item showed launch at login as on');
        assertEqual(written.text, fresh, 'the fresh entry');

        await chooseTrayMenuEntry(icon, MENU.quit);
        assertEqual(await app.waitExit(15000), { code: 0, signal: null }, 'quit ends the app with status 0');
    });
}
