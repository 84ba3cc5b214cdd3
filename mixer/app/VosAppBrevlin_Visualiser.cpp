// The application's visualiser operations: starting, stopping and choosing a
// visualiser, and the render thread's hand-over of each block.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/visualiser/KxVisualiserKinds.h"
#include "sound/VosContext.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"

namespace brevlin_visualiser
{
constexpr const char* kKindNames[] = {"Black", "Shades", "Horizon", "Vortex", "Wave"};
constexpr int32_t kSelectorId = 2;

bool IsKindName(const KxString& name)
{
    for (const char* kind : kKindNames)
        if (name.Equals(kind)) return true;
    return false;
}
}  // namespace brevlin_visualiser

void VosAppBrevlin::GetVisualiserNames(KxStringArray& list, bool withNone) const
{
    if (withNone) list.Append(KxString("None"));
    for (const char* kind : brevlin_visualiser::kKindNames) list.Append(KxString(kind));
}

void VosAppBrevlin::GetParticleShapeNames(KxStringArray& list) const
{
    list.Append(KxString("None"));
    list.Append(KxString("Rain"));
}

void VosAppBrevlin::StartVisualiser(KxWidget* parent)
{
    if (!parent) parent = this;
    if (!m_state.playing) StartPlayback(0, true);
    StopVisualiser();
    const KxString& name = m_visual.visualiser;
    // StopVisualiser cleared the running flag under the sound lock.
    if (name.Equals("None"))
    {
        Repaint();
        return;
    }
    KxVisualiser* visualiser = CreateVisualiserKind(name.GetText(), this, parent);
    if (!visualiser) return;
    // A visualiser without its bitmaps or word font does not run.
    if (!visualiser->IsReady())
    {
        visualiser->Release();
        return;
    }
    visualiser->SetBlockFormat(m_state.blockFormat);
    Lock();
    m_state.visualiser = visualiser;
    m_state.visualiserRunning = true;
    Unlock();
    // The menu, cancel, visualiser and help buttons go while it runs; the
    // visual settings button stays, under the visualiser.
    if (!m_splashShown) ShowGridModeButtons(m_state.gridMode != 0);
    Repaint();
}

void VosAppBrevlin::StopVisualiser()
{
    // Under the sound lock: the render thread reads both under it and so
    // never calls a visualiser that is being released.
    Lock();
    m_state.visualiserRunning = false;
    KxVisualiser* visualiser = m_state.visualiser;
    m_state.visualiser = nullptr;
    Unlock();
    if (visualiser)
    {
        visualiser->Release();
        // The buttons again as the grid's mode has them (the start screen
        // shows its own when it ends).
        if (!m_splashShown) ShowGridModeButtons(m_state.gridMode != 0);
    }
    Repaint();
}

bool VosAppBrevlin::OnVisualiserButton()
{
    if (brevlin_visualiser::IsKindName(m_visual.visualiser))
    {
        StartVisualiser(nullptr);
        return false;
    }
    ShowVisualiserMenu();
    return true;
}

void VosAppBrevlin::ShowVisualiserMenu()
{
    KxStringArray names;
    GetVisualiserNames(names, true);
    std::vector<std::string> items;
    bool known = false;
    for (int32_t i = 0; i < names.GetCount(); ++i)
    {
        items.emplace_back(names.Get(i).GetText());
        known = known || m_visual.visualiser.Equals(names.Get(i));
    }
    if (!known) m_visual.visualiser.Assign("Wave");
    KxDialog_ItemSelector::Show(this, brevlin_visualiser::kSelectorId, GetSurface(), this, items, -1, false,
                                "Lumeris Visualiser...", m_visual.visualiser.GetText());
}

void VosAppBrevlin::OnVisualiserChosen(int32_t, const char* text)
{
    if (!text || !*text) return;
    m_visual.visualiser.Assign(text);
    StartVisualiser(nullptr);
}

void VosAppBrevlin::OpenMainMenuForVisualiser()
{
    ++m_visualiserRequests[0];
    ShowMainMenu();
}

void VosAppBrevlin::OpenVisualSettingsForVisualiser()
{
    ++m_visualiserRequests[1];
    if (s_dialogOpeners.visualSettings) s_dialogOpeners.visualSettings(this);
}

void VosAppBrevlin::AskNewMixForVisualiser()
{
    ++m_visualiserRequests[2];
    IKxAlertResult_NewRandomNoDialog::Ask(this, false, false);
}

void VosAppBrevlin::FeedVisualiser(const int32_t* block, int32_t samples, void* argument)
{
    BrevlinMixerState& s = m_state;
    if (s.offlineRender || !block || samples <= 0) return;
    VosSoundLockScoped lock(s.vos);
    if (!s.visualiserRunning || !s.visualiser) return;
    s.visualiser->OnAudioBlock(s.mixCopy, argument);
    if (!s.mixCopy)
    {
        // Once per play: the buffer lives until the mix stops.
        s.mixCopy = new (std::nothrow) int32_t[static_cast<size_t>(samples)];
        s.mixCopySamples = s.mixCopy ? samples : 0;
    }
    if (s.mixCopy)
        std::memcpy(s.mixCopy, block,
                    static_cast<size_t>(samples < s.mixCopySamples ? samples : s.mixCopySamples) * sizeof(int32_t));
}

void VosAppBrevlin::ReleaseMixCopy()
{
    Lock();
    int32_t* copy = m_state.mixCopy;
    m_state.mixCopy = nullptr;
    m_state.mixCopySamples = 0;
    Unlock();
    delete[] copy;
}
