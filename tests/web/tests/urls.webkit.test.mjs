import { define } from '../suites/urls.mjs';

define('webkit');
