// File > Open: a path the user chose that no document can be read from is
// refused at once, unread, with a message that says why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "editor/window/Gemvane_Window.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

namespace
{
// RefusedFileText is asked about one path after another, and the same limits on waiting, time and
// memory hold for a good document as for a refused path.
TEST(EditorOpenRefusal, EachKindOfPathIsToldWhy)
{
    TempFolder tmp;
    const std::string document = tmp.Write("song.gemvane", "a document");
    const std::string locked = tmp.Write("locked.gemvane", "a document");
    chmod(locked.c_str(), 0);
    // Root can open a file whose mode is 0, so this check decides the last row of the table: a
    // refusal for an ordinary user, no refusal when the tests run as root.
    const bool rootReadsAll = access(locked.c_str(), R_OK) == 0;
    struct Case
    {
        const char* what;
        std::string path;
        const char* says;  // a piece of the message; null for no refusal
    };
    const Case cases[] = {
        {"a document", document, nullptr},
        {"a pipe", tmp / "pipe.gemvane", "is not a file that holds a document"},
        {"a link to /dev/zero", tmp / "zero.gemvane", "is not a file that holds a document"},
        {"a 2 GB file", tmp / "huge.gemvane", "is too large to be a Gemvane file"},
        {"a folder", tmp.MakeFolder("folder.gemvane"), "is not a file that holds a document"},
        {"a missing file", tmp / "gone.gemvane", "cannot be read"},
        {"a file this user may not read", locked, rootReadsAll ? nullptr : "cannot be read"},
    };
    // These files are created only now, at the paths stored in rows 1 to 3. The indices depend on
    // the order of the table, so a row added above them means changing them here and in the Run
    // call below.
    ASSERT_TRUE(PipeWatch::Make(PipeWatch::Hostile::kPipe, cases[1].path));
    ASSERT_TRUE(PipeWatch::Make(PipeWatch::Hostile::kDevZero, cases[2].path));
    ASSERT_TRUE(PipeWatch::Make(PipeWatch::Hostile::kSparse, cases[3].path));
    for (const Case& c : cases)
    {
        juce::String text;
        const PipeWatch::Result result =
            PipeWatch::Run({cases[1].path}, [&] { text = Gemvane_Window::RefusedFileText(c.path); });
        EXPECT_EQ(0, result.waitedOn) << c.what;
        EXPECT_LT(result.seconds, 2.0) << c.what;
        // 200 MB is far below the 2 GB of the sparse file, so reading that file whole into memory
        // would break this limit.
        EXPECT_LT(result.peakGrowthMb, 200) << c.what;
        std::printf("[ hostile ] the editor's Open of %-30s %.3f s, peak +%ld MB\n", c.what, result.seconds,
                    result.peakGrowthMb);
        if (c.says == nullptr)
        {
            // No refusal is an empty text. The continue also keeps the null pointer away from
            // contains below.
            EXPECT_TRUE(text.isEmpty()) << c.what << ": " << text;
            continue;
        }
        EXPECT_TRUE(text.contains(c.says)) << c.what << ": " << text;
        EXPECT_TRUE(text.contains(c.path)) << c.what << ": the path is named";
    }
}
}  // namespace
