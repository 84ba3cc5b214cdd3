#pragma once
// What a server buffer of either audio server keeps (AomCBuffer for output,
// AimCBuffer for input): the client's format and the block geometry of its
// rate group, its session, group and client handle, the active flag, and its
// published record (prefix + a number from the server's counter). It sits in
// its session, in its group and in the device's list of all buffers; going,
// it leaves the group (an empty group goes) and the list, and tells its
// client. Each side adds its own callback and per-block work. Created and
// destroyed in client calls under the sound lock. Bodies in
// VosServerBufferTImpl.h.
#include <cstdint>

#include "sound/output/AomRecord.h"

template <class Family>
class VosServerBufferT
{
public:
    using Server = typename Family::Server;
    using CSession = typename Family::CSession;
    using Group = typename Family::Group;
    using Device = typename Family::Device;
    using BufferDesc = typename Family::BufferDesc;
    using AudioBuffer = typename Family::AudioBuffer;

    virtual ~VosServerBufferT();
    VosServerBufferT(const VosServerBufferT&) = delete;
    VosServerBufferT& operator=(const VosServerBufferT&) = delete;

    // 0, or -998 when its record or memory cannot be had.
    int32_t GetResult() const { return m_result; }
    CSession* GetSession() const { return m_session; }
    Group* GetGroup() const { return m_group; }
    void SetGroup(Group* group) { m_group = group; }
    int32_t GetBits() const { return m_bits; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetTag() const { return m_tag; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    int32_t GetBytesPerBlock() const { return m_bytesPerBlock; }
    int32_t GetBytesPerFrame() const { return m_bytesPerFrame; }
    int32_t* GetRecord() const { return m_record.Words(); }
    const char* GetRecordName() const { return m_record.GetName(); }

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The client buffer bound to this one; told when this one goes.
    void SetClient(AudioBuffer* client) { m_client = client; }

protected:
    // Takes the format and the group's geometry and writes the geometry into
    // the descriptor. The buffer joins nothing yet.
    VosServerBufferT(Server* server, CSession* session, BufferDesc* descriptor, Device* device, Group* group);
    // Publishes the record, joins the device's list and writes the record's
    // first words. False (result -998) when the record or the list entry
    // cannot be had.
    bool Register();
    // Joins the group. Last step of a derived constructor.
    void JoinGroup(Group* group);

    int32_t m_result = 0;
    Server* m_server;
    CSession* m_session;
    Device* m_device;
    int32_t m_bits;
    int32_t m_rate;
    int32_t m_channels;
    int32_t m_tag;
    int32_t m_bytesPerFrame;
    int32_t m_frames;
    int32_t m_bytesPerBlock;
    AomRecord m_record;

private:
    Group* m_group = nullptr;
    void* m_entry = nullptr;  // this buffer as the lists hold it, once in the device's list
    AudioBuffer* m_client = nullptr;
    bool m_active = false;
};
