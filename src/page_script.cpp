/*
 * Fills the page script template's two slots by scanning left to right for "{{". The style sheet
 * is encoded once up front, and everything between slots is copied unchanged.
 */
#include "page_script.h"

#include "constants.h"
#include "json_string.h"
#include "web/embedded.h"

namespace vornik {

std::string assemble_page_script(std::string_view script_template, std::string_view home_host, std::string_view css)
{
    std::string css_literal = encode_json_string(css).value_or("\"\"");

    std::string script;
    script.reserve(script_template.size() + css_literal.size());
    size_t at = 0;
    while (at < script_template.size()) {
        size_t slot = script_template.find("{{", at);
        if (slot == std::string_view::npos)
            break;
        auto rest = script_template.substr(slot);
        script.append(script_template.substr(at, slot - at));
        if (rest.starts_with(HOME_HOST_SLOT)) {
            script.append(home_host);
            at = slot + HOME_HOST_SLOT.size();
        } else if (rest.starts_with(ZQ_CSS_SLOT)) {
            script.append(css_literal);
            at = slot + ZQ_CSS_SLOT.size();
        } else {
            // An unknown "{{" gives up only one brace, so in "{{{HOME_HOST}}" the second brace
            // still starts the slot.
            script.push_back('{');
            at = slot + 1;
        }
    }
    // Copies whatever follows the last slot, or the whole template when it has no "{{".
    script.append(script_template.substr(std::min(at, script_template.size())));
    return script;
}

std::string page_script()
{
    return assemble_page_script(web::page_script_template(), HOME_HOST, web::desktop_css());
}

} // namespace vornik
