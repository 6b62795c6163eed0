import { define } from '../suites/opener.mjs';

define('chromium');
