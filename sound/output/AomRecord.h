#pragma once
// A shared record of the output server: a zero-filled block of 32-bit words
// published by name in the application context, owned by its publisher.
// Allocates: client calls and set-up only.
#include <cstdint>

class VosContext;

class AomRecord
{
public:
    AomRecord() = default;
    ~AomRecord() { Release(); }
    AomRecord(const AomRecord&) = delete;
    AomRecord& operator=(const AomRecord&) = delete;

    // Publishes words under the name, replacing a record of that name.
    bool PublishReplacing(VosContext* context, const char* name, int32_t words);
    // Publishes under prefix + number; false when that name is taken (the
    // taken record is left alone) or memory runs out.
    bool PublishNumbered(VosContext* context, const char* prefix, int32_t number, int32_t words);
    // Unregisters and frees the block.
    void Release();

    int32_t* Words() const { return m_words; }
    const char* GetName() const { return m_name; }

private:
    bool Publish(VosContext* context, int32_t words);

    VosContext* m_context = nullptr;
    int32_t* m_words = nullptr;
    bool m_registered = false;
    char m_name[24] = {};
};
