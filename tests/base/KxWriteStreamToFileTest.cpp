// Saving over a file: whole or not at all, never through something that is not a file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "tests/common/TempFolder.h"

namespace kx_write_stream_to_file_test
{

namespace {

int32_t Save(const std::string& path, const std::string& bytes, int32_t blockSize = 4096)
{
    KxStream* source = KxCreateMemoryBlockStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    const int32_t result = KxWriteStreamToFile(nullptr, source, path.c_str(), blockSize);
    source->Release();
    return result;
}

TEST(KxWriteStreamToFileSafety, TargetsThatAreNotRegularFilesAreRefused)
{
    TempFolder folder;
    const std::string aim = folder.Write("aim.txt", "kept");
    const std::string link = folder / "link.txt";
    ASSERT_EQ(symlink(aim.c_str(), link.c_str()), 0);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sub = folder.MakeFolder("sub");

    struct Case
    {
        const char* what;
        std::string path;
    } cases[] = {{"a folder", sub}, {"a link to a file", link}, {"a FIFO", fifo}, {"a device", "/dev/null"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Save(c.path, "new"), -997) << c.what;
    }
    // The link's aim is untouched and nothing else appeared beside the targets.
    EXPECT_EQ(ReadWhole(aim), "kept");
    EXPECT_EQ(CountEntries(folder.Path()), 4);
    EXPECT_EQ(CountEntries(sub), 0);
}

TEST(KxWriteStreamToFileSafety, KeepsTheModeOfAReplacedFileAndRemovesTheTemporaryOnFailure)
{
    TempFolder folder;
    const std::string target = folder.Write("doc.txt", "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    EXPECT_EQ(Save(target, "new"), 0);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A source that cannot be read fails the save: the old file stays, no temporary.
    class Broken : public KxStream
    {
    public:
        int32_t Read(void*, int32_t) override { return -1; }
        int32_t Write(const void*, int32_t) override { return -1; }
        int32_t Seek(int32_t, int32_t) override { return 0; }
        int32_t Tell() override { return 0; }
        int32_t GetStatus() override { return -1; }
    };
    Broken broken;
    EXPECT_EQ(KxWriteStreamToFile(nullptr, &broken, target.c_str(), 16), -999);
    EXPECT_EQ(ReadWhole(target), "new");
    EXPECT_EQ(CountEntries(folder.Path()), 1);
}

// A child saves two different documents over one target without pause; it is killed
// at a random moment, a hundred times. Each time the target holds one of them whole.
TEST(KxWriteStreamToFileSafety, SaveKilledAtAnyMomentLeavesTheOldOrTheNewDocumentWhole)
{
    TempFolder folder;
    const std::string target = folder / "song.gemvane";
    const std::string first(300000, 'a');
    const std::string second = std::string(200000, 'b') + "end";
    ASSERT_EQ(Save(target, first), 0);

    std::mt19937 random(15);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 100; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                Save(target, i % 2 ? first : second, 1000 + i % 7 * 3000);
        }
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string now = ReadWhole(target);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace

}  // namespace kx_write_stream_to_file_test
