import { define } from '../suites/speed.mjs';

define('webkit');
