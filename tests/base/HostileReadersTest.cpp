// Pipes, links to /dev/zero and 2 GB files where the base layer reads a file
// a user can place: the text catalogue, the user-folders file, the virtual
// file system's reads without a bound of their own and the disk stream. Each
// answers at once, reads nothing and costs no memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/StringResource.h"
#include "platform/KxUserFolders.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

namespace hostile_readers_test
{
using Hostile = PipeWatch::Hostile;

struct Place
{
    const char* what;
    const char* file;  // under the home folder
    // Reads the file where the base layer does; checks what that gave.
    void (*read)(const TempFolder& home, Hostile kind);
};

const Place kPlaces[] = {
    {"the text catalogue", "Documents/quenvar/brevlin/strings.xml",
     [](const TempFolder&, Hostile) {
         KxContext context("Brevlin", false);
         StringResource catalogue("quenvar/brevlin/strings.xml", &context);
         EXPECT_NE(0, catalogue.GetStatus()) << "nothing read";
     }},
    {"the user-folders file", "config/user-dirs.dirs",
     [](const TempFolder& home, Hostile) { EXPECT_EQ(home / "Documents", KxPlatformDocumentsFolder()); }},
    {"the user-folders file as JUCE reads it", ".config/user-dirs.dirs",
     [](const TempFolder&, Hostile) { EXPECT_FALSE(KxJuceCanReadUserDirsFile()) << "no file chooser is shown"; }},
    {"a read naming no bound", "Documents/any.dat",
     [](const TempFolder& home, Hostile) {
         KxContext context("Brevlin", false);
         int32_t size = -1;
         unsigned char* bytes = context.GetFileSystem()->ReadFile((home / "Documents/any.dat").c_str(), &size);
         EXPECT_EQ(nullptr, bytes);
         EXPECT_EQ(0, size);
         KxFree(bytes);
     }},
    {"the disk stream", "Documents/stream.dat",
     [](const TempFolder& home, Hostile kind) {
         KxStream* stream = KxCreateFileReadStream(KxFile(nullptr, (home / "Documents/stream.dat").c_str()));
         // A large regular file opens (a stream reads it as asked); nothing else does.
         EXPECT_EQ(kind == Hostile::kSparse, stream != nullptr);
         if (stream) stream->Release();
     }},
};

TEST(HostileReaders, EachPlaceAnswersAtOnceWithoutReading)
{
    for (const Place& place : kPlaces)
        for (const Hostile kind : PipeWatch::kAllHostile)
        {
            TempFolder home;
            ScopedEnv env;
            env.Set("HOME", home.Path().c_str());
            env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
            env.Set("XDG_DOCUMENTS_DIR", nullptr);
            home.MakeFolder("Documents/quenvar/brevlin");
            home.MakeFolder(".config");
            const std::string file = home / place.file;
            ASSERT_TRUE(PipeWatch::Make(kind, file)) << file;
            const std::string label = std::string(place.what) + " as " + PipeWatch::Name(kind);
            const PipeWatch::Result result =
                PipeWatch::Run(kind == Hostile::kPipe ? std::vector<std::string>{file} : std::vector<std::string>{},
                               [&] { place.read(home, kind); });
            EXPECT_EQ(0, result.waitedOn) << label << ": a read waited on the pipe";
            EXPECT_LT(result.seconds, 2.0) << label;
            EXPECT_LT(result.peakGrowthMb, 200) << label;
            std::printf("[ hostile ] %-45s %.3f s, peak +%ld MB\n", label.c_str(), result.seconds, result.peakGrowthMb);
        }
}

// JUCE's chooser may read an ordinary user-folders file, or none.
TEST(HostileReaders, JuceMayReadAnOrdinaryUserFoldersFile)
{
    TempFolder home;
    ScopedEnv env;
    env.Set("HOME", home.Path().c_str());
    EXPECT_TRUE(KxJuceCanReadUserDirsFile()) << "none";
    home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    EXPECT_TRUE(KxJuceCanReadUserDirsFile()) << "an ordinary one";
}

// The default bound is small: a file a little over it is refused, a caller
// naming a larger bound reads it.
TEST(HostileReaders, TheDefaultBoundIsSmallAndACallerMayNameItsOwn)
{
    TempFolder home;
    const std::string file = home.Write("big.dat", std::string(kKxDefaultReadBytes + 1, 'x'));
    KxContext context("Brevlin", false);
    KxFileSystem* files = context.GetFileSystem();
    int32_t size = 0;
    EXPECT_EQ(nullptr, files->ReadFile(file.c_str(), &size));
    unsigned char* bytes = files->ReadFile(file.c_str(), &size, true, kKxDefaultReadBytes + 1);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(kKxDefaultReadBytes + 1, size);
    KxFree(bytes);
    EXPECT_EQ(nullptr, files->OpenStream(file.c_str()));
    EXPECT_EQ(nullptr, ReadFileToMemory(file.c_str(), &size, &context));
    bytes = ReadFileToMemory(file.c_str(), &size, &context, nullptr, kKxDefaultReadBytes + 1);
    ASSERT_NE(nullptr, bytes);
    KxFree(bytes);
}
}  // namespace hostile_readers_test
