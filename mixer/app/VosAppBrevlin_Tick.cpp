// The periodic tick (a self-posted event every 20 ms): the splash's end,
// the drain of recorded audio, the half-second work (elapsed time, the
// settings button's caption, repaints) and the quit request. Message thread.
#include <cstdio>
#include <string>

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "platform/KxPlatform.h"
#include "synth/engine/HvSynthEngine.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/core/KxHostSurface.h"

namespace brevlin_tick
{
constexpr uint32_t kCaptionMs = 4000;
constexpr uint32_t kHalfSecondMs = 500;

// now at or after then, across the wrap of the 32-bit clock.
bool Reached(uint32_t now, uint32_t then)
{
    return static_cast<int32_t>(now - then) >= 0;
}

// The mixer's own posted events (transport, count-in, notes, tick, quit).
bool IsOwnEvent(int32_t code)
{
    return (code >= 0x7FFF86F0 && code <= 0x7FFF86FF) || code == VosAppBrevlin::kQuitEvent;
}
}  // namespace brevlin_tick

int32_t VosAppBrevlin::TickAndQuit()
{
    Tick();
    if (m_state.quit == 1)
    {
        if (KxHostSurface* surface = GetSurface())
            surface->RequestExit();
        m_state.quit = 2;
    }
    return 1;
}

void VosAppBrevlin::Tick()
{
    using namespace brevlin_tick;
    BrevlinMixerState& s = m_state;
    RunLongPress(false, KxGetTickCount());
    if (m_encoder)
        WriteRecordedChunks();
    const bool covered = IsPopupOpen();
    const uint32_t now = KxGetTickCount();
    if (m_splashShown && s.splashEnd != 0 && Reached(now, s.splashEnd))
        EndSplash();
    // The pack splash closes by itself once its time is up.
    if (IsPackSplashShown() && s.popupCloseTime != 0 && Reached(now, s.popupCloseTime))
        ClosePackSplash();
    if (s.tickSuspended)
        return;
    bool repaint = false;
    ++s.tickCounter;
    // The message loop may run the 20 ms tick late: half a second by the
    // clock counts as well as by the ticks.
    if (s.tickForcedRepaint || s.tickCounter >= s.ticksPerHalfSecond || Reached(now, s.lastHalfSecond + kHalfSecondMs))
    {
        s.tickCounter = 0;
        s.lastHalfSecond = now;
        EndMixdownWhenDone();
        EndMicRecordingWhenDone();
        if (Reached(now, s.lastToggle + kCaptionMs))
        {
            s.lastToggle = now;
            s.showRoot = !s.showRoot;
            if (s.showRoot)
                m_settingsCaption.Assign(GetMixRootName());
            else
                m_settingsCaption.AssignInt(s.tempo.GetBpm());
        }
        // A stopped mixer at rest repaints nothing: what changes the screen
        // repaints it, and the tick only shows the play time going back to 0
        // and a marquee that is moving.
        bool changed = s.tickForcedRepaint || m_marquees[0].IsMoving() || m_marquees[1].IsMoving();
        if (s.playing)
        {
            std::string refused;
            if (HvSynthRefusedMarkerNotice(&m_refusedMarkersSeen, &refused))
                std::fprintf(stderr, "brevlin: %s\n", refused.c_str());
            s.playElapsed = now - s.playStart;
            s.gridChanged = 0;
            changed = true;
        }
        else
        {
            changed = changed || s.playElapsed != 0;
            s.playElapsed = 0;
        }
        repaint = changed && (!covered || s.tickForcedRepaint);
        s.tickForcedRepaint = false;
    }
    // While a visualiser runs over a playing mix its frame rate paces the
    // repaints: at most one frame every 40 ms.
    if (s.playing && s.server && s.visualiser)
        repaint = s.visualiser->IsFrameDue();
    if (repaint)
        Repaint();
}

void VosAppBrevlin::EndSplash()
{
    m_splashShown = false;
    m_state.splashEnd = 0;
    UpdateSoftKeys();
    Repaint();
    ShowSplashCoveredButtons(true);
}

void VosAppBrevlin::ShowSplashCoveredButtons(bool show)
{
    ShowEffectTitles(show);
    for (int32_t which : {kMenuButton, kVisualSettingsButton, kVisualiserButton, kHelpButton})
        if (KxGadget_Button* button = GetTopButton(which))
            button->SetVisible(show);
    if (KxGadget_Button* cancel = GetTopButton(kListCancelButton))
        cancel->Hide();
}

bool VosAppBrevlin::OnTickEvent(KxKeyEvent* event)
{
    using namespace brevlin_tick;
    if (event->code == kTickEvent)
    {
        if (TickAndQuit())
            PostTimedMessage(kTickEvent, m_state.tickInterval);
        return true;
    }
    if (event->code == kQuitEvent)
    {
        m_state.quit = 1;
        return true;
    }
    if (m_splashShown && !IsOwnEvent(event->code))
    {
        EndSplash();
        return true;
    }
    return false;
}
