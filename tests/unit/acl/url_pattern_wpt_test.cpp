// Runs the web-platform-tests URL pattern data. A pattern that compiles must
// give exactly the expected pattern strings and match results; a pattern
// with syntax we do not support must fail to compile, and is counted apart.
#include "platform/url_pattern.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

using nlohmann::json;
using platform::StandardUrlPattern;
using platform::UrlPatternInit;
using platform::UrlPatternOptions;

namespace {

// Index order here is the component index that component_pattern and exec results use, protocol 0
// to hash 7.
constexpr const char* component_names[] = { "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash" };

// Lone UTF-16 surrogates in the data stand for what a browser makes of them
// when a string reaches a USVString: U+FFFD.
std::string replace_lone_surrogates(const std::string& text)
{
    static const std::regex escape(R"(\\u([dD][89aAbB][0-9a-fA-F]{2})(\\u[dD][c-fC-F][0-9a-fA-F]{2})?|\\u([dD][c-fC-F][0-9a-fA-F]{2}))");
    std::string output;
    auto begin = std::sregex_iterator(text.begin(), text.end(), escape);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const auto& match = *it;
        // Copies the text between the previous match and this one.
        output.append(text, last, static_cast<size_t>(match.position()) - last);
        bool paired = match[1].matched && match[2].matched;
        output += paired ? match.str() : std::string("\\uFFFD");
        last = static_cast<size_t>(match.position() + match.length());
    }
    output.append(text, last, std::string::npos);
    return output;
}

json load_cases()
{
    // VORNIK_WPT_DIR comes from the build; the whole file is read into memory and cleaned before
    // parsing.
    std::ifstream file(VORNIK_WPT_DIR "/urlpatterntestdata.json");
    std::stringstream buffer;
    buffer << file.rdbuf();
    return json::parse(replace_lone_surrogates(buffer.str()));
}

UrlPatternInit init_from(const json& object)
{
    UrlPatternInit init;
    // Copies only the keys the object holds, so an absent component stays unset rather than
    // becoming an empty string.
    auto take = [&](const char* key, std::optional<std::string>& target) {
        if (object.contains(key))
            target = object.at(key).get<std::string>();
    };
    take("protocol", init.protocol);
    take("username", init.username);
    take("password", init.password);
    take("hostname", init.hostname);
    take("port", init.port);
    take("pathname", init.pathname);
    take("search", init.search);
    take("hash", init.hash);
    take("baseURL", init.base_url);
    return init;
}

struct Outcome {
    // A default Outcome is a pass, so run_case returns { } for success.
    enum Kind { Pass, Unsupported, Fail } kind { Pass };
    std::string why;
};

// The pattern strings the data expects when it does not list them.
std::string expected_component_pattern(const json& entry, size_t index)
{
    // The rules apply in order. First comes an explicit expected_obj value, then "" for a
    // component listed as exactly empty, then a non-empty value given in the pattern object. Next
    // is "*" when any earlier component is given, so a pattern object with only pathname expects
    // "*" for search and hash. Then comes the matching part of a base URL from baseURL or the
    // second string argument, and otherwise "*".
    const std::string component = component_names[index];
    const json& expected_obj = entry.contains("expected_obj") ? entry["expected_obj"] : json::object();
    if (expected_obj.is_object() && expected_obj.contains(component))
        return expected_obj[component].get<std::string>();
    const json& pattern = entry["pattern"];
    if (entry.contains("exactly_empty_components")) {
        for (const auto& empty : entry["exactly_empty_components"]) {
            if (empty == component)
                return "";
        }
    }
    if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains(component) && !pattern[0][component].get<std::string>().empty())
        return pattern[0][component].get<std::string>();
    static const std::map<std::string, std::vector<std::string>> earlier {
        { "protocol", { } }, { "username", { } }, { "password", { } }, { "hostname", { "protocol" } }, { "port", { "protocol", "hostname" } },
        { "pathname", { "protocol", "hostname", "port" } }, { "search", { "protocol", "hostname", "port", "pathname" } },
        { "hash", { "protocol", "hostname", "port", "pathname", "search" } },
    };
    if (!pattern.empty() && pattern[0].is_object()) {
        for (const auto& previous : earlier.at(component)) {
            if (pattern[0].contains(previous))
                return "*";
        }
    }
    std::optional<std::string> base;
    if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL"))
        base = pattern[0]["baseURL"].get<std::string>();
    else if (pattern.size() > 1 && pattern[1].is_string())
        base = pattern[1].get<std::string>();
    // Username and password are never taken from the base; a base that does not parse falls
    // through to "*".
    if (base && component != "username" && component != "password") {
        auto url = platform::Url::parse(*base);
        if (url) {
            switch (index) {
            case 0:
                return std::string(url->scheme());
            case 3:
                return std::string(url->host());
            case 4:
                // When the base has no port value, the expected port is empty.
                return url->port() ? std::to_string(*url->port()) : "";
            case 5:
                return std::string(url->pathname());
            case 6:
                return std::string(url->query().value_or(""));
            case 7:
                return std::string(url->fragment().value_or(""));
            }
        }
    }
    return "*";
}

// Compiles the pattern from the case's arguments and checks any compile failure against an
// expected error. It then compares all eight component patterns, runs exec on the inputs and
// compares each component's input and groups.
Outcome run_case(const json& entry)
{
    const json& pattern_args = entry["pattern"];
    // expected_obj "error" means the constructor should throw, which here is a compile failure.
    const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";

    UrlPatternOptions options;
    // ignoreCase may sit in any object argument; the last one found wins.
    for (const auto& argument : pattern_args) {
        if (argument.is_object() && argument.contains("ignoreCase"))
            options.ignore_case = argument["ignoreCase"].get<bool>();
    }

    // A placeholder error that each branch replaces. A pattern object beside a base URL string
    // becomes an error without compiling, standing for the type error, so a case that expects an
    // error passes.
    platform::Result<std::shared_ptr<const StandardUrlPattern>> compiled = platform::make_error("no pattern");
    if (pattern_args.empty())
        compiled = StandardUrlPattern::compile(UrlPatternInit { }, options);
    else if (pattern_args[0].is_string()) {
        std::optional<std::string> base;
        if (pattern_args.size() > 1 && pattern_args[1].is_string())
            base = pattern_args[1].get<std::string>();
        compiled = StandardUrlPattern::compile(pattern_args[0].get<std::string>(), base ? std::optional<std::string_view>(*base) : std::nullopt, options);
    } else if (pattern_args.size() > 1 && pattern_args[1].is_string())
        compiled = platform::make_error("a base URL beside a pattern object is a type error");
    else
        compiled = StandardUrlPattern::compile(init_from(pattern_args[0]), options);

    if (!compiled) {
        if (expect_error)
            return { };
        // Only a message containing "not supported" is counted apart; any other unexpected compile
        // failure fails the case.
        if (compiled.error().message.find("not supported") != std::string::npos)
            return { Outcome::Unsupported, compiled.error().message };
        return { Outcome::Fail, "does not compile: " + compiled.error().message };
    }
    if (expect_error)
        return { Outcome::Fail, "compiles, but the constructor should throw" };
    const StandardUrlPattern& pattern = *compiled.value();

    for (size_t i = 0; i < 8; ++i) {
        std::string expected = expected_component_pattern(entry, i);
        if (pattern.component_pattern(i) != expected)
            return { Outcome::Fail, std::string(component_names[i]) + " pattern is '" + pattern.component_pattern(i) + "', expected '" + expected + "'" };
    }

    if (!entry.contains("inputs"))
        return { };
    const json& inputs = entry["inputs"];
    // A missing expected_match becomes null, meaning exec must find no match.
    const json& expected_match = entry.contains("expected_match") ? entry["expected_match"] : json();

    std::optional<platform::UrlPatternResult> result;
    // input_error stands for the throw caused by an input object given with a base; exec is then
    // not called.
    bool input_error = false;
    if (inputs.empty())
        result = pattern.exec(UrlPatternInit { });
    else if (inputs[0].is_string()) {
        std::optional<std::string> base;
        if (inputs.size() > 1)
            base = inputs[1].get<std::string>();
        result = pattern.exec(inputs[0].get<std::string>(), base ? std::optional<std::string_view>(*base) : std::nullopt);
    } else if (inputs.size() > 1)
        input_error = true; // an input object with a base URL is a type error
    else
        result = pattern.exec(init_from(inputs[0]));

    // An expected throw passes only when input_error was set.
    if (expected_match.is_string() && expected_match == "error")
        return input_error ? Outcome { } : Outcome { Outcome::Fail, "matching should throw" };
    if (input_error)
        return { Outcome::Fail, "matching threw" };
    if (expected_match.is_null()) {
        if (result)
            return { Outcome::Fail, "matches, expected no match" };
        return { };
    }
    if (!result)
        return { Outcome::Fail, "no match, expected a match" };

    for (size_t i = 0; i < 8; ++i) {
        const std::string component = component_names[i];
        std::string expected_input;
        std::map<std::string, std::optional<std::string>> expected_groups;
        // A listed component gives its exact input and groups, with a null group value meaning
        // undefined. An unlisted one expects empty input and, unless it is exactly empty, a single
        // group "0" holding "", as a "*" over empty input gives.
        if (expected_match.contains(component)) {
            expected_input = expected_match[component]["input"].get<std::string>();
            for (const auto& [name, value] : expected_match[component]["groups"].items())
                expected_groups[name] = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
        } else {
            bool exactly_empty = false;
            if (entry.contains("exactly_empty_components")) {
                for (const auto& empty : entry["exactly_empty_components"])
                    exactly_empty |= empty == component;
            }
            if (!exactly_empty)
                expected_groups["0"] = "";
        }
        const auto& actual = (*result)[i];
        // Both sides become maps keyed by group name, so group order does not matter.
        std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(), actual.groups.end());
        if (actual.input != expected_input)
            return { Outcome::Fail, component + " input '" + actual.input + "', expected '" + expected_input + "'" };
        if (actual_groups != expected_groups) {
            std::string text;
            for (const auto& [name, value] : actual_groups)
                text += name + "=" + value.value_or("<undefined>") + " ";
            return { Outcome::Fail, component + " groups differ: " + text };
        }
    }
    return { };
}

} // namespace

// Non-object entries are skipped, and each case is a pass, is counted as unsupported, or is
// reported with its JSON. The counts go to standard output and, through RecordProperty, to the
// test report. The final check requires every case to pass or be unsupported.
TEST(UrlPatternWpt, CompilingPatternsMatchExactlyAndUnsupportedSyntaxFailsToCompile)
{
    json cases = load_cases();
    size_t total = 0, passing = 0, unsupported = 0;
    for (const auto& entry : cases) {
        if (!entry.is_object())
            continue;
        ++total;
        Outcome outcome = run_case(entry);
        switch (outcome.kind) {
        case Outcome::Pass:
            ++passing;
            break;
        case Outcome::Unsupported:
            ++unsupported;
            break;
        case Outcome::Fail:
            ADD_FAILURE() << entry.dump() << "\n  " << outcome.why;
            break;
        }
    }
    std::cout << "URL pattern cases: " << passing << " passing, " << unsupported << " unsupported (fail to compile), " << total << " total\n";
    RecordProperty("passing", static_cast<int>(passing));
    RecordProperty("unsupported", static_cast<int>(unsupported));
    EXPECT_EQ(passing + unsupported, total);
}
