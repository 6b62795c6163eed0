/*
 * Holds the script that every frame runs at document start, kept as one self-invoking function in
 * a static string. Its invoke puts the URI-encoded command name into the bridge URL's path and
 * posts the arguments as a text/plain JSON body. Arguments that cannot be stringified reject
 * before any request is made, an error status rejects with the body text, and an empty success
 * body resolves to null. A failing defineProperty is swallowed, so the script goes on to install
 * its click listener, which cancels new-window clicks on web, mail and phone links and hands them
 * to the opener command.
 */
#include "page_scripts.h"

namespace platform::gtk {

// Everything the scripts rely on is captured when the document starts, before
// any page script can replace it.
static const char s_platform_page_script[] = R"JS((function () {
    'use strict';
    var fetchFunction = window.fetch.bind(window);
    var stringify = JSON.stringify;
    var parse = JSON.parse;
    var encode = encodeURIComponent;
    var reject = Promise.reject.bind(Promise);
    var defineProperty = Object.defineProperty;
    var invokeKey = Symbol.for('app-bridge.invoke');

    function invoke(command, args) {
        var body;
        try {
            body = stringify(args === undefined ? {} : args);
        } catch (error) {
            return reject(error);
        }
        return fetchFunction('app-bridge://localhost/' + encode(String(command)), {
            method: 'POST',
            body: body,
            headers: { 'Content-Type': 'text/plain' }
        }).then(function (response) {
            return response.text().then(function (text) {
                if (!response.ok)
                    throw text;
                return text.length ? parse(text) : null;
            });
        });
    }

    try {
        defineProperty(window, invokeKey, { value: invoke });
    } catch (error) {
    }

    // A link is an <a> or an image map's <area>: both carry href, protocol
    // and target. A click on an image map targets the area itself.
    function nearestLink(event) {
        var path = event.composedPath ? event.composedPath() : [];
        for (var i = 0; i < path.length; ++i) {
            var node = path[i];
            if (node && node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') && 'href' in node)
                return node;
        }
        return null;
    }

    window.addEventListener('click', function (event) {
        if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey)
            return;
        var link = nearestLink(event);
        if (!link)
            return;
        var target = link.target;
        if (!target) {
            var base = document.querySelector('base[target]');
            target = base ? base.target : '';
        }
        if (!link.href || !(target === '_blank' || event.ctrlKey || event.shiftKey))
            return;
        var protocol = link.protocol;
        if (protocol !== 'http:' && protocol !== 'https:' && protocol !== 'mailto:' && protocol !== 'tel:')
            return;
        event.preventDefault();
        invoke('plugin:opener|open_url', { url: link.href }).catch(function () { });
    });
})();
)JS";

// Returns the static array itself, so the pointer stays valid for the whole run and callers need
// not copy the text.
const char* platform_page_script()
{
    return s_platform_page_script;
}

} // namespace platform::gtk
