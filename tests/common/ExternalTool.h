#pragma once
// Interop tests that check our files against outside programs (sox, oggenc,
// python3-mido). tools/install-deps.sh installs them, and tools/test.sh (so
// CI) sets GEMVANE_REQUIRE_TOOLS=1: there a missing program fails the test
// with a sentence naming the package. Elsewhere the test is skipped, saying so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace external_tool {

// True when every named program is on PATH.
inline bool Have(std::initializer_list<const char*> programs)
{
    for (const char* program : programs)
        if (std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

// True when the Python module imports.
inline bool HavePythonModule(const char* python, const char* module)
{
    return std::system((std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

inline bool Required()
{
    const char* value = std::getenv("GEMVANE_REQUIRE_TOOLS");
    return value && std::strcmp(value, "0") != 0 && *value;
}

inline std::string Missing(const char* package)
{
    return std::string(package) + " is not installed; tools/install-deps.sh installs it";
}

}  // namespace external_tool

// Fails (where the tools are required) or skips the current test when
// `available` is false; `package` names the Debian package that brings it.
#define GEMVANE_NEED_TOOL(available, package)                                                       \
    do                                                                                             \
    {                                                                                              \
        if (!(available))                                                                          \
        {                                                                                          \
            if (external_tool::Required())                                                         \
                FAIL() << external_tool::Missing(package);                                         \
            else                                                                                   \
                GTEST_SKIP() << external_tool::Missing(package)                                    \
                             << " (GEMVANE_REQUIRE_TOOLS=1 makes this a failure)";                 \
        }                                                                                          \
    } while (0)
