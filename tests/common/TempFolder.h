#pragma once
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A temporary folder removed with its contents at the end of the test.
class TempFolder
{
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/gemvane_test_XXXXXX";
        char* p = mkdtemp(tmpl);
        m_path = p ? p : "";
    }
    ~TempFolder()
    {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

    // Writes a file (creating its folders) and returns its path.
    std::string Write(const std::string& rel, const std::string& bytes) const
    {
        MakeFolder(rel.substr(0, rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/')));
        std::string p = *this / rel;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string MakeFolder(const std::string& rel) const
    {
        std::string p = m_path;
        size_t i = 0;
        while (i < rel.size())
        {
            size_t j = rel.find('/', i);
            if (j == std::string::npos) j = rel.size();
            p += "/" + rel.substr(i, j - i);
            mkdir(p.c_str(), 0777);
            i = j + 1;
        }
        return p;
    }

private:
    std::string m_path;
};

// Sets environment variables for the test's lifetime and restores them after.
class ScopedEnv
{
public:
    ~ScopedEnv()
    {
        for (auto& kv : m_saved)
        {
            if (kv.second.first) setenv(kv.first.c_str(), kv.second.second.c_str(), 1);
            else unsetenv(kv.first.c_str());
        }
    }
    void Set(const char* name, const char* value)
    {
        if (!m_saved.count(name))
        {
            const char* old = std::getenv(name);
            m_saved[name] = {old != nullptr, old ? old : ""};
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Entries of a folder other than "." and "..", hidden ones included: a writer
// leaves none of its temporaries behind.
inline int CountEntries(const std::string& folder)
{
    int n = 0;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
            n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    return n;
}
