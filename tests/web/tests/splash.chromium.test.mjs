import { define } from '../suites/splash.mjs';

define('chromium');
