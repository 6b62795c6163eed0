/*
 * Tests the embedded asset table and its perfect-hash slot function against the independent
 * reference in fixtures.h. The slot tests compare platform::perfect_hash_slot with
 * fixtures::reference_slot over a grid of hash keys, displacement tables, entry counts and keys.
 * The table tests build a fixtures::Table, whose entries sit where fixtures::place puts them, and
 * check two things. Hits must decode back to the original text. Near-miss keys and undecodable
 * entries must give no value. Further tests cover iteration order, CSP hash lists made of the
 * global hashes followed by the page's own, and the program's one-entry table from
 * make_embedded_asset_table.
 */
#include "fixtures.h"
#include "perfect_hash.h"

#include "web/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using fixtures::bytes;
using fixtures::text;

// Reads the whole file as raw bytes; a path that cannot be opened yields an empty string, which
// the splash-page test rejects before comparing.
std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(PerfectHash, SlotFollowsTheHashAndDisplacements)
{
    // One all-zero pair, one non-zero pair, and three pairs with values at the 32-bit limits, so
    // both the pair selector (g modulo the pair count) and unsigned wraparound in d2 + f1 * d1 +
    // f2 are exercised.
    const std::vector<std::vector<std::pair<uint32_t, uint32_t>>> tables = {
        { { 0, 0 } },
        { { 3, 7 } },
        { { 1, 0 }, { 0xffffffff, 0x80000000 }, { 12345, 678 } },
    };
    // The empty key and a key longer than one 8-byte block exercise the reference's padding of the
    // length-prefixed message to whole 8-byte words.
    const std::string_view keys[] = { "", "/index.html", "/a", "/a/very/long/path/with/more/than/one/block.css" };
    for (uint64_t hashKey : { 0ull, 1ull, 0xfedcba9876543210ull }) {
        for (const auto& displacements : tables) {
            // Entry counts 1, 5 and 1000 check the final modulo; with 1 entry every key must land
            // in slot 0.
            for (size_t entries : { size_t(1), size_t(5), size_t(1000) }) {
                for (std::string_view key : keys) {
                    EXPECT_EQ(platform::perfect_hash_slot(hashKey, displacements, entries, key),
                        fixtures::reference_slot(hashKey, displacements, entries, key))
                        << key << " with " << displacements.size() << " pairs, " << entries << " entries";
                }
            }
        }
    }
}

TEST(PerfectHash, EmptyTablesHaveNoSlot)
{
    const std::pair<uint32_t, uint32_t> pair[] = { { 0, 0 } };
    // No displacement pairs means nothing for g to select, so the slot function must report no
    // slot.
    EXPECT_FALSE(platform::perfect_hash_slot(0, { }, 1, "/index.html"));
    // Zero entries likewise leave no slot, even though a pair exists.
    EXPECT_FALSE(platform::perfect_hash_slot(0, pair, 0, "/index.html"));
}

TEST(EmbeddedAssetTable, FindsEveryKeyOfATableAndOnlyThose)
{
    fixtures::Table files({
        { "/index.html", fixtures::brotli("<!doctype html><p>home</p>") },
        { "/about.html", fixtures::brotli("<!doctype html><p>about</p>") },
        { "/style.css", fixtures::brotli("p { color: red }") },
        { "/docs/index.html", fixtures::brotli("<!doctype html><p>docs</p>") },
    });
    auto table = files.table();
    // With four keys place starts at two pairs, so this guards that the pair selector actually
    // matters in the lookups below.
    ASSERT_GT(table.displacements.size(), 1u);

    EXPECT_EQ(text(table.lookup("/index.html").value()), "<!doctype html><p>home</p>");
    EXPECT_EQ(text(table.lookup("/about.html").value()), "<!doctype html><p>about</p>");
    EXPECT_EQ(text(table.lookup("/style.css").value()), "p { color: red }");
    EXPECT_EQ(text(table.lookup("/docs/index.html").value()), "<!doctype html><p>docs</p>");

    // Each miss still hashes to one of the four occupied slots, so only a comparison of the whole
    // key, length included, rejects it; the last one is "/style.css" plus a NUL, 11 bytes.
    const std::string_view misses[] = { "", "/", "index.html", "/index.htm", "/index.html ", "/INDEX.HTML", "/docs",
        std::string_view("/style.css\0", 11) };
    for (std::string_view miss : misses)
        EXPECT_FALSE(table.lookup(miss)) << miss;
}

TEST(EmbeddedAssetTable, SingleEntryTableComparesTheKey)
{
    // With a single entry every key maps to slot 0, so rejecting "/index.htmlx" and "/index.htm"
    // rests entirely on the key comparison.
    fixtures::Table files({ { "/index.html", fixtures::brotli("page") } }, 0xabcdef);
    auto table = files.table();
    EXPECT_EQ(text(table.lookup("/index.html").value()), "page");
    EXPECT_FALSE(table.lookup("/index.htmlx"));
    EXPECT_FALSE(table.lookup("/index.htm"));
}

TEST(EmbeddedAssetTable, EmptyTablesFindNothing)
{
    std::vector<uint8_t> stored = fixtures::brotli("page");
    const platform::EmbeddedAsset entries[] = { { "/index.html", stored } };
    const std::pair<uint32_t, uint32_t> pairs[] = { { 0, 0 } };

    // Constructor arguments are hash key, displacement pairs, entries, global CSP hashes and page
    // map, as fixtures::Table::table passes them; here entries exist but no pairs.
    platform::EmbeddedAssetTable noPairs(0, { }, entries, { }, { });
    EXPECT_FALSE(noPairs.lookup("/index.html"));
    // Pairs but no entries; like the empty cases of perfect_hash_slot, both tables must find
    // nothing.
    platform::EmbeddedAssetTable noEntries(0, pairs, { }, { }, { });
    EXPECT_FALSE(noEntries.lookup("/index.html"));
}

TEST(EmbeddedAssetTable, UndecodableEntryIsAMiss)
{
    // Dropping the last 3 bytes of the compressed stream leaves a truncated stream the decoder
    // must reject.
    std::vector<uint8_t> whole = fixtures::brotli(std::string(5000, 'x') + "tail");
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);
    // "/raw.html" holds uncompressed bytes and "/ok.html" the intact stream, so any miss comes
    // from failed decoding, not from the table's placement.
    fixtures::Table files({ { "/cut.html", cut }, { "/raw.html", bytes("<p>not compressed</p>") }, { "/ok.html", whole } });
    auto table = files.table();
    EXPECT_FALSE(table.lookup("/cut.html"));
    EXPECT_FALSE(table.lookup("/raw.html"));
    EXPECT_TRUE(table.lookup("/ok.html"));
}

TEST(EmbeddedAssetTable, IteratesStoredBytesInTableOrder)
{
    fixtures::Table files({ { "/a.html", fixtures::brotli("a") }, { "/b.css", fixtures::brotli("b") }, { "/c.js", fixtures::brotli("c") } });
    auto table = files.table();
    std::vector<std::string> seen;
    // iterate hands over the stored compressed spans, not decoded text; the pointer check shows
    // they are the table's own bytes, visited in asset_entries (slot) order.
    table.iterate([&](std::string_view key, std::span<const uint8_t> stored) {
        seen.emplace_back(key);
        EXPECT_EQ(stored.data(), table.asset_entries[seen.size() - 1].compressed_bytes.data()) << key;
    });
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], table.asset_entries[i].key);
}

TEST(EmbeddedAssetTable, CspHashesAreGlobalThenThePagesOwn)
{
    fixtures::Table files({ { "/index.html", fixtures::brotli("i") } });
    const std::string_view global[] = { "'sha256-global1'", "'sha256-global2'" };
    const std::string_view indexHashes[] = { "'sha256-index'" };
    const std::string_view aboutHashes[] = { "'sha256-about1'", "'sha256-about2'" };

    // The page map is a perfect-hash map of its own, keyed like the table.
    uint64_t pageKey = files.hash_key();
    // place gives the displacement pairs and each page's slot, so pages are stored at those slots
    // rather than in list order.
    fixtures::Placement placement = fixtures::place(pageKey, { "/index.html", "/about.html" });
    std::vector<platform::CspHashEntry> pages(2);
    pages[placement.slots[0]] = { "/index.html", indexHashes };
    pages[placement.slots[1]] = { "/about.html", aboutHashes };
    const auto& pagePairs = placement.displacements;
    // The page map uses the file table's hash key, matching how the program's table is checked
    // below.
    auto table = files.table(global, platform::CspHashMap { pageKey, pagePairs, pages });

    using List = std::vector<std::string_view>;
    EXPECT_EQ(table.csp_hashes_for_page("/index.html"), (List { global[0], global[1], indexHashes[0] }));
    EXPECT_EQ(table.csp_hashes_for_page("/about.html"), (List { global[0], global[1], aboutHashes[0], aboutHashes[1] }));
    // A page absent from the map gets only the global hashes.
    EXPECT_EQ(table.csp_hashes_for_page("/other.html"), (List { global[0], global[1] }));

    // A default CspHashMap holds no pages, so every page gets the globals alone.
    auto withoutPages = files.table(global);
    EXPECT_EQ(withoutPages.csp_hashes_for_page("/index.html"), (List { global[0], global[1] }));
}

// The program's own table: the splash page, and nothing else.
TEST(ProgramAssetTable, HoldsTheSplashPageOnly)
{
    platform::EmbeddedAssetTable table = vornik::make_embedded_asset_table();
    ASSERT_EQ(table.asset_entries.size(), 1u);
    EXPECT_EQ(table.asset_entries[0].key, "/index.html");
    // The single all-zero pair sends every key to slot 0 of the one entry.
    ASSERT_EQ(table.displacements.size(), 1u);
    EXPECT_EQ(table.displacements[0], (std::pair<uint32_t, uint32_t> { 0, 0 }));
    EXPECT_EQ(table.page_csp_hashes.hash_key, table.hash_key);
    EXPECT_TRUE(table.csp_hashes_for_page("/index.html").empty());

    // VORNIK_SPLASH_PAGE is a file path given at build time; the decoded entry must equal its
    // bytes exactly.
    std::string expected = readFile(VORNIK_SPLASH_PAGE);
    ASSERT_FALSE(expected.empty());
    auto page = table.lookup("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(text(*page), expected);
    // The page's ORIGIN constant must carry VORNIK_HOME_HOST, joined here by literal
    // concatenation, and no "{{" marks may be left in the page.
    EXPECT_NE(expected.find("const ORIGIN = \"https://" VORNIK_HOME_HOST "\";"), std::string::npos);
    EXPECT_EQ(expected.find("{{"), std::string::npos);
    // The stored bytes must be under half the page's size, so the entry is really compressed.
    EXPECT_LT(table.asset_entries[0].compressed_bytes.size(), expected.size() / 2);

    const std::string_view misses[] = { "/", "index.html", "/index.htm", "/favicon.ico", "/index.html/" };
    for (std::string_view miss : misses)
        EXPECT_FALSE(table.lookup(miss)) << miss;

    // Every hit decodes afresh into a buffer of its own.
    auto again = table.lookup("/index.html");
    ASSERT_TRUE(again);
    // A different data pointer with equal contents shows that each lookup returns a newly decoded
    // buffer.
    EXPECT_NE(again->data(), page->data());
    EXPECT_EQ(*again, *page);
}

} // namespace
