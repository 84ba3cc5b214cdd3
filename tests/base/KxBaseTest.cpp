/*
 * Checks reference-counted lifetime, the failure range of result codes, the memory helpers, and
 * the two registered types KxNda and KxCachedFile. Probe reports its deletion through a caller's
 * counter, so a dropped reference can be told from a destroyed object. The registry tests use a
 * FakeRegistry whose address travels as a KxContext pointer; static hooks set up by the fixture
 * cast it back when an object unlinks itself. Tests push objects into the registry by hand after
 * Init or Load succeeds, and the last Release must take them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxBase.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxResult.h"

namespace {

// Records its own deletion so lifecycle tests can see it.
class Probe : public KxBase
{
public:
    // The counter must outlive the probe, because the destructor writes through this pointer.
    explicit Probe(int* deleted) : m_deleted(deleted) {}
    ~Probe() override { ++*m_deleted; }
    const char* GetName() const override { return "Probe"; }

private:
    int* m_deleted;
};

// Before Init the state is -999. Init sets it to 1, the creator's own reference, so a single
// Release is enough to delete the object.
TEST(KxBaseTest, StateFollowsTwoStepCreation)
{
    int deleted = 0;
    auto* p = new Probe(&deleted);
    EXPECT_EQ(p->GetState(), -999);
    EXPECT_TRUE(p->Init());
    EXPECT_EQ(p->GetState(), 1);
    EXPECT_STREQ(p->GetName(), "Probe");
    p->Release();
    EXPECT_EQ(deleted, 1);
}

TEST(KxBaseTest, BaseNameIsKxBase)
{
    KxBase b;
    EXPECT_STREQ(b.GetName(), "KxBase");
}

TEST(KxBaseTest, SecondReleaseDeletes)
{
    int deleted = 0;
    auto* p = new Probe(&deleted);
    p->Init();
    p->AddRef();
    EXPECT_EQ(p->GetState(), 2);
    p->Release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(p->GetState(), 1);
    p->Release();
    EXPECT_EQ(deleted, 1);
}

// The probe is on the stack, so a release that deleted it here would be an invalid delete and not
// just a wrong count.
TEST(KxBaseTest, ReleaseOnUninitialisedObjectDoesNothing)
{
    int deleted = 0;
    Probe p(&deleted);
    p.Release();
    p.ReleaseKeep();
    EXPECT_EQ(p.GetState(), -999);
    EXPECT_EQ(deleted, 0);
}

TEST(KxBaseTest, ReleaseKeepNeverDeletesAndStopsAtZero)
{
    int deleted = 0;
    {
        Probe p(&deleted);
        p.Init();
        p.ReleaseKeep();
        EXPECT_EQ(p.GetState(), 0);
        p.ReleaseKeep();
        p.Release();  // at 0: nothing
        EXPECT_EQ(p.GetState(), 0);
        EXPECT_EQ(deleted, 0);
    }
    // The one deletion comes from leaving the scope above, not from the release calls.
    EXPECT_EQ(deleted, 1);
}

// Failures run from -1 down to -1024 inclusive. -1025 is negative but lies outside the range, so
// it does not count as failed.
TEST(KxResultTest, FailureRange)
{
    struct Case { int64_t value; bool failed; } cases[] = {
        {0, false}, {1, false}, {-1, true}, {-996, true}, {-998, true}, {-999, true},
        {-1024, true}, {-1025, false}, {INT32_MAX, false}};
    for (const auto& c : cases)
        EXPECT_EQ(KxFailed(c.value), c.failed) << c.value;
}

TEST(KxMemoryTest, ReallocKeepsPrefix)
{
    auto* p = static_cast<char*>(KxMalloc(10));
    std::memcpy(p, "0123456789", 10);
    auto* q = static_cast<char*>(KxRealloc(p, 10, 4));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "0123", 4), 0);
    // The second argument is the old size, now 4 after the shrink. Growing to 12 must carry over
    // those 4 bytes; the 8 new ones are not checked.
    q = static_cast<char*>(KxRealloc(q, 4, 12));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "0123", 4), 0);
    KxFree(q);

    void* fresh = KxRealloc(nullptr, 0, 16);
    EXPECT_NE(fresh, nullptr);
    KxFree(fresh);
}

TEST(KxMemoryTest, ReallocFailureLeavesOldBlock)
{
    auto* p = static_cast<char*>(KxMalloc(4));
    std::memcpy(p, "abcd", 4);
    // A failed resize returns null instead of throwing, and the old block stays valid and owned by
    // the caller, so it is still compared and freed below.
    EXPECT_EQ(KxRealloc(p, 4, UINT64_MAX), nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    KxFree(p);
}

TEST(KxMemoryTest, CallocZeroesAndRefusesOverflow)
{
    auto* p = static_cast<unsigned char*>(KxCalloc(7, 3));
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(p[i], 0);
    KxFree(p);
    // 4 * (2^63 - 1) does not fit in 64 bits, so the call must throw rather than allocate the
    // wrapped product.
    EXPECT_THROW(KxCalloc(UINT64_MAX / 2, 4), std::bad_alloc);
    EXPECT_THROW(KxMalloc(UINT64_MAX), std::bad_alloc);
    KxFree(nullptr);
    KxFree(KxMalloc(0));
}

TEST(KxMemoryTest, Fill32)
{
    unsigned char bytes[10];
    std::memset(bytes, 0xAA, sizeof bytes);
    // The length counts bytes, not words: 6 covers one whole 32-bit word and half of the next, and
    // byte 6 keeps 0xAA.
    KxFill32(bytes, 0, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(bytes[6], 0xAA);

    uint32_t words[3] = {0, 0, 7};
    KxFill32(words, 0x12345678u, 8);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 0x12345678u);
    EXPECT_EQ(words[2], 7u);
}

// ---- Named data blocks and cached files, with a stand-in registry.

struct FakeRegistry
{
    std::vector<KxNda*> ndas;
    std::vector<KxCachedFile*> files;
};

// The result is a token to hand back to the hooks. Calling a KxContext member through it would be
// undefined.
KxContext* AsContext(FakeRegistry* r) { return reinterpret_cast<KxContext*>(r); }

void UnlinkNda(KxContext* owner, KxNda* block)
{
    auto& v = reinterpret_cast<FakeRegistry*>(owner)->ndas;
    v.erase(std::remove(v.begin(), v.end(), block), v.end());
}

void UnlinkFile(KxContext* owner, KxCachedFile* file)
{
    auto& v = reinterpret_cast<FakeRegistry*>(owner)->files;
    v.erase(std::remove(v.begin(), v.end(), file), v.end());
}

// A file's content is its own name without the terminating zero, so tests can predict size and
// bytes: "Data/Notes.txt" gives 14. On failure the size is left unwritten.
void* ReadFile(KxContext*, const char* name, int64_t* size)
{
    if (std::strcmp(name, "missing.txt") == 0)
        return nullptr;
    size_t n = std::strlen(name);
    void* p = KxMalloc(n);
    std::memcpy(p, name, n);
    *size = static_cast<int64_t>(n);
    return p;
}

class KxRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KxNda::SetUnlinkHook(UnlinkNda);
        KxCachedFile::SetUnlinkHook(UnlinkFile);
        KxCachedFile::SetReadHook(ReadFile);
    }
    // The hooks are static and outlive the fixture. Left in place, they would cast a later test's
    // owner pointer to FakeRegistry.
    void TearDown() override
    {
        KxNda::SetUnlinkHook(nullptr);
        KxCachedFile::SetUnlinkHook(nullptr);
        KxCachedFile::SetReadHook(nullptr);
    }
    FakeRegistry reg;
};

TEST_F(KxRegistryTest, LastReleaseUnlinksBlock)
{
    int value = 5;
    auto* block = new KxNda;
    ASSERT_TRUE(block->Init(AsContext(&reg), "skinclass", &value, 1));
    reg.ndas.push_back(block);
    EXPECT_STREQ(block->GetName(), "skinclass");
    EXPECT_EQ(block->GetData(), &value);
    EXPECT_EQ(block->GetSize(), 1);
    block->AddRef();
    block->Release();
    EXPECT_EQ(reg.ndas.size(), 1u);
    block->Release();
    EXPECT_TRUE(reg.ndas.empty());
}

TEST_F(KxRegistryTest, NameLimits)
{
    std::string longest(KX_NDA_NAME_MAX, 'n');
    std::string tooLong(KX_NDA_NAME_MAX + 1, 'n');
    struct Case { const char* name; bool ok; } cases[] = {
        {"", true}, {longest.c_str(), true}, {tooLong.c_str(), false}, {nullptr, false}};
    for (const auto& c : cases) {
        auto* block = new KxNda;
        EXPECT_EQ(block->Init(AsContext(&reg), c.name, nullptr, 0), c.ok);
        EXPECT_EQ(block->GetState(), 1);  // initialised before the check, so Release deletes
        if (c.ok) {
            EXPECT_STREQ(block->GetName(), c.name);
        }
        // This block was never pushed into the registry, so unlinking finds no match and erases an
        // empty range.
        block->Release();

        auto* file = new KxCachedFile;
        EXPECT_EQ(file->Load(AsContext(&reg), c.name), c.ok);
        file->Release();
    }
}

TEST_F(KxRegistryTest, CachedFileLoadAndShare)
{
    auto* file = new KxCachedFile;
    ASSERT_TRUE(file->Load(AsContext(&reg), "Data/Notes.txt"));
    reg.files.push_back(file);
    EXPECT_EQ(file->GetSize(), 14);
    EXPECT_EQ(std::memcmp(file->GetData(), "Data/Notes.txt", 14), 0);
    EXPECT_STREQ(file->GetName(), "Data/Notes.txt");

    file->AddRef();  // second user
    file->Release();
    EXPECT_EQ(reg.files.size(), 1u);
    file->Release();
    EXPECT_TRUE(reg.files.empty());
}

TEST_F(KxRegistryTest, CachedFileLoadFailures)
{
    auto* file = new KxCachedFile;
    EXPECT_FALSE(file->Load(AsContext(&reg), "missing.txt"));
    EXPECT_EQ(file->GetState(), 1);
    file->Release();

    // Without a read hook, Load has to report failure rather than call through a null pointer.
    KxCachedFile::SetReadHook(nullptr);
    file = new KxCachedFile;
    EXPECT_FALSE(file->Load(AsContext(&reg), "any.txt"));
    file->Release();
}

}  // namespace
