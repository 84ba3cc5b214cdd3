/*
 * Checks the lists a new Codecs object starts with, the file filter built from them, the lookups
 * by extension and the refusal of names already present. Order matters in the lists, because the
 * filter text names the decoders first and then the file kinds, both in list order. Every test
 * makes its own object and begins from the built-in entries.
 */
#include "sound/codecs/Codecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxString.h"

namespace {

std::vector<std::string> Names(const Codecs& codecs, Codecs::List list)
{
    std::vector<std::string> names;
    // The links carry no type of their own, so the cast holds just for lists whose nodes are
    // Codecs::Entry.
    for (const KxListLink* n = codecs.GetList(list).head; n; n = n->next)
        names.push_back(static_cast<const Codecs::Entry*>(n)->name);
    return names;
}

} // namespace

TEST(Codecs, RegistersInOrder)
{
    Codecs codecs;
    EXPECT_EQ(Names(codecs, Codecs::ENCODERS), (std::vector<std::string>{"au", "wav"}));
    EXPECT_EQ(Names(codecs, Codecs::DECODERS), (std::vector<std::string>{"au", "wav", "ogg"}));
    EXPECT_EQ(Names(codecs, Codecs::FILE_KINDS),
              (std::vector<std::string>{"gemvane", "sylbrin", "mod", "mid", "kar"}));
    EXPECT_EQ(Names(codecs, Codecs::EXTRA_NAMES), (std::vector<std::string>{"feedback"}));
    EXPECT_TRUE(Names(codecs, Codecs::UNUSED_1).empty());
    EXPECT_TRUE(Names(codecs, Codecs::UNUSED_2).empty());
    // The kind numbers run in step with the names checked above: gemvane is 2, sylbrin and mod are
    // 3, mid and kar are 1.
    std::vector<int32_t> kinds;
    for (const KxListLink* n = codecs.GetList(Codecs::FILE_KINDS).head; n; n = n->next)
        kinds.push_back(static_cast<const Codecs::Entry*>(n)->kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 3, 3, 1, 1}));
}

TEST(Codecs, BuildsTheFileFilter)
{
    Codecs codecs;
    KxString text;
    // The filter is appended, so text already there stays, and no semicolon comes between it and
    // the first pattern.
    text.Append("Sounds|");
    codecs.BuildFileFilter(text);
    EXPECT_STREQ(text.GetText(), "Sounds|*.au;*.wav;*.ogg;*.gemvane;*.sylbrin;*.mod;*.mid;*.kar");
}

struct ExtensionCase
{
    const char* extension;
    int32_t fileKind;
    int32_t audio;
};

TEST(Codecs, AnswersExtensionsWithoutRegardToCase)
{
    // The answers are yes or no, not the kind number: gemvane has kind 2 and still gives 1. Whole
    // names must match, so "midi" is unknown, and "feedback" in the extra names counts for neither
    // lookup.
    const ExtensionCase cases[] = {
        {"MID", 1, 0}, {"mid", 1, 0}, {"Kar", 1, 0}, {"gemvane", 1, 0}, {"wav", 0, 1}, {"WAV", 0, 1},
        {"Ogg", 0, 1}, {"mp3", 0, 0}, {"", 0, 0},    {"midi", 0, 0},    {"feedback", 0, 0},
    };
    Codecs codecs;
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(codecs.IsKnownFileKind(c.extension), c.fileKind) << c.extension;
        EXPECT_EQ(codecs.IsAudioFileKind(c.extension), c.audio) << c.extension;
    }
    EXPECT_EQ(codecs.IsKnownFileKind(nullptr), 0);
}

TEST(Codecs, RegisteringTwiceChangesNothing)
{
    Codecs codecs;
    // Null means nothing was added. Names compare without case, and "Mid" is refused even though
    // it comes with a different kind number.
    EXPECT_EQ(codecs.AddCodec(Codecs::DECODERS, "vos/decode", "WAV"), nullptr);
    EXPECT_EQ(codecs.AddKind("Mid", 9), nullptr);
    EXPECT_EQ(codecs.AddName("FEEDBACK"), nullptr);
    EXPECT_EQ(Names(codecs, Codecs::DECODERS).size(), 3u);
    EXPECT_NE(codecs.AddCodec(Codecs::DECODERS, "vos/decode", "aiff"), nullptr);
    EXPECT_EQ(Names(codecs, Codecs::DECODERS).back(), "aiff");
    // 255 characters is the longest name accepted.
    EXPECT_EQ(codecs.AddName(std::string(256, 'a').c_str()), nullptr);
    EXPECT_NE(codecs.AddName(std::string(255, 'a').c_str()), nullptr);
}
