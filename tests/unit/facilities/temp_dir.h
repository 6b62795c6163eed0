// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class TempDir {
public:
    // mkdtemp fills in the six X's in the pattern's own buffer and creates the folder owner-only;
    // without a folder no test can run, so it aborts.
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fac-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    // Errors are ignored so the destructor never throws, even when a test leaves files behind.
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so only one object removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_file(const std::filesystem::path& file, const std::string& content)
{
    // Creates the file or truncates an existing one, writing the content byte for byte.
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied because the pointer from getenv may not survive setenv. Only the
    // name pointer is kept, so it must outlive the object, as string literals do.
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
