import { define } from '../suites/frame.mjs';

define('webkit');
