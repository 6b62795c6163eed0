// `cmake --install` lays out a desktop application: the program, its
// windowing module where the program finds it, a desktop entry named after
// the application's identifier that passes desktop-file-validate, and hicolor
// icons. The installed copy, started through a symbolic link as a launcher's
// PATH might hold it, reaches the splash page, and its launch-at-login entry
// names the installed program's real path.
// timeout: 150
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, assertEqual, env, log, requests, requireApp, skip, startApp, test, waitFor, waitForWindow, x } from '../lib/e2e.mjs';

const ENTRY = 'share/applications/com.veruzeze.desktop.desktop';
const ICONS = ['scalable/apps/com.veruzeze.desktop.svg', ...[16, 24, 32, 48, 64, 128, 256, 512].map((size) => `${size}x${size}/apps/com.veruzeze.desktop.png`)];

function install(prefix, { destdir } = {})
{
    const result = spawnSync('cmake', ['--install', env.buildDir, '--prefix', prefix],
        { encoding: 'utf8', env: { ...process.env, ...(destdir ? { DESTDIR: destdir } : {}) } });
    fs.appendFileSync(path.join(env.work, 'install.log'), `${result.stdout}${result.stderr}`);
    assertEqual(result.status, 0, `cmake --install --prefix ${prefix} ${destdir ? `with DESTDIR=${destdir}` : ''}: ${result.stderr}`);
    return result.stdout;
}

function filesUnder(root, relative = '')
{
    return fs.readdirSync(path.join(root, relative), { withFileTypes: true }).flatMap((item) => {
        const name = relative ? `${relative}/${item.name}` : item.name;
        return item.isDirectory() ? filesUnder(root, name) : [name];
    });
}

function entryKeys(text)
{
    return Object.fromEntries(text.split('\n').filter((line) => line.includes('=')).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
}

function checkLayout(root, exec)
{
    const at = (relative) => path.join(root, relative);
    assert(fs.statSync(at('bin/vornik')).mode & 0o111, 'the program is installed and executable');
    const modules = filesUnder(root).filter((file) => file.endsWith('/vornik/libvornik-gtk.so'));
    assertEqual(modules.length, 1, `one windowing module in the library folder: ${modules}`);
    assert(/^lib(64|\/[^/]+)?\/vornik\/libvornik-gtk\.so$/.test(modules[0]), `the module's place: ${modules[0]}`);
    for (const icon of ICONS)
        assert(fs.existsSync(at(`share/icons/hicolor/${icon}`)), `the icon ${icon}`);

    const entryFile = at(ENTRY);
    const validated = spawnSync('desktop-file-validate', [entryFile], { encoding: 'utf8' });
    assertEqual([validated.status, `${validated.stdout}${validated.stderr}`.trim()], [0, ''], 'desktop-file-validate finds nothing to say');
    const keys = entryKeys(fs.readFileSync(entryFile, 'utf8'));
    assertEqual(keys.Name, 'Vornik', 'the entry\'s name');
    assertEqual(keys.Icon, 'com.veruzeze.desktop', 'the entry\'s icon');
    assertEqual(keys.Exec, exec, 'the entry starts the installed program');
    return keys;
}

await test('installed into a prefix, with DESTDIR and without, and started from there', async () => {
    requireApp();
    if (!fs.existsSync(path.join(env.buildDir, 'cmake_install.cmake')))
        skip(`${env.buildDir} is not a configured build folder`);

    // A staged install for a package: everything under DESTDIR, and the
    // entry names the final place.
    const stage = path.join(env.work, 'stage');
    install('/opt/vornik', { destdir: stage });
    checkLayout(path.join(stage, 'opt/vornik'), '/opt/vornik/bin/vornik');

    // An install that runs, into a prefix that holds a space.
    const prefix = path.join(env.work, 'my apps');
    install(prefix);
    const keys = checkLayout(prefix, `"${prefix}/bin/vornik"`);

    // Started through a link of another name: the windows' class stays.
    const links = path.join(env.work, 'links');
    fs.mkdirSync(links, { recursive: true });
    fs.symlinkSync(path.join(prefix, 'bin/vornik'), path.join(links, 'vornik-desktop'));
    env.binary = path.join(links, 'vornik-desktop');
    const app = startApp([], { name: 'installed' });
    const main = await waitForWindow('فورنيك');
    await waitFor('the splash page\'s probe of the home host', () => requests({ host: env.homeHost, pathname: '/version.json' })[0]);
    const wmClass = x.prop(main, 'WM_CLASS') ?? '';
    log(`main window ${main}: ${wmClass}`);
    assertEqual(wmClass.replace(/^.*= /, '').split(', ').map((part) => JSON.parse(part))[1], keys.StartupWMClass, 'the window\'s class is the entry\'s StartupWMClass');

    // The first run switches launch at login on, naming the real program.
    const autostartEntry = path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'Vornik.desktop');
    const written = await waitFor('the autostart entry', () => fs.existsSync(autostartEntry) && fs.readFileSync(autostartEntry, 'utf8'));
    assert(written.includes(`\nExec="${prefix}/bin/vornik" --hidden\n`), `the autostart entry starts the installed program:\n${written}`);
    await app.kill();
});
