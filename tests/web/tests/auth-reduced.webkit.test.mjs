import { define } from '../suites/auth.mjs';

define('webkit', { reducedMotion: true });
