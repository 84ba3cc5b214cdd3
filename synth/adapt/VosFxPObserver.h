#pragma once
// The observer unit ("vos/fx/p/observer/class"): sits in a network like any
// unit and hands the block format and every block to its owner's callbacks,
// which see or capture the signal at that point. Without callbacks blocks
// pass unchanged. Set the record with VosFxSetObserverOnObserverUnit, which
// does nothing on units of other kinds.
//
// Threads: the callbacks run where SetFormat and Process run (Process on the
// audio thread: a block callback must not allocate or block).
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPObserver;

// Argument of VosFxP::SetObserver.
struct VosFxObserverRecord
{
    int32_t size = sizeof(VosFxObserverRecord);
    void* context = nullptr;  // handed back to the callbacks
    void (*format)(VosFxP* unit, const VosFxFormat* format, void* context) = nullptr;
    int32_t (*block)(VosFxP* unit, int32_t* block, void* context, void* blockContext) = nullptr;
};

class VosFxPObserver : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    // Clears the callbacks, then the base.
    bool Init(const VosFxInitRecord* record) override;
    // Keeps a copy of the format and calls the format callback. 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // The block callback's result, or 0 without one.
    int32_t Process(int32_t* block, void* blockContext) override;
    // A VosFxObserverRecord*: null -999; a record shorter than its type -999; 0.
    int32_t SetObserver(void* observerRecord) override;
    int32_t IsObserver() override { return 1; }

private:
    VosFxFormat m_observedFormat{};
    void* m_observerContext = nullptr;
    decltype(VosFxObserverRecord::format) m_formatCallback = nullptr;
    decltype(VosFxObserverRecord::block) m_blockCallback = nullptr;
};
