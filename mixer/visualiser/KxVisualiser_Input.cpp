/*
 * Turns pointer and key events into either a press on a corner icon or a held MIDI note with a
 * particle. A press sets m_pressedIcon or m_heldNote, and the release finishes whichever is
 * active. A posted poll message, which arrives through OnKey, can end a long icon press before the
 * release does. MIDI and pan changes are made between the application's Lock and Unlock.
 * StopVisualiser releases this object, so no path touches a member after calling it.
 */
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "platform/KxPlatform.h"
#include "sound/modules/VosMomR.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"

void KxVisualiser::SendMidi(int32_t status, int32_t data1, int32_t data2)
{
    VosMomR* out = m_app ? m_app->GetMidiOut() : nullptr;
    if (!out) return;
    // The time is the low 32 bits of the mix's tick position (960 a beat; the
    // mix clock counts 60 a beat).
    const auto ticks = static_cast<uint64_t>(m_app->GetMixerState().clockPulses.load()) * 16u;
    out->SendBytes(status, data1 & 0x7F, data2 & 0x7F, 0, static_cast<int32_t>(static_cast<uint32_t>(ticks)));
}

// Spreads x over the width as a pan of 0 to 127: x 200 of 400 gives 63. A drag can leave the
// widget, hence the clamp. Only tracks in play mode 9 are changed.
void KxVisualiser::PanTapTracks(int32_t x)
{
    if (!m_app) return;
    BrevlinMixerState& s = m_app->GetMixerState();
    const int32_t w = GetWidth();
    if (w <= 0 || !s.pan || !s.playMode) return;
    int32_t pan = static_cast<int32_t>(int64_t(x) * 127 / w);
    pan = pan < 0 ? 0 : pan > 127 ? 127 : pan;
    for (int32_t t = 0; t < s.trackCount; ++t)
        if (s.playMode[t].load() == 9) s.pan[t].store(pan);
}

bool KxVisualiser::OnMouseDown(KxMouseEvent* event)
{
    if (!event || !m_fullWindow || !m_app) return true;
    const int32_t x = event->localX;
    const int32_t y = event->localY;
    // The tests are open towards the window's corners, so the margin outside an icon counts as the
    // icon.
    const bool inLeft = x <= m_iconX + m_iconW && y <= m_iconY + m_iconH;
    const bool inRight = x >= m_rightIconX && y <= m_iconY + m_iconH;
    if (inLeft || inRight)
    {
        m_pressedIcon = inLeft ? 1 : 2;
        m_pressTime = event->TimeOr(KxGetTickCount());
        PostTimedMessage(kVisualiserIconCheck, kIconPollMs);
        return true;
    }

    // The touch instrument.
    GrabFocus();
    m_pressedIcon = 0;
    if (m_held) AddParticle(m_held);  // a second press without a release keeps the first drop
    m_held = CreateParticle(60, 127, event);
    const int32_t h = GetHeight();
    // The top edge gives note 127, the middle 64 and the bottom 1; a point below the widget is
    // clamped at 0.
    int32_t note = h > 0 ? static_cast<int32_t>(int64_t(h - y) * 126 / h + 1) : 64;
    note = note < 0 ? 0 : note > 127 ? 127 : note;
    m_app->Lock();
    // The old note must end before m_heldNote is overwritten, or no release would ever send its
    // note-off.
    if (m_heldNote >= 0) SendMidi(0x80, m_heldNote, 127);
    PanTapTracks(x);
    // 64 in the high byte is the centre, 8192. It precedes the note-on because a release leaves
    // the last drag's bend in place.
    SendMidi(0xE0, 0, 64);
    SendMidi(0x90, note, 127);
    m_heldNote = note;
    m_touchStartY = y;
    m_app->Unlock();
    return true;
}

bool KxVisualiser::OnMouseMove(KxMouseEvent* event)
{
    if (!event || !m_fullWindow || !m_app) return true;
    if (m_heldNote < 0) return true;
    const int32_t h = GetHeight();
    // Dragging up by half the height, 240 of 480, gives 4095 + 8192 = 12287, sent as low 127 and
    // high 95.
    int64_t bend = h > 0 ? int64_t(m_touchStartY - event->localY) * 8191 / h + 8192 : 8192;
    bend = bend < 0 ? 0 : bend > 16383 ? 16383 : bend;
    m_app->Lock();
    PanTapTracks(event->localX);
    SendMidi(0xE0, static_cast<int32_t>(bend & 127), static_cast<int32_t>(bend >> 7));
    m_app->Unlock();
    return true;
}

bool KxVisualiser::OnMouseUp(KxMouseEvent* event)
{
    if (!m_fullWindow || !m_app) return true;
    // An icon held long enough whose check waited behind this release.
    const uint32_t released = event ? event->TimeOr(KxGetTickCount()) : KxGetTickCount();
    if (m_pressedIcon != 0 && static_cast<uint32_t>(released - m_pressTime) >= kLongPressMs)
    {
        OnIconCheck(released);
        return true;
    }
    VosAppBrevlin* app = m_app;
    if (m_pressedIcon == 1)
    {
        m_pressedIcon = 0;
        app->StopVisualiser();  // releases this visualiser: no member after it
        app->OpenMainMenuForVisualiser();
        return true;
    }
    if (m_pressedIcon == 2)
    {
        m_pressedIcon = 0;
        app->StopVisualiser();
        app->OpenVisualSettingsForVisualiser();
        return true;
    }
    app->Lock();
    if (m_heldNote >= 0) SendMidi(0x80, m_heldNote, 127);
    m_heldNote = -1;
    m_touchStartY = -1;
    app->Unlock();
    // AddParticle takes over the reference, so m_held is cleared without a release.
    if (m_held) AddParticle(m_held);
    m_held = nullptr;
    return true;
}

void KxVisualiser::OnIconCheck(uint32_t now)
{
    if (m_pressedIcon == 0) return;
    // A release already queued decides, by its own time.
    const bool releaseQueued = now == 0 && GetSurface() && GetSurface()->IsMouseUpQueued();
    if (now == 0) now = KxGetTickCount();
    if (releaseQueued || static_cast<uint32_t>(now - m_pressTime) < kLongPressMs)
    {
        PostTimedMessage(kVisualiserIconCheck, kIconPollMs);
        return;
    }
    const int32_t icon = m_pressedIcon;
    // Cleared before acting, so the release that follows a long press is not taken for a short
    // one.
    m_pressedIcon = 0;
    if (!m_app) return;
    if (icon == 1) m_app->AskNewMixForVisualiser();
    else m_app->StopVisualiser();  // releases this visualiser
}

bool KxVisualiser::OnKey(KxKeyEvent* event)
{
    if (!event) return true;
    if (event->code == kVisualiserEscape)
    {
        if (m_app) m_app->StopVisualiser();
    }
    else if (event->code == kVisualiserIconCheck)
        OnIconCheck();
    return true;
}
