/*
 * Runs BrevlinMoveUserMixes on real files and checks which mixes leave their pak folder for
 * User_Content and under what name. Each test makes its own MixerWorld, writes files below the
 * paths that Doc gives, starts the move and then inspects the disk. The move returns how many
 * files it moved, so 0 stands for "everything stayed". The last test reaches the move through the
 * engine's Init instead of calling it directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "base/KxFileSystem.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/content/BrevlinUserMixMove.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/mixer/MixerTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// Ends in a slash so that a folder name can be appended directly; the whole path is then passed
// through Doc.
const std::string kPaks = "quenvar/brevlin/paks/";

// A file that is missing reads as empty text, so comparing with expected content also fails when
// the file is not there.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders are made first because an ofstream does not create them. The stream is a temporary
// that closes at the end of its statement, so the bytes are written out before the move runs.
void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

TEST(UserMixMove, MixInAPakFolderMovesUnderThePaksName)
{
    MixerWorld world;
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "{\"m\":[calm]}");
    WriteText(world.Doc(kPaks + "KX_RarAre7/Loop.autoplay"), "auto");
    WriteText(world.Doc(kPaks + "KX_RarAre7/c_Pad-k.sylbrin"), "content");
    // Two of the three files count: the mix and the autoplay file. The pak's folder name goes in
    // brackets before the extension, so "Calm.brevlin" becomes "Calm (KX_RarAre7).brevlin".
    EXPECT_EQ(2, BrevlinMoveUserMixes(world.context.get()));
    EXPECT_EQ("{\"m\":[calm]}", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin")));
    EXPECT_EQ("auto", ReadText(world.Doc(kPaks + "User_Content/Loop (KX_RarAre7).autoplay")));
    EXPECT_FALSE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin")));
    EXPECT_FALSE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Loop.autoplay")));
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_RarAre7/c_Pad-k.sylbrin")));  // content stays
    EXPECT_FALSE(fs::exists(world.Doc(kPaks + "User_Content/.brevlin_move.tmp")));
}

TEST(UserMixMove, ASecondMixOfTheSameNameNeverReplacesTheFirst)
{
    MixerWorld world;
    // The plain target name is taken beforehand, so the first move already has to pick a number,
    // and numbering starts at 2.
    WriteText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin"), "first");
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "second");
    EXPECT_EQ(1, BrevlinMoveUserMixes(world.context.get()));
    // The source has to be written again, since the move before took it away. Now the plain name
    // and number 2 are both in use, which leads to number 3.
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "third");
    EXPECT_EQ(1, BrevlinMoveUserMixes(world.context.get()));
    EXPECT_EQ("first", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin")));
    EXPECT_EQ("second", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7) 2.brevlin")));
    EXPECT_EQ("third", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7) 3.brevlin")));
}

TEST(UserMixMove, WhatMustStayStays)
{
    MixerWorld world;
    // Exact extension only; the user-content pak itself; a link; a read-only
    // mix (and one in a folder the user may not change); an archive copy.
    WriteText(world.Doc(kPaks + "KX_RarAre7/Loud.BREVLIN"), "upper");
    WriteText(world.Doc(kPaks + "User_Content/Mine.brevlin"), "mine");
    WriteText(world.Doc("elsewhere/secret.txt"), "secret");
    // The link carries a mix's extension but points outside the paks. Following it would bring a
    // foreign file into User_Content.
    fs::create_symlink(world.Doc("elsewhere/secret.txt"), world.Doc(kPaks + "KX_RarAre7/Link.brevlin"));
    WriteText(world.Doc(kPaks + "KX_RarAre7/Fixed.brevlin"), "fixed");
    // Mode 0444 takes away the write permission of the file itself; the next case takes it from
    // the folder instead.
    chmod(world.Doc(kPaks + "KX_RarAre7/Fixed.brevlin").c_str(), 0444);
    WriteText(world.Doc(kPaks + "KX_Locked/Held.brevlin"), "held");
    // Removing a file needs write permission on its folder. A mix copied from here could not be
    // deleted afterwards and would exist twice.
    chmod(world.Doc(kPaks + "KX_Locked").c_str(), 0555);
    // The built-in archives hold a mix in a pak folder (the example mix).
    mountBuiltInArchives(world.context.get());
    // Makes sure the archive copy is really visible to the file system; otherwise a result of 0
    // would say nothing about archives.
    ASSERT_TRUE(world.context->GetFileSystem()->Exists(
        "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin", 1));
    EXPECT_EQ(0, BrevlinMoveUserMixes(world.context.get()));
    // The permission is given back so that the folder's entries can be deleted again.
    chmod(world.Doc(kPaks + "KX_Locked").c_str(), 0755);
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Loud.BREVLIN")));
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "User_Content/Mine.brevlin")));
    EXPECT_TRUE(fs::is_symlink(world.Doc(kPaks + "KX_RarAre7/Link.brevlin")));
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Fixed.brevlin")));
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_Locked/Held.brevlin")));
    // The single entry is Mine.brevlin, so neither a copy nor a temporary file was left behind by
    // the mixes that stayed.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(world.Doc(kPaks + "User_Content")), fs::directory_iterator()));
}

TEST(UserMixMove, ACopyThatCannotBeMadeKeepsTheSource)
{
    MixerWorld world;
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "calm");
    // The user-content pak cannot take files: a file stands in its place.
    WriteText(world.Doc(kPaks + "User_Content"), "not a folder");
    EXPECT_EQ(0, BrevlinMoveUserMixes(world.context.get()));
    EXPECT_EQ("calm", ReadText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin")));
}

TEST(UserMixMove, PastItsBoundsAMixStaysWhereItIs)
{
    {
        // A mix over the mix size bound is not read, so not moved.
        MixerWorld world;
        // One byte more than the bound.
        WriteText(world.Doc(kPaks + "KX_RarAre7/Big.brevlin"), std::string(kBrevlinMaxMixFileBytes + 1, 'x'));
        EXPECT_EQ(0, BrevlinMoveUserMixes(world.context.get()));
        EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Big.brevlin")));
    }
    {
        // Every numbered name taken: the mix stays and no copy is left.
        MixerWorld world;
        WriteText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin"), "1");
        // Numbers start at 2 because the name without a number counts as the first. Together they
        // use up exactly kBrevlinMaxMoveNames names.
        for (int32_t n = 2; n <= kBrevlinMaxMoveNames; ++n)
            WriteText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7) " + std::to_string(n) + ".brevlin"), "n");
        WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "calm");
        EXPECT_EQ(0, BrevlinMoveUserMixes(world.context.get()));
        EXPECT_EQ("calm", ReadText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin")));
        EXPECT_FALSE(fs::exists(world.Doc(kPaks + "User_Content/.brevlin_move.tmp")));
        // One plain name and the numbered ones make kBrevlinMaxMoveNames entries; one more would
        // mean that a copy was added past the bound.
        EXPECT_EQ(kBrevlinMaxMoveNames,
                  std::distance(fs::directory_iterator(world.Doc(kPaks + "User_Content")), fs::directory_iterator()));
    }
}

TEST(UserMixMove, StartUpMovesTheUsersMixes)
{
    MixerWorld world;
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "calm");
    KxAppBrevlin_Engine* app = new KxAppBrevlin_Engine(world.surface.get());
    // Nothing in this test calls the move itself, so Init has to do it.
    ASSERT_TRUE(app->Init(world.sound.get()));
    // The engine goes before the world whose surface and sound it was given.
    delete app;
    EXPECT_EQ("calm", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin")));
    EXPECT_FALSE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin")));
}
