import { define } from '../suites/sheet.mjs';

define('webkit', { reducedMotion: true });
