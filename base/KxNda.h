#pragma once
#include <cstdint>
#include "base/KxBase.h"

class KxContext;
class KxNda;
class KxCachedFile;

// Longest name a block or cached file holds, in bytes without the NUL.
constexpr int KX_NDA_NAME_MAX = 255;

// Named data block: publishes a pointer under a name in the context's registry.
// The data is not owned. The name is compared exactly by the registry.
class KxNda : public KxBase
{
public:
    KxNda() = default;
    ~KxNda() override = default;

    using KxBase::Init;
    // Runs KxBase::Init, then stores owner, name, data and size. Refuses (false)
    // a null name or one longer than KX_NDA_NAME_MAX bytes.
    virtual bool Init(KxContext* owner, const char* name, void* data, int32_t size);

    // The last release first unlinks the block from its owner's registry.
    void Release() override;
    // The block's own name.
    const char* GetName() const override;

    KxContext* GetOwner() const { return m_owner; }
    void* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }

    // How the owning context unlinks a block whose last reference goes;
    // installed by the context. Null means nothing to unlink.
    using UnlinkHook = void (*)(KxContext* owner, KxNda* block);
    static void SetUnlinkHook(UnlinkHook hook);

private:
    KxContext* m_owner = nullptr;
    char m_name[KX_NDA_NAME_MAX + 1] = {};
    void* m_data = nullptr;
    int32_t m_size = 0;
};

// A whole file read once and shared by name (compared without regard to case
// by the registry). Owns its data.
class KxCachedFile : public KxBase
{
public:
    KxCachedFile() = default;
    ~KxCachedFile() override;

    // Runs KxBase::Init, keeps the owner, reads the whole file (disk before
    // archives) and copies the name. False when nothing could be read or the
    // name is null or longer than KX_NDA_NAME_MAX bytes.
    virtual bool Load(KxContext* owner, const char* name);

    // The last release first unlinks the file from its owner's registry.
    void Release() override;
    const char* GetName() const override;

    KxContext* GetOwner() const { return m_owner; }
    void* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }

    using UnlinkHook = void (*)(KxContext* owner, KxCachedFile* file);
    static void SetUnlinkHook(UnlinkHook hook);

    // The file system's whole-file read (disk tried before the mounted
    // archives): a KxMalloc buffer and its size, or null. Installed by the file system.
    using ReadHook = void* (*)(KxContext* owner, const char* name, int64_t* size);
    static void SetReadHook(ReadHook hook);

private:
    KxContext* m_owner = nullptr;
    char m_name[KX_NDA_NAME_MAX + 1] = {};
    void* m_data = nullptr;
    int32_t m_size = 0;
};
