import { define } from '../suites/splash.mjs';

define('webkit');
