/*
 * Checks how content file names are read: which class and tempo a name gives, which file types are
 * accepted, and which part of a path is shown to the user. Nearly all tests are tables of a name
 * and its expected results, so a new naming case is usually one more row. Much of the code under
 * test returns pointers into longer text, which is why some checks compare by length.
 */
#include "mixer/grid/BrevlinContentNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace
{
TEST(ContentNames, ClassifiesByExtensionAndName)
{
    struct Case
    {
        const char* name;
        int32_t cls;
        bool recognised;
        int32_t tempo;
    };
    // The tempo is the number after the prefix: 120 in "b_120-Bass-ks", -1 where there is none,
    // and the largest int32 for a written 0. A class does not imply recognition, as "ring.mxmf"
    // gets class 1 and is still not recognised.
    const Case cases[] = {
        {"c_Bright_halftime_stab-as.sylbrin", 14, true, -1},
        {"b_120-Bass-ks.sylbrin", 13, true, 120},
        {"l_0-Lead-o.sylbrin", 21, true, 2147483647},
        {"x_Bass-a.sylbrin", 5, true, -1},
        {"paks/KX_Kit/u_Pad-m.sylbrin", 37, true, -1},
        {"c_NoFlags.sylbrin", 5, true, -1},
        {".sylbrin", 5, true, -1},
        {"loop.WAV", 0, true, -1},
        {"song.MID", 1, true, -1},
        {"ring.mxmf", 1, false, -1},
        {"notes.txt", 0, false, -1},
        {"tune.mod", 1, false, -1},
        {"piece.gemvane", 5, true, -1},
        {"noextension", 0, false, -1},
    };
    for (const Case& c : cases)
    {
        // Both results start with values no row expects, the opposite flag and tempo 0, so a call
        // that leaves one unwritten fails.
        bool recognised = !c.recognised;
        int32_t tempo = 0;
        // This is null for "noextension", so that row also covers a missing extension.
        const char* dot = std::strrchr(c.name, '.');
        EXPECT_EQ(c.cls, ClassifyContentFile(nullptr, c.name, dot, &recognised, &tempo)) << c.name;
        EXPECT_EQ(c.recognised, recognised) << c.name;
        EXPECT_EQ(c.tempo, tempo) << c.name;
    }
}

TEST(ContentNames, FileTypeTests)
{
    EXPECT_TRUE(IsSylbrinFileExtension(".SYLBRIN"));
    EXPECT_TRUE(IsGemvaneFileExtension(".gemvane"));
    for (const char* e : {".mid", ".MIDI", ".kar", ".rtttl", ".imy", ".mld"})
        EXPECT_TRUE(IsMidiFileExtension(e)) << e;
    EXPECT_FALSE(IsMidiFileExtension(".wav"));
    // The dot is part of the extension, so "mid" alone does not match.
    EXPECT_FALSE(IsMidiFileExtension("mid"));
    for (const char* e : {".au", ".Wav", ".ogg"})
        EXPECT_TRUE(IsDecoderExtension(nullptr, e)) << e;
    EXPECT_FALSE(IsDecoderExtension(nullptr, ".mp3"));
    EXPECT_FALSE(IsDecoderExtension(nullptr, "."));
    EXPECT_TRUE(IsModuleExtension(nullptr, ".mxmf"));
    EXPECT_TRUE(IsModuleExtension(nullptr, ".kar"));
    EXPECT_FALSE(IsModuleExtension(nullptr, ".txt"));
}

TEST(ContentNames, DisplayNames)
{
    struct Case
    {
        const char* file;
        int32_t skipTempo;
        const char* want;  // null: no name
    };
    // skipTempo drops a leading number: "c_120-Pad-k" gives "Pad" with 1 and "120-Pad" with 0. The
    // flags after the last dash are cut off as well.
    const Case cases[] = {
        {"c_120-Pad-k.sylbrin", 1, "Pad"},
        {"c_120-Pad-k.sylbrin", 0, "120-Pad"},
        {"l_Soft_melody-ks.sylbrin", 1, "Soft_melody"},
        {"c_Pad.sylbrin", 1, "Pad"},
        {"c_P-k.sylbrin", 1, nullptr},  // one byte
        {"loop.wav", 1, "loop"},
        {"noextension", 1, nullptr},
        {".wav", 1, nullptr},
        {"b_\xC3\xA9t\xC3\xA9-k.sylbrin", 1, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        int32_t bytes = -1, chars = -1;
        const char* start = ParseContentFileName(c.file, &bytes, &chars, c.skipTempo);
        if (!c.want)
        {
            EXPECT_EQ(nullptr, start) << c.file;
            continue;
        }
        ASSERT_NE(nullptr, start) << c.file;
        // The name is not terminated at its end, so the byte count has to limit it.
        EXPECT_EQ(std::string(c.want), std::string(start, static_cast<size_t>(bytes))) << c.file;
    }
    int32_t bytes = 0, chars = 0;
    ParseContentFileName("b_\xC3\xA9t\xC3\xA9-k.sylbrin", &bytes, &chars, 1);
    // Each accented letter takes two bytes in UTF-8, so the three letters are 2 + 1 + 2 = 5 bytes.
    EXPECT_EQ(5, bytes);
    EXPECT_EQ(3, chars);
}

TEST(ContentNames, CellDisplayNames)
{
    // The folder is removed along with a one-letter prefix such as "b_", but the prefix goes only
    // when there is a folder. A name as short as "x" is left whole.
    const std::pair<const char*, const char*> cases[] = {
        {"quenvar/brevlin/paks/KX_DedizIvori1/c_Drone-k.gemvane", "Drone-k.gemvane"},
        {"loop.wav", "loop.wav"},
        {"paks/b_Groove-ak.ogg", "Groove-ak.ogg"},
        {"b_Groove-ak.ogg", "b_Groove-ak.ogg"},  // no folder: the whole text
        {"paks/x", "x"},
        {"paks/", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.second, ContentDisplayName(c.first)) << c.first;
}

TEST(ContentNames, NameFilters)
{
    struct Case
    {
        const char* name;
        bool mix, decodable, content;
        const char* file;
    };
    // The last extension decides, in any case of letters, so "a.brevlin.wav" is decodable content
    // and not a mix.
    const Case cases[] = {
        {"mixes/My Mix.BREVLIN", true, false, false, "My Mix.BREVLIN"},
        {"loop.Ogg", false, true, true, "loop.Ogg"},
        {"paks/KX/b_Groove-ak.wav", false, true, true, "b_Groove-ak.wav"},
        {"song.mid", false, false, true, "song.mid"},
        {"ring.mxmf", false, false, false, "ring.mxmf"},  // a module, not recognised
        {"c_Pad-k.sylbrin", false, false, true, "c_Pad-k.sylbrin"},
        {"notes.txt", false, false, false, "notes.txt"},
        {"paks/noextension", false, false, false, "noextension"},
        {"a.brevlin.wav", false, true, true, "a.brevlin.wav"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.mix, IsMixFileName(c.name)) << c.name;
        EXPECT_EQ(c.decodable, IsDecodableFileName(nullptr, c.name)) << c.name;
        EXPECT_EQ(c.content, IsContentFileName(nullptr, c.name)) << c.name;
        EXPECT_STREQ(c.file, ContentFileName(c.name)) << c.name;
    }
    EXPECT_FALSE(IsMixFileName(nullptr));
    EXPECT_STREQ("", ContentFileName(nullptr));
}

TEST(ContentNames, ShortNames)
{
    EXPECT_STREQ("Pad-k.sylbrin", GetContentShortName("paks/KX_Kit/c_Pad-k.sylbrin"));
    EXPECT_STREQ("loop.wav", GetContentShortName("paks/KX_Kit/loop.wav"));
    // An effect text gives the type of one of its units. "c/lfo" is picked although "reverb" comes
    // first, whereas two plain types give the first one.
    const char* fx = GetContentShortName("<fxm><u t=\"reverb\" p=\"1\"/><u t=\"c/lfo\"/></fxm>");
    // The pointer runs on into the rest of the text, so the check takes the five characters of the
    // type and its closing quote.
    EXPECT_EQ(0, std::strncmp(fx, "c/lfo\"", 6));
    const char* plain = GetContentShortName("<fxm><u t=\"reverb\"/><u t=\"delay\"/></fxm>");
    EXPECT_EQ(0, std::strncmp(plain, "reverb\"", 7));
    EXPECT_STREQ("", GetContentShortName("<fxm></fxm>"));
    EXPECT_STREQ("", GetContentShortName(nullptr));
}
}  // namespace
