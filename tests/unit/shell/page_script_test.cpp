/*
 * Checks encode_json_string, which quotes UTF-8 text as a JSON string literal or returns nullopt
 * for malformed input. Also checks assemble_page_script, which in one pass fills the {{HOME_HOST}}
 * slot with the host as given and {{ZQ_CSS}} with the encoded style sheet. The built page_script
 * must carry the real home host and the encoded desktop style sheet, with no slot left.
 */
#include "constants.h"
#include "json_string.h"
#include "page_script.h"
#include "web/embedded.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vornik {
namespace {

using namespace std::string_literals;

TEST(JsonString, EncodesAsTheScriptExpects)
{
    struct Case {
        std::string text;
        std::string literal;
    };
    for (auto& [text, literal] : std::vector<Case> {
             { "", R"("")" },
             { "a{color:red}", R"("a{color:red}")" },
             { R"(say "hi" \o/)", R"("say \"hi\" \\o/")" },
             { "\b\t\n\f\r", R"("\b\t\n\f\r")" },
             { "\x01\x1f\x0b"s + '\0', R"("\u0001\u001f\u000b\u0000")" },
             { "\x7f", "\"\x7f\"" },
             { "a/b</style>", R"("a/b</style>")" },
             { "فورنيك", R"("فورنيك")" },
             { "\u2028\u2029", "\"\u2028\u2029\"" },
             { "\U0001F600", "\"\U0001F600\"" },
         }) {
        EXPECT_EQ(encode_json_string(text), literal) << text;
    }
}

TEST(JsonString, RefusesTextThatIsNotUtf8)
{
    for (std::string text : {
             "\x80"s, // lone continuation byte
             "a\xC3"s, // cut sequence
             "\xC0\xAF"s, // overlong "/"
             "\xE0\x80\xAF"s, // overlong
             "\xED\xA0\x80"s, // surrogate
             "\xF4\x90\x80\x80"s, // above U+10FFFF
             "\xFF"s,
         }) {
        EXPECT_EQ(encode_json_string(text), std::nullopt);
    }
}

TEST(PageScript, FillsBothSlotsVerbatim)
{
    auto script = assemble_page_script("if (h !== '{{HOME_HOST}}') return; const ZQ_CSS = {{ZQ_CSS}};", "vornik.example", "a{content:\"x\"}\n");
    EXPECT_EQ(script, R"(if (h !== 'vornik.example') return; const ZQ_CSS = "a{content:\"x\"}\n";)");
}

TEST(PageScript, StyleSheetThatCannotBeEncodedBecomesEmpty)
{
    auto script = assemble_page_script("const ZQ_CSS = {{ZQ_CSS}};", "vornik.example", "a{}\xFF");
    EXPECT_EQ(script, R"(const ZQ_CSS = "";)");
}

TEST(PageScript, InsertedTextIsNotSearchedAgain)
{
    // Traced: the host slot yields "{" + "{{ZQ_CSS}}" + "}", and the css slot yields
    // "\"{{HOME_HOST}}\"". The unknown {{OTHER}} and the dangling "{{" are left as they are.
    auto script = assemble_page_script("{{{HOME_HOST}}}{{ZQ_CSS}}{{OTHER}}{{", "{{ZQ_CSS}}", "{{HOME_HOST}}");
    EXPECT_EQ(script, R"({{{ZQ_CSS}}}"{{HOME_HOST}}"{{OTHER}}{{)");
}

TEST(PageScript, TheBuiltScriptCarriesTheHomeHostAndTheStyleSheet)
{
    auto script = page_script();
    EXPECT_EQ(script.find(HOME_HOST_SLOT), std::string::npos);
    EXPECT_EQ(script.find(ZQ_CSS_SLOT), std::string::npos);
    // Built by appending: a one-letter literal + string is misread by GCC 12
    // as an overlapping copy (-Wrestrict) in optimised builds.
    std::string quoted_host = "'";
    quoted_host.append(HOME_HOST).append("'");
    EXPECT_NE(script.find(quoted_host), std::string::npos);
    EXPECT_NE(script.find("const ZQ_CSS = " + *encode_json_string(web::desktop_css()) + ";"), std::string::npos);
}

} // namespace
} // namespace vornik
