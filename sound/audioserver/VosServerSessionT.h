#pragma once
// The server side of a client's session, shared by both audio servers
// (AomCSession, AimCSession). It publishes the family's session record
// (prefix + a number from the server's counter) and owns the server buffers
// made in it. Created and destroyed in client calls under the sound lock.
// Bodies in VosServerSessionTImpl.h.
#include <cstdint>

#include "sound/output/AomRecord.h"
#include "sound/output/SList.h"

template <class Family>
class VosServerSessionT
{
public:
    using Server = typename Family::Server;
    using CBuffer = typename Family::CBuffer;
    using BufferDesc = typename Family::BufferDesc;

    // Check GetResult: 0, or -998 when its record cannot be made.
    VosServerSessionT(Server* server, int32_t number);
    // Destroys every buffer still in the session, then releases its record.
    virtual ~VosServerSessionT();
    VosServerSessionT(const VosServerSessionT&) = delete;
    VosServerSessionT& operator=(const VosServerSessionT&) = delete;

    int32_t GetResult() const { return m_result; }
    int32_t GetNumber() const { return m_number; }
    int32_t* GetRecord() const { return m_record.Words(); }
    const char* GetRecordName() const { return m_record.GetName(); }
    Server* GetServer() const { return m_server; }
    SList& Buffers() { return m_buffers; }

    // Creates a server buffer in the session: 0 and *out set, or the failure code.
    int32_t CreateBuffer(BufferDesc* descriptor, CBuffer** out);
    // Stops and deletes a buffer of this session (it leaves its group); others are ignored.
    void DestroyBuffer(CBuffer* buffer);
    // Marks the buffer inactive; when no buffer of the device stays active the
    // device is marked stopped with a stop pending.
    void StopBuffer(CBuffer* buffer);

private:
    Server* m_server;
    int32_t m_result = 0;
    int32_t m_number;
    SList m_buffers;
    AomRecord m_record;
};
