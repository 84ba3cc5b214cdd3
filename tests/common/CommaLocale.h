#pragma once
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Switches LC_NUMERIC to a locale whose decimal point is a comma for the
// object's lifetime, so a test can show our number text ignores the process
// locale. Machines rarely have one installed, so de_DE.UTF-8 is then compiled
// with localedef (Debian's "locales" package) into a temporary folder that
// LOCPATH points at.
//
//     CommaLocale comma;
//     if (comma.LocaledefMissing()) GTEST_SKIP() << CommaLocale::kSkipReason;
//     ASSERT_TRUE(comma.FormatsDecimalComma());
class CommaLocale
{
public:
    static constexpr const char* kSkipReason = "no decimal-comma locale installed and no localedef to build one";

    CommaLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = current ? current : "C";
        if (TrySwitch())
            return;
        if (std::system("command -v localedef >/dev/null 2>&1") != 0)
        {
            m_localedefMissing = true;
            return;
        }
        m_folder.reset(new TempFolder);
        if (m_folder->Path().empty())
        {
            m_problem = "no temporary folder for the compiled locale";
            return;
        }
        // localedef answers 1 when it only warned, so whether the switch works is what counts.
        const std::string log = *m_folder / "localedef.log";
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (*m_folder / "de_DE.UTF-8") + "' >'" + log + "' 2>&1";
        (void)std::system(cmd.c_str());
        m_env.Set("LOCPATH", m_folder->Path().c_str());
        if (!TrySwitch())
            m_problem = "localedef could not build de_DE.UTF-8 (is the locales package installed?): " + ReadWhole(log);
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool LocaledefMissing() const { return m_localedefMissing; }

    // Succeeds only when the C library itself now prints 0.5 as "0,5", so a
    // passing test really ran under a decimal comma.
    ::testing::AssertionResult FormatsDecimalComma() const
    {
        if (!m_problem.empty())
            return ::testing::AssertionFailure() << m_problem;
        char native[16];
        std::snprintf(native, sizeof native, "%.1f", 0.5);
        if (std::string(native) != "0,5")
            return ::testing::AssertionFailure() << "the process locale prints 0.5 as \"" << native << "\"";
        return ::testing::AssertionSuccess();
    }

private:
    bool TrySwitch()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
            {
                m_problem.clear();
                return true;
            }
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        m_problem = "no locale with a decimal comma";
        return false;
    }

    std::string m_saved;
    std::string m_problem;
    bool m_localedefMissing = false;
    std::unique_ptr<TempFolder> m_folder;  // destroyed after m_env gives LOCPATH back
    ScopedEnv m_env;
};
