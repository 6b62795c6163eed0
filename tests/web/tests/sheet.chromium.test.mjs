import { define } from '../suites/sheet.mjs';

define('chromium');
