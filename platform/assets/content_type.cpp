// Content types of the local-content scheme, and the file signatures behind
// them. The signatures follow the browsers' sniffing rules (WHATWG MIME
// Sniffing) where those have them, and the formats' own magic numbers else.
#include "platform/local_scheme.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

using Bytes = std::span<const uint8_t>;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes at `offset` equal `pattern`; a '?' in the pattern's mask position
// accepts any byte.
bool matchesAt(Bytes body, size_t offset, std::string_view pattern, std::string_view anyMask = { })
{
    if (offset > body.size() || body.size() - offset < pattern.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i < anyMask.size() && anyMask[i] == '?')
            continue;
        if (body[offset + i] != static_cast<uint8_t>(pattern[i]))
            return false;
    }
    return true;
}

uint32_t bigEndian32(Bytes body, size_t offset)
{
    return static_cast<uint32_t>(body[offset]) << 24 | static_cast<uint32_t>(body[offset + 1]) << 16
        | static_cast<uint32_t>(body[offset + 2]) << 8 | body[offset + 3];
}

struct Signature {
    size_t offset;
    std::string_view pattern;
    std::string_view anyMask; // '?' where any byte will do
    std::string_view type;
};

using namespace std::string_view_literals;

// Fixed byte patterns. Where two could match, the longer comes first.
constexpr std::array fixedSignatures {
    // Images.
    Signature { 0, "\x89PNG\r\n\x1A\n"sv, { }, "image/png" },
    Signature { 0, "\xFF\xD8\xFF"sv, { }, "image/jpeg" },
    Signature { 0, "GIF87a"sv, { }, "image/gif" },
    Signature { 0, "GIF89a"sv, { }, "image/gif" },
    Signature { 0, "RIFF\0\0\0\0WEBPVP"sv, "____????"sv, "image/webp" },
    Signature { 0, "\0\0\1\0"sv, { }, "image/vnd.microsoft.icon" },
    Signature { 0, "\0\0\2\0"sv, { }, "image/vnd.microsoft.icon" }, // cursor
    Signature { 0, "BM"sv, { }, "image/bmp" },
    // Archives and compressed streams.
    Signature { 0, "PK\3\4"sv, { }, "application/zip" },
    Signature { 0, "\x1F\x8B\x08"sv, { }, "application/gzip" },
    Signature { 0, "BZh"sv, { }, "application/x-bzip2" },
    Signature { 0, "\xFD" "7zXZ\0"sv, { }, "application/x-xz" },
    Signature { 0, "7z\xBC\xAF\x27\x1C"sv, { }, "application/x-7z-compressed" },
    Signature { 0, "Rar!\x1A\x07\x01\0"sv, { }, "application/vnd.rar" },
    Signature { 0, "Rar!\x1A\x07\0"sv, { }, "application/vnd.rar" },
    Signature { 257, "ustar"sv, { }, "application/x-tar" },
    // Fonts.
    Signature { 0, "wOFF"sv, { }, "font/woff" },
    Signature { 0, "wOF2"sv, { }, "font/woff2" },
    Signature { 0, "\0\1\0\0"sv, { }, "font/ttf" },
    Signature { 0, "OTTO"sv, { }, "font/otf" },
    Signature { 0, "ttcf"sv, { }, "font/collection" },
    // Audio and video.
    Signature { 0, "ID3"sv, { }, "audio/mpeg" },
    Signature { 0, "OggS\0"sv, { }, "audio/ogg" },
    Signature { 0, "fLaC"sv, { }, "audio/flac" },
    Signature { 0, "RIFF\0\0\0\0WAVE"sv, "____????"sv, "audio/wav" },
    Signature { 0, "RIFF\0\0\0\0AVI "sv, "____????"sv, "video/x-msvideo" },
    Signature { 0, "FORM\0\0\0\0AIFF"sv, "____????"sv, "audio/aiff" },
    Signature { 0, "MThd\0\0\0\6"sv, { }, "audio/midi" },
    // Documents.
    Signature { 0, "%PDF-"sv, { }, "application/pdf" },
    Signature { 0, "{\\rtf"sv, { }, "application/rtf" },
    Signature { 0, "%!PS-Adobe-"sv, { }, "application/postscript" },
    // Executables.
    Signature { 0, "\x7F" "ELF"sv, { }, "application/x-executable" },
    Signature { 0, "\0asm\1\0\0\0"sv, { }, "application/wasm" },
    Signature { 0, "\xFE\xED\xFA\xCE"sv, { }, "application/x-mach-binary" },
    Signature { 0, "\xFE\xED\xFA\xCF"sv, { }, "application/x-mach-binary" },
    Signature { 0, "\xCE\xFA\xED\xFE"sv, { }, "application/x-mach-binary" },
    Signature { 0, "\xCF\xFA\xED\xFE"sv, { }, "application/x-mach-binary" },
    // Byte-order marks: text of no particular kind.
    Signature { 0, "\xEF\xBB\xBF"sv, { }, "text/plain" },
    Signature { 0, "\xFE\xFF"sv, { }, "text/plain" },
    Signature { 0, "\xFF\xFE"sv, { }, "text/plain" },
};

// A Windows executable: "MZ" and, where its header points, "PE\0\0".
bool isPortableExecutable(Bytes body)
{
    if (!matchesAt(body, 0, "MZ") || body.size() < 0x40)
        return false;
    uint32_t peOffset = static_cast<uint32_t>(body[0x3C]) | static_cast<uint32_t>(body[0x3D]) << 8
        | static_cast<uint32_t>(body[0x3E]) << 16 | static_cast<uint32_t>(body[0x3F]) << 24;
    return matchesAt(body, peOffset, "PE\0\0"sv);
}

// A universal Mach-O binary. Java class files share its magic number; there
// the next word is a class-file version (45 or more), here a count of
// architectures.
bool isUniversalMachO(Bytes body)
{
    return matchesAt(body, 0, "\xCA\xFE\xBA\xBE"sv) && body.size() >= 8 && bigEndian32(body, 4) < 45;
}

// An ISO base media file: its "ftyp" box names brands.
std::optional<std::string_view> isoMediaType(Bytes body)
{
    if (body.size() < 12 || !matchesAt(body, 4, "ftyp"))
        return std::nullopt;
    size_t boxSize = bigEndian32(body, 0);
    if (boxSize < 16 || boxSize % 4 || boxSize > body.size())
        boxSize = std::min<size_t>(body.size() & ~size_t(3), 16);
    auto brandIs = [&](size_t offset, std::string_view brand) { return matchesAt(body, offset, brand); };
    std::optional<std::string_view> type;
    for (size_t offset = 8; offset + 4 <= boxSize; offset += 4) {
        if (offset == 12)
            continue; // minor version, not a brand
        if (brandIs(offset, "avif") || brandIs(offset, "avis"))
            return "image/avif";
        if (!type && (brandIs(offset, "mp4") || brandIs(offset, "isom") || brandIs(offset, "iso2") || brandIs(offset, "avc1")
                || brandIs(offset, "M4V ")))
            type = "video/mp4";
        if (!type && brandIs(offset, "M4A "))
            type = "audio/mp4";
    }
    return type;
}

// Matroska and WebM: an EBML header whose DocType names the kind.
std::optional<std::string_view> matroskaType(Bytes body)
{
    if (!matchesAt(body, 0, "\x1A\x45\xDF\xA3"sv))
        return std::nullopt;
    size_t end = std::min<size_t>(body.size(), 64);
    for (size_t i = 4; i + 2 < end; ++i) {
        if (body[i] != 0x42 || body[i + 1] != 0x82)
            continue;
        // The DocType's size as an EBML variable-length number of one byte.
        uint8_t size = body[i + 2];
        if (!(size & 0x80))
            return std::nullopt;
        size_t length = size & 0x7F;
        if (matchesAt(body, i + 3, "webm") && length == 4)
            return "video/webm";
        if (matchesAt(body, i + 3, "matroska") && length == 8)
            return "video/x-matroska";
        return std::nullopt;
    }
    return std::nullopt;
}

// An MPEG audio layer III stream without a tag: a valid frame header, and
// another one where the first frame ends (unless the bytes end first).
std::optional<size_t> mp3FrameLength(Bytes body, size_t offset)
{
    if (offset + 4 > body.size() || body[offset] != 0xFF || (body[offset + 1] & 0xE0) != 0xE0)
        return std::nullopt;
    uint8_t version = (body[offset + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    uint8_t layer = (body[offset + 1] >> 1) & 3; // 1: layer III
    uint8_t bitrateIndex = body[offset + 2] >> 4;
    uint8_t rateIndex = (body[offset + 2] >> 2) & 3;
    bool padding = (body[offset + 2] >> 1) & 1;
    if (version == 1 || layer != 1 || !bitrateIndex || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr uint16_t mpeg1Bitrates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static constexpr uint16_t mpeg2Bitrates[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static constexpr uint32_t mpeg1Rates[] = { 44100, 48000, 32000 };
    uint32_t bitrate = (version == 3 ? mpeg1Bitrates : mpeg2Bitrates)[bitrateIndex] * 1000u;
    uint32_t rate = mpeg1Rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    return (version == 3 ? 144 : 72) * bitrate / rate + (padding ? 1 : 0);
}

bool isMp3WithoutTag(Bytes body)
{
    auto length = mp3FrameLength(body, 0);
    if (!length || *length < 4)
        return false;
    return *length + 4 > body.size() || mp3FrameLength(body, *length).has_value();
}

bool isMarkupWhitespace(uint8_t byte)
{
    return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

// HTML and XML as browsers recognise them: after leading white space, one of
// a few tags (any case) ended by a space or ">".
std::optional<std::string_view> markupType(Bytes body)
{
    size_t start = 0;
    while (start < body.size() && isMarkupWhitespace(body[start]))
        ++start;
    Bytes rest = body.subspan(start);

    static constexpr std::string_view htmlTags[] = { "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div",
        "<font", "<table", "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--" };
    for (std::string_view tag : htmlTags) {
        if (rest.size() <= tag.size())
            continue;
        bool equal = true;
        for (size_t i = 0; i < tag.size() && equal; ++i)
            equal = asciiLower(static_cast<char>(rest[i])) == tag[i];
        uint8_t terminator = rest[tag.size()];
        if (equal && (terminator == ' ' || terminator == '>'))
            return "text/html";
    }
    if (matchesAt(rest, 0, "<?xml"))
        return "text/xml";
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body)
{
    if (auto type = markupType(body))
        return type;
    for (const Signature& signature : fixedSignatures) {
        if (matchesAt(body, signature.offset, signature.pattern, signature.anyMask))
            return signature.type;
    }
    if (isPortableExecutable(body))
        return "application/vnd.microsoft.portable-executable";
    if (isUniversalMachO(body))
        return "application/x-mach-binary";
    if (auto type = isoMediaType(body))
        return type;
    if (auto type = matroskaType(body))
        return type;
    if (isMp3WithoutTag(body))
        return "audio/mpeg";
    return std::nullopt;
}

std::string_view content_type_for(std::string_view path, std::span<const uint8_t> body)
{
    size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    for (char& c : extension)
        c = asciiLower(c);

    if (extension == "css" || extension == "less" || extension == "sass" || extension == "styl")
        return "text/css";
    if (extension == "csv")
        return "text/csv";
    if (extension == "html")
        return "text/html";
    if (extension == "js" || extension == "mjs")
        return "text/javascript";
    if (extension == "json")
        return "application/json";
    if (extension == "jsonld")
        return "application/ld+json";
    if (extension == "svg")
        return "image/svg+xml";
    if (extension == "txt")
        return "text/plain";

    // A byte-order mark says only "text", which the extension can say better.
    if (auto sniffed = sniff_content_type(body); sniffed && *sniffed != "text/plain")
        return *sniffed;

    if (extension == "ico")
        return "image/vnd.microsoft.icon";
    if (extension == "mp4")
        return "video/mp4";
    if (extension == "rtf")
        return "application/rtf";
    if (extension == "bin")
        return "application/octet-stream";
    return "text/html";
}

} // namespace platform
