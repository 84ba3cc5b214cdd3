// The grid modes: which list is open over the grid (0 none, 1 mix list,
// 2 effect list, 3 tools list, 4 clear menu), entering and leaving them,
// showing, hiding and freezing the lists, scrolling, the step action, the
// select action inside a list and the focus. Message thread.
#include <cstring>

#include "base/KxFile.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace brevlin_grid_modes
{
// The gadget of a list, shown on screen; null for a list without one.
KxWidget* ShownGadget(const ListList* list)
{
    KxWidget* gadget = list ? list->GetListGadget() : nullptr;
    return gadget && gadget->IsVisible() ? gadget : nullptr;
}
}  // namespace brevlin_grid_modes

void VosAppBrevlin::SetGridLists(ListList* effectList, ListList* menuList, ListList* candidateList)
{
    if (m_currentList && m_currentList != m_mixList && m_currentList != m_contentList)
        m_currentList = nullptr;
    if (m_effectList != effectList)
        delete m_effectList;
    if (m_menuList != menuList)
        delete m_menuList;
    if (m_candidateList != candidateList)
        delete m_candidateList;
    m_effectList = effectList;
    m_menuList = menuList;
    m_candidateList = candidateList;
}

ListList* VosAppBrevlin::GetMenuList()
{
    if (!m_menuList)
        m_menuList = new ListList(4, nullptr, this, "", "", "");
    return m_menuList;
}

ListList* VosAppBrevlin::GetCandidateList()
{
    if (!m_candidateList)
        m_candidateList = new ListList(0, nullptr, this, "", "", "");
    return m_candidateList;
}

ListList* VosAppBrevlin::SetCurrentList(ListList* list)
{
    m_currentList = list;
    return list;
}

void VosAppBrevlin::FreezeCurrentList()
{
    if (m_currentList)
        m_currentList->SuspendListRepaint();
}

void VosAppBrevlin::ShowListOnly(ListList* list)
{
    for (ListList* other : {m_mixList, m_contentList, m_effectList, m_menuList})
        if (other && other != list)
            other->Hide();
    if (list)
        list->ShowAndFocus();
}

void VosAppBrevlin::ShowCurrentListOnly()
{
    if (!m_currentList)
        return;
    m_currentList->ResumeListRepaint();
    ShowListOnly(m_currentList);
}

void VosAppBrevlin::HideCurrentList(bool repaint)
{
    // A running microphone preview stops first: it belongs to the list that goes.
    if (AudioCapture* capture = GetCapture())
        if (capture->IsActive()) StopMicRecording(1);
    if (m_currentList)
        m_currentList->Hide();
    RestoreFocus();
    if (repaint)
        Repaint();
}

void VosAppBrevlin::RestoreFocus()
{
    KxHostSurface* surface = GetSurface();
    KxWidget* focus = surface ? surface->GetFocus() : nullptr;
    // A dialog of another owner keeps the focus it has, and so does one
    // shown over the mixer (the load alert of a mix chosen in the list opens
    // before the list closes).
    if (focus && focus != this)
    {
        bool ours = false, dialog = focus->IsDialog();
        for (KxWidget* w = focus->GetRealParent(); w && !ours; w = w->GetRealParent())
        {
            ours = w == this;
            dialog = dialog || (!ours && w->IsDialog());
        }
        if (!ours || (dialog && focus->IsShowing()))
            return;
    }
    if (IsPopupOpen())
        return;
    KxWidget* gadget = brevlin_grid_modes::ShownGadget(m_currentList);
    if (gadget)
        gadget->GrabFocus();
    else if (surface)
        GrabFocus();
}

bool VosAppBrevlin::IsPopupOpen() const
{
    for (const KxBase* editor : m_state.editors)
        if (editor)
            return true;
    return false;
}

void VosAppBrevlin::EnterGridMode(int32_t mode)
{
    BrevlinMixerState& s = m_state;
    if (s.gridMode == 0)
    {
        const bool wasPan = s.panMode;
        s.levelMode = 0;
        s.panMode = false;
        s.tool = 0;
        UpdateToolButtons();
        // The (0, 0) button would go on showing pan.
        if (wasPan)
            UpdateButton(29);
    }
    ListList* list = mode == 1 ? m_mixList : mode == 2 ? m_effectList : mode == 3 || mode == 4 ? GetMenuList() : nullptr;
    if (list)
    {
        SetCurrentList(list);
        FreezeCurrentList();
    }
    else
    {
        HideCurrentList(false);
    }
    RestoreFocus();
    if (mode == 0 && m_pendingSelX >= 0 && m_pendingSelY >= 0)
    {
        s.selX = m_pendingSelX;
        s.selY = m_pendingSelY;
        m_pendingSelX = m_pendingSelY = -1;
    }
    s.gridMode = mode;
    if (mode == 0)
    {
        s.playState = 0;
        // The grid is back: no content list shows any more (the soft keys
        // would otherwise stay as the list left them).
        s.contentList = false;
    }
    ShowGridModeButtons(mode != 0);
    RefreshStatusLine();
    UpdateSoftKeys();
}

void VosAppBrevlin::EndGridMode()
{
    ListList* was = m_currentList;
    HideCurrentList(true);
    EnterGridMode(0);
    Repaint();
    if (was && was != m_currentList)
        was->Hide();
}

void VosAppBrevlin::EndGridModeFully()
{
    // Keys and buttons leave a grid mode here: nothing more to reset than
    // EndGridMode does.
    EndGridMode();
}

void VosAppBrevlin::CloseListMode(bool notify)
{
    m_mixListDelete = false;
    m_mixListOptions = false;
    if (notify)
        EndGridMode();
}

void VosAppBrevlin::ScrollCurrentList(int32_t delta)
{
    if (!m_currentList)
        return;
    const int32_t count = m_currentList->GetCount();
    if (count <= 0)
        return;
    int32_t index = m_currentList->GetSelectedIndex() + delta;
    if (index >= count)
        index = 0;
    else if (index < 0)
        index = count - 1;
    m_currentList->Select(index, false);
}

void VosAppBrevlin::StepAction(int32_t steps)
{
    BrevlinMixerState& s = m_state;
    const int32_t kind = GetSelectedCellKind();
    if (s.gridMode == 0 && s.levelMode)
    {
        if (kind == kCellTrackVolume)
            StepTrackLevel(steps);
        return;
    }
    if (s.gridMode == 0 && kind == kCellGlobal)
    {
        StepMasterVolume(steps);
        return;
    }
    // The wrapped column is selected as a row step selects: the hint line
    // then shows the new cell too.
    const int32_t before = s.selX;
    s.selX += steps;
    WrapSelectedColumn();
    // Hidden level cells are stepped over, in the same direction.
    const int32_t visible = s.skin ? s.skin->GetVisibleColumns() : 0;
    for (int32_t i = 0; i < visible && IsHiddenLevelCell(s.selX, s.selY); ++i)
    {
        s.selX += steps < 0 ? -1 : 1;
        WrapSelectedColumn();
    }
    const int32_t column = s.selX;
    s.selX = before;
    SelectCell(column, s.selY);
    Repaint();
}

int32_t VosAppBrevlin::SelectInList()
{
    const int32_t mode = m_state.gridMode;
    if (mode == 4)
        return ChooseClearItem();
    if (mode == 1)
        return m_mixList ? OnMixListSelect(m_mixList->GetSelectedIndex(), m_mixList->GetSelectedItem()) : 0;
    if (mode == 3)
        return ChooseTool();
    if (mode != 2)
        return 2;
    const char* item = m_currentList ? m_currentList->GetSelectedItem() : nullptr;
    if (!item)
        return 0;
    const char* text = item;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '(')
    {
        EnterListFolder(m_currentList, item);
        return 0;
    }
    // The preset chooser: its option entries first, then the presets by path.
    const int32_t index = m_currentList->GetSelectedIndex();
    KxFile path;
    const bool preset = index >= m_currentList->GetPinnedCount() && m_currentList->GetSelectedPath(path);
    return OnFxPresetChosen(index, preset ? path.GetPath().GetText() : item);
}
