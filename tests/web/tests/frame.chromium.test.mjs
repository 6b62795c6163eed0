import { define } from '../suites/frame.mjs';

define('chromium');
