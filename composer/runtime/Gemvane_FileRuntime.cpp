// Look-ups of the document that answer from its playing runtime.
#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"

// Channels count from 0, and the lowest one in use wins: with channels 3 and 9 taken the answer is
// 3. A result of -1 means no composer or no channel taken.
int32_t Gemvane_File::GetFirstUsedChannel()
{
    Composer* composer = m_playing ? m_playing->GetComposer() : nullptr;
    if (!composer)
        return -1;
    for (int channel = 0; channel < 16; ++channel)
        if (composer->GetChannelPool().GetCount(channel) != 0)
            return channel;
    return -1;
}

KxTempoSync* Gemvane_File::GetTempoSync()
{
    return m_context ? m_context->GetTempoSync() : nullptr;
}
