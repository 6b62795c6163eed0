/*
 * Tests platform::content_type_for, which picks a MIME type from a path and the file's leading
 * bytes, and platform::sniff_content_type, which uses the bytes alone. Some extensions decide by
 * themselves, matched without regard to case, whatever the bytes hold. For other paths a
 * recognised signature wins. Only without one does an extension's fallback apply, and failing that
 * the result is text/html. Near-miss bodies check that the sniffer looks past a leading magic
 * value, for example for a following byte, a second frame or a document type.
 */
#include "fixtures.h"

#include "platform/local_scheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace std::string_literals;

// Copies the string's bytes; callers use std::string literals (the s suffix) so that embedded NUL
// bytes survive.
std::vector<uint8_t> raw(std::string text)
{
    return { text.begin(), text.end() };
}

// Bytes at an offset, zeros before.
std::vector<uint8_t> at(size_t offset, std::string text)
{
    // The zero bytes fill the space before the offset, so the text starts exactly at that index.
    std::vector<uint8_t> bytes(offset, 0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

std::vector<uint8_t> portableExecutable()
{
    // A minimal executable layout: "MZ" at the start, and the byte at 0x3C giving 0x40 as the
    // offset where "PE" sits.
    std::vector<uint8_t> bytes(0x80, 0);
    bytes[0] = 'M', bytes[1] = 'Z', bytes[0x3C] = 0x40;
    bytes[0x40] = 'P', bytes[0x41] = 'E';
    return bytes;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(ContentType, SomeExtensionsDecideAlone)
{
    // Every case gets a PNG signature as its body, showing that these extensions ignore what the
    // bytes say.
    const std::vector<uint8_t> png = raw("\x89PNG\r\n\x1A\n....");
    const std::pair<const char*, const char*> cases[] = {
        { "a.css", "text/css" }, { "A.CSS", "text/css" }, { "a.less", "text/css" }, { "a.sass", "text/css" },
        { "a.styl", "text/css" }, { "a.csv", "text/csv" }, { "index.html", "text/html" }, { "a.js", "text/javascript" },
        { "a.mjs", "text/javascript" }, { "a.json", "application/json" }, { "a.jsonld", "application/ld+json" },
        { "a.svg", "image/svg+xml" }, { "a.txt", "text/plain" }, { "dir.v2/a.Js", "text/javascript" },
    };
    for (auto [path, type] : cases)
        EXPECT_EQ(platform::content_type_for(path, png), type) << path;
}

TEST(ContentType, OtherExtensionsFollowTheFileSignature)
{
    // "ustar" followed by a NUL and "00" at offset 257, padded to a 512-byte block.
    std::vector<uint8_t> tar = at(257, "ustar\0" "00"s);
    tar.resize(512);
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        // Images.
        { raw("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s), "image/png" },
        { raw("\xFF\xD8\xFF\xE0\0\x10JFIF"s), "image/jpeg" },
        { raw("GIF89a\x01\0\x01\0"s), "image/gif" },
        { raw("GIF87a"), "image/gif" },
        { raw("RIFF\x24\0\0\0WEBPVP8 "s), "image/webp" },
        { raw("BM\x36\0\0\0"s), "image/bmp" },
        { raw("\0\0\1\0\1\0\x20\x20"s), "image/vnd.microsoft.icon" },
        { raw("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf"s), "image/avif" },
        { raw("\0\0\0\x1C" "ftypmif1\0\0\0\0mif1avifmiaf"s), "image/avif" },
        // Archives.
        { raw("PK\3\4\x14\0"s), "application/zip" },
        { raw("\x1F\x8B\x08\0\0\0\0\0"s), "application/gzip" },
        { raw("BZh91AY&SY"), "application/x-bzip2" },
        { raw("\xFD" "7zXZ\0\0\4"s), "application/x-xz" },
        { raw("7z\xBC\xAF\x27\x1C\0\4"s), "application/x-7z-compressed" },
        { raw("Rar!\x1A\x07\0"s), "application/vnd.rar" },
        { raw("Rar!\x1A\x07\x01\0"s), "application/vnd.rar" },
        { tar, "application/x-tar" },
        // Fonts.
        { raw("wOFF\0\1\0\0"s), "font/woff" },
        { raw("wOF2\0\1\0\0"s), "font/woff2" },
        { raw("\0\1\0\0\0\x0F\0\x80"s), "font/ttf" },
        { raw("OTTO\0\x0B\0\x80"s), "font/otf" },
        // Audio and video.
        { raw("ID3\4\0\0\0\0\0\0"s), "audio/mpeg" },
        { raw("\xFF\xFB\x90\x64"s), "audio/mpeg" }, // one frame header, the bytes end within the frame
        { raw("OggS\0\2\0\0"s), "audio/ogg" },
        { raw("fLaC\0\0\0\x22"s), "audio/flac" },
        { raw("RIFF\x24\x08\0\0WAVEfmt "s), "audio/wav" },
        { raw("\0\0\0\x20" "ftypisom\0\0\2\0isomiso2avc1mp41"s), "video/mp4" },
        { raw("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom"s), "video/mp4" },
        { raw("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08\x42\x82\x84webm"s), "video/webm" },
        { raw("\x1A\x45\xDF\xA3\xA3\x42\x86\x81\x01\x42\x82\x88matroska"s), "video/x-matroska" },
        // Documents.
        { raw("%PDF-1.7\n"), "application/pdf" },
        { raw("{\\rtf1\\ansi"), "application/rtf" },
        // Executables.
        { raw("\x7F" "ELF\2\1\1\0"s), "application/x-executable" },
        { portableExecutable(), "application/vnd.microsoft.portable-executable" },
        { raw("\xCF\xFA\xED\xFE\x07\0\0\x01"s), "application/x-mach-binary" },
        { raw("\xCA\xFE\xBA\xBE\0\0\0\2"s), "application/x-mach-binary" },
        { raw("\0asm\1\0\0\0"s), "application/wasm" },
        // Markup.
        { raw("<!DOCTYPE html><html>"), "text/html" },
        { raw(" \r\n\t<HTML lang=ar>"), "text/html" },
        { raw("<!-- note -->"), "text/html" },
        { raw("<p>text</p>"), "text/html" },
        { raw("<?xml version=\"1.0\"?><feed/>"), "text/xml" },
    };
    // Every body is given under "file.dat", an extension with no type of its own, so only the
    // signature decides.
    for (const auto& [body, type] : cases)
        EXPECT_EQ(platform::content_type_for("file.dat", body), type) << type;
}

TEST(ContentType, WithoutASignatureTheExtensionDecides)
{
    const std::vector<uint8_t> unknown = raw("just some words");
    // A UTF-8 byte-order mark, which the cases below show is not enough on its own to choose a
    // type.
    const std::vector<uint8_t> byteOrderMark = raw("\xEF\xBB\xBFtext"s);
    struct Case {
        const char* path;
        std::vector<uint8_t> body;
        const char* type;
    };
    // Only some extensions (ico, mp4, rtf, bin here) have a fallback type; .png and .woff2 without
    // their signature, and paths with no extension or an empty one, fall to text/html.
    const Case cases[] = {
        { "a.ico", unknown, "image/vnd.microsoft.icon" },
        { "A.ICO", { }, "image/vnd.microsoft.icon" },
        { "a.mp4", unknown, "video/mp4" },
        { "a.rtf", unknown, "application/rtf" },
        { "a.bin", unknown, "application/octet-stream" },
        { "a.png", unknown, "text/html" },
        { "a.woff2", { }, "text/html" },
        { "README", unknown, "text/html" },
        { "a.", unknown, "text/html" },
        // A byte-order mark only says "text": the extension decides.
        { "a.bin", byteOrderMark, "application/octet-stream" },
        { "a.dat", raw("\xFF\xFEt\0"s), "text/html" },
        // A sniffed type beats the extension's fallback.
        { "a.ico", raw("\x89PNG\r\n\x1A\n"s), "image/png" },
        // Near misses of signatures.
        { "a.dat", raw("<abbr>x</abbr>"), "text/html" },
        { "a.bin", raw("<html"), "application/octet-stream" }, // no byte after the tag
        { "a.bin", raw("MZ this is not a program, it only starts like one................................"), "application/octet-stream" },
        { "a.bin", raw("\xCA\xFE\xBA\xBE\0\0\0\x34"s), "application/octet-stream" }, // a Java class file
        { "a.bin", raw("\xFF\xFB\x90\x64"s + std::string(413, '\0') + "zzzz"), "application/octet-stream" }, // no second frame
        { "a.bin", raw("\x1A\x45\xDF\xA3\x84\x42\x82\x84riff"s), "application/octet-stream" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::content_type_for(c.path, c.body), c.type) << c.path << " " << c.body.size();
}

TEST(ContentType, RecognisesRealFiles)
{
    const std::string icons = VORNIK_ICONS_DIR;
    EXPECT_EQ(platform::sniff_content_type(readFile(icons + "/32x32.png")), "image/png");
    EXPECT_EQ(platform::sniff_content_type(readFile(icons + "/icon.ico")), "image/vnd.microsoft.icon");
    // /proc/self/exe is the running test binary, which must be recognised as an executable.
    EXPECT_EQ(platform::sniff_content_type(readFile("/proc/self/exe")), "application/x-executable");
    // Compressed output carries no signature, so sniffing yields no type at all rather than a
    // default.
    EXPECT_EQ(platform::sniff_content_type(fixtures::brotli("no signature")), std::nullopt);
}

} // namespace
