import { define } from '../suites/speed.mjs';

define('chromium');
