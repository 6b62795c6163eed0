// Domain to ASCII: UTS #46 processing through ICU, with the options browsers
// use for URLs (non-transitional, no STD3 rules, no hyphen or DNS length
// checks), followed by the forbidden domain code point check.
#include "host_parser.h"
#include "utf8.h"

#include <platform/url.h>

#include <unicode/uidna.h>

#include <vector>

namespace platform {

namespace {

const UIDNA* uts46()
{
    // An IDNA instance is immutable once opened and safe to share across
    // threads; it lives for the whole process.
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII
                | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// Errors that only the options left off would report: hyphen placement
// (CheckHyphens) and label or name length (VerifyDnsLength).
constexpr uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG
    | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> uts46_to_ascii(std::string_view domain)
{
    const UIDNA* idna = uts46();
    if (!idna || domain.size() > INT32_MAX / 4)
        return std::nullopt;
    std::vector<char> output(domain.size() * 2 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
            output.data(), static_cast<int32_t>(output.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            output.resize(static_cast<size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored_errors))
            return std::nullopt;
        return std::string(output.data(), static_cast<size_t>(length));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain)
{
    std::string result;
    bool ascii = true;
    for (char c : domain)
        ascii = ascii && static_cast<uint8_t>(c) < 0x80;

    if (ascii) {
        // An ASCII domain maps to its lower-case self under UTS #46 with
        // these options; its "xn--" labels pass through undecoded, as
        // browsers leave them, so ICU is not needed.
        result.assign(domain);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        std::optional<std::string> mapped = url_detail::is_valid_utf8(domain)
            ? uts46_to_ascii(domain)
            : uts46_to_ascii(url_detail::repair_utf8(domain));
        if (!mapped)
            return std::nullopt;
        result = std::move(*mapped);
    }

    if (result.empty())
        return std::nullopt;
    for (char c : result) {
        if (url_detail::is_forbidden_domain_code_point(static_cast<uint8_t>(c)))
            return std::nullopt;
    }
    return result;
}

} // namespace platform
