// Helpers shared by the shell's tests: URLs from text, a private
// configuration folder, and a fake application that has been set up.
#pragma once

#include "platform/testing/fake_application.h"
#include "platform/url.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>

namespace vornik::test {

inline platform::Url url(std::string_view text)
{
    auto parsed = platform::Url::parse(text);
    if (!parsed) {
        ADD_FAILURE() << "does not parse: " << text;
        return *platform::Url::parse("about:invalid");
    }
    return std::move(*parsed);
}

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornik-shell-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

inline void write_file(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary);
    file << content;
}

// A fake application whose configuration folder (not yet created) lies in a
// private temporary folder.
struct FakeAppFixture : ::testing::Test {
    FakeAppFixture()
    {
        app.set_app_config_dir(config_dir);
    }

    std::filesystem::path flag(std::string_view name) const { return config_dir / name; }

    TemporaryFolder scratch;
    std::filesystem::path config_dir { scratch.path() / "config" / "com.veruzeze.desktop" };
    platform::testing::FakeApplication app;
};

} // namespace vornik::test
