// The stand-in home host's client side, shared by its application pages.
//  - A client-side router published as window.next.router, the way the real
//    site publishes its own. It records every prefetch in the page
//    (window.__standIn.prefetches) and reports it to the server (POST /__log).
//  - In-site links are followed with history.pushState, like the real site's
//    router does, so the page script sees route changes within the document.
//  - The application shell (header and side navigation, main area with a card)
//    is drawn by this script for every route page.
(function () {
    'use strict';

    function report(data) {
        try {
            fetch('/__log', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: JSON.stringify(data), keepalive: true }).catch(() => {});
        } catch (e) {
        }
    }

    const standIn = window.__standIn = { prefetches: [], report };

    window.next = {
        router: {
            prefetch(href, options) {
                const kind = options && options.kind !== undefined ? options.kind : null;
                standIn.prefetches.push({ href, kind, args: arguments.length, at: Date.now() });
                report({ event: 'prefetch', href, kind });
                return Promise.resolve();
            },
            push(href) {
                history.pushState({}, '', href);
                render();
                return Promise.resolve(true);
            },
        },
    };

    // Twenty distinct in-site pages in the navigation areas, mixed with links
    // that must never be prefetched.
    const HEADER_LINKS = [
        ['/dashboard', 'الرئيسية'], ['/projects', 'المشاريع'], ['/clients', 'العملاء'],
        ['/invoices', 'الفواتير'], ['/messages', 'الرسائل'], ['/settings', 'الإعدادات'],
    ];
    const SIDE_LINKS = [
        ['#top', 'لفوق'], ['/dashboard', 'الرئيسية'],
        ['/projects?tab=1', 'جارية'], ['/projects?tab=2', 'متأخرة'], ['mailto:help@vornik.example', 'راسلنا'],
        ['/projects?tab=3', 'خلصت'], ['/projects?tab=4', 'مؤرشفة'], ['https://elsewhere.example/blog', 'المدونة'],
        ['/clients?sort=name', 'بالاسم'], ['/clients?sort=recent', 'الأحدث'], ['/files/report.pdf', 'تقرير PDF'],
        ['/invoices?status=paid', 'مدفوعة'], ['/invoices?status=due', 'مستحقة'], ['/logout', 'خروج'],
        ['/messages?box=archive', 'الأرشيف'], ['/api/status', 'الحالة'], ['/settings?section=profile', 'الملف'],
        ['tel:+201000000000', 'اتصل'], ['/settings?section=billing', 'الدفع'], ['/settings?section=security', 'الأمان'],
        ['/reports', 'التقارير'], ['/calendar', 'التقويم'],
    ];

    function link([href, text]) {
        const a = document.createElement('a');
        a.href = href;
        a.textContent = text;
        return a;
    }

    function drawShell() {
        if (document.querySelector('.app-shell'))
            return;
        const shell = document.createElement('div');
        shell.className = 'app-shell';
        const header = document.createElement('header');
        const brand = document.createElement('strong');
        brand.textContent = 'فورنيك';
        const nav = document.createElement('nav');
        HEADER_LINKS.forEach((l) => nav.appendChild(link(l)));
        header.append(brand, nav);
        const aside = document.createElement('aside');
        aside.setAttribute('data-sidebar', '');
        SIDE_LINKS.forEach((l) => aside.appendChild(link(l)));
        const main = document.createElement('main');
        main.innerHTML = '<h1 data-route></h1><p data-tab></p>'
            + '<div class="card"><h2>آخر النشاط</h2><p>مفيش جديد النهارده.</p>'
            + '<a href="/projects?tab=2" data-in-site>المشاريع المتأخرة</a></div>';
        const footer = document.createElement('footer');
        footer.innerHTML = '<a href="/help">مساعدة</a> <a href="/terms">الشروط</a>';
        shell.append(header, aside, main, footer);
        document.body.appendChild(shell);
    }

    function render() {
        const heading = document.querySelector('[data-route]');
        if (heading)
            heading.textContent = location.pathname + location.search;
        const tab = document.querySelector('[data-tab]');
        if (tab) {
            const value = new URLSearchParams(location.search).get('tab');
            tab.textContent = value ? 'التبويب ' + value : '';
            tab.setAttribute('data-tab', value || '');
        }
        document.dispatchEvent(new CustomEvent('standin:route'));
    }

    // Follows in-site links inside the document, as the site's router does.
    document.addEventListener('click', (event) => {
        if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey)
            return;
        const a = event.target && event.target.closest ? event.target.closest('a[href]') : null;
        if (!a || a.target || a.hasAttribute('download') || a.hasAttribute('data-full'))
            return;
        const url = new URL(a.href);
        if (url.origin !== location.origin || /\.[a-z0-9]{2,5}$/i.test(url.pathname) || /^\/(logout|api\/)/.test(url.pathname))
            return;
        event.preventDefault();
        if (url.href !== location.href)
            window.next.router.push(url.pathname + url.search + url.hash);
    });
    window.addEventListener('popstate', render);

    if (document.body && document.body.hasAttribute('data-app')) {
        drawShell();
        render();
    }
})();
