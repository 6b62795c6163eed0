import { define } from '../suites/auth.mjs';

define('chromium');
