#include <algorithm>
#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxNda.h"
#include "base/StringResource.h"
#include "base/KxSystem.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace brevlin_screen
{
constexpr char kScreenSkinsFolder[] = "quenvar/brevlin/skins";
constexpr char kVersionBlock[] = "BREVLIN_VERSION_STRING";
constexpr char kDefaultVersion[] = "5.2.6";
constexpr int32_t kVersionMax = 19;
constexpr uint32_t kButtonTextColour = 0xFFFFFF;
// The plain top buttons' face behind their white label.
constexpr uint32_t kTopButtonFace = 0x303840;
constexpr uint32_t kPackSplashMs = 2000;
// The fifteen button cells: columns 0-6 of row 0, columns 0-7 of the last row.
constexpr int32_t kTopRowButtons = 7;
constexpr int32_t kBottomRowButtons = 8;
constexpr int32_t kBottomButtonRow = 13;

// The cell of button index 0-14.
void CellOfButton(int32_t index, int32_t* column, int32_t* row)
{
    if (index < kTopRowButtons)
    {
        *column = index;
        *row = 0;
    }
    else
    {
        *column = index - kTopRowButtons;
        *row = kBottomButtonRow;
    }
}

// The first grid position of a kind in the table (scanning rows, then columns); false when none.
bool FindKind(BrevlinSkin* skin, int32_t kind, int32_t* column, int32_t* row)
{
    for (int32_t r = 0; r < skin->GetRowCount(); ++r)
        for (int32_t c = 0; c < skin->GetVisibleColumns(); ++c)
        {
            const mm_cellinfo* cell = skin->GetCell(c, r);
            if (cell && cell->kind == kind)
            {
                *column = c;
                *row = r;
                return true;
            }
        }
    return false;
}

bool SameGrid(BrevlinSkin* a, BrevlinSkin* b)
{
    return a->GetVisibleColumns() == b->GetVisibleColumns() && a->GetTrackCount() == b->GetTrackCount() &&
           a->GetCellsPerTrack() == b->GetCellsPerTrack() && a->GetFirstTrackCellX() == b->GetFirstTrackCellX() &&
           a->GetFirstTrackCellY() == b->GetFirstTrackCellY();
}

// The grid keeps the keyboard: a pressed button would take the focus and
// with it every key.
KxGadget_Button* WithoutFocus(KxGadget_Button* button)
{
    if (button)
        button->SetAcceptsFocus(false);
    return button;
}

void ReleaseButton(KxWidget* owner, KxGadget_Button*& button)
{
    if (!button)
        return;
    owner->RemoveChild(button);
    button->Release();
    button = nullptr;
}

void ReleaseFont(KxFont*& font)
{
    if (font)
        font->Release();
    font = nullptr;
}

void ReleaseImage(KxImage*& image)
{
    if (image)
        image->Release();
    image = nullptr;
}
}  // namespace brevlin_screen

// ---------------------------------------------------------------------------
// Building and releasing

void VosAppBrevlin::CreateScreenFonts()
{
    using namespace brevlin_screen;
    BrevlinSkin* skin = m_state.skin;
    const char* sizes[kFontCount] = {"fontcell", "fonthelp", "fontlist", "fonttitle", "fonttime"};
    for (int32_t i = 0; i < kFontCount; ++i)
    {
        ReleaseFont(m_fonts[i]);
        m_fonts[i] = CreateSkinFont(this, skin->GetSkinValue("ui", sizes[i], 17));
    }
}

ListList* VosAppBrevlin::CreateScreenList(int32_t mode)
{
    BrevlinSkin* skin = m_state.skin;
    ListList* list = new ListList(mode, nullptr, this, "", "", "");
    KxGadgetParams_List params;
    params.mode = KxGadgetParams_List::kModeStandard;
    params.font = m_fonts[kListFont];
    params.textColour = BrevlinDrawColour(skin->GetSkinValue("list", "ltc", 0));
    params.backgroundColour = BrevlinDrawColour(skin->GetSkinValue("list", "lbc", 0xFFFFFF));
    params.scrollBarWidth = skin->GetSkinValue("draw", "sbw", 10);
    params.rowHeight = skin->GetSkinValue("list", "litemdepth", 0);
    params.separator = skin->GetSkinValue("list", "lseparatorflag", 0);
    params.separatorColour = BrevlinDrawColour(skin->GetSkinValue("list", "lseparatorcolour", 0));
    params.parent = this;
    const int32_t which = mode == ListList::kModeWhole ? 1 : 0;
    m_listPaint[which].app = this;
    m_listPaint[which].list = which ? BrevlinListPaintContext::kMixList : BrevlinListPaintContext::kOtherList;
    m_listPaint[which].font = m_fonts[kListFont];
    m_listPaint[which].specialFont = m_fonts[kListFont];
    params.rowPainter = &PaintListEntry;
    params.painterContext = &m_listPaint[which];
    list->CreateGadget(GetSurface(), &params, skin->GetSkinValue("list", "x"), skin->GetSkinValue("list", "y"),
                       skin->GetSkinValue("list", "w"), skin->GetSkinValue("list", "h"));
    list->AttachListAndHide(this);
    // Keys the list does not use (cancel, clear, the page keys) come to the mixer.
    KxGadget::SetListener(list->GetListGadget(), this);
    return list;
}

KxGadget_Button* VosAppBrevlin::CreateTopButton(const char* description, int32_t x, int32_t y, int32_t width,
                                                int32_t height)
{
    using namespace brevlin_screen;
    KxGadgetParams_Button params;
    params.parent = this;
    params.text = description ? description : "";
    params.font = m_fonts[kStatusFont];
    params.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
    params.textColour = kButtonTextColour;
    params.backgroundColour = kTopButtonFace;
    params.x = x, params.y = y, params.width = width, params.height = height;
    return WithoutFocus(KxGadget_Button::Create(GetSurface(), &params));
}

KxGadget_Button* VosAppBrevlin::CreateCellButton(int32_t column, int32_t row)
{
    using namespace brevlin_screen;
    const mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell || cell->w <= 0 || cell->h <= 0)
        return nullptr;
    const std::string label = ButtonStateWord(column, row);
    KxGadgetParams_Button params;
    params.parent = this;
    params.text = label.c_str();
    params.font = m_fonts[kStatusFont];
    params.colourFlags = KX_GADGET_C1;
    params.textColour = kButtonTextColour;
    params.x = cell->x, params.y = cell->y, params.width = cell->w, params.height = cell->h;
    return WithoutFocus(KxGadget_Button::Create(GetSurface(), &params));
}

KxGadget_Button* VosAppBrevlin::CreateEffectTitleButton(int32_t slot)
{
    using namespace brevlin_screen;
    int32_t column = 0, row = 0;
    m_state.skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
    const mm_cellinfo* cell = column >= 0 && row >= 0 ? GetCellInfo(column, row + slot) : nullptr;
    if (!cell || cell->w <= 0 || cell->h <= 0)
        return nullptr;
    KxGadgetParams_Button params;
    params.parent = this;
    params.text = "";
    params.font = m_fonts[kTitleFont];
    params.colourFlags = KX_GADGET_C1;
    params.textColour = kButtonTextColour;
    params.x = cell->x, params.y = cell->y, params.width = cell->w, params.height = cell->h;
    KxGadget_Button* button = WithoutFocus(KxGadget_Button::Create(GetSurface(), &params));
    if (button)
        button->EnableLongPress();
    return button;
}

int32_t VosAppBrevlin::BuildScreen()
{
    using namespace brevlin_screen;
    BrevlinSkin* skin = m_state.skin;
    if (IsEngineOnly() || !skin)
        return 0;
    // 1-2. Fonts, the start-up step, the version text.
    CreateScreenFonts();
    StartupStep();
    GetVersionText();

    // 3. The four lists; the mix list is current.
    SetLists(CreateScreenList(ListList::kModeWhole), m_contentList);
    SetGridLists(CreateScreenList(0), CreateScreenList(4), nullptr);
    RebuildMixList();
    SetCurrentList(m_mixList);

    // 4. The top buttons.
    auto description = [this](int32_t number) { return GetMessageText(number); };
    auto box = [skin](const char* name, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
        const std::string base(name);
        *x = skin->GetSkinValue("draw", (base + "x").c_str());
        *y = skin->GetSkinValue("draw", (base + "y").c_str());
        *w = skin->GetSkinValue("draw", (base + "w").c_str());
        *h = skin->GetSkinValue("draw", (base + "h").c_str());
    };
    struct
    {
        int32_t which;
        int32_t message;
        const char* box;
    } const tops[] = {
        {kMenuButton, 1354, "menubutton"},
        {kVisualSettingsButton, 1364, "vissetbutton"},
        {kListCancelButton, 1355, "cancelbutton"},
        {kVisualiserButton, 1362, "visbutton"},
    };
    for (const auto& top : tops)
    {
        int32_t x = 0, y = 0, w = 0, h = 0;
        box(top.box, &x, &y, &w, &h);
        m_topButtons[top.which] = CreateTopButton(description(top.message), x, y, w, h);
    }
    if (m_topButtons[kListCancelButton])
        m_topButtons[kListCancelButton]->Hide();

    // 5. The effect titles, slot 0 the mix's.
    m_fxTitleButtons.assign(static_cast<size_t>(m_state.trackCount + 1), nullptr);
    for (int32_t slot = 0; slot <= m_state.trackCount; ++slot)
    {
        m_fxTitleButtons[static_cast<size_t>(slot)] = CreateEffectTitleButton(slot);
        UpdateEffectTitle(slot);
    }

    // 6. The button cells.
    for (int32_t i = 0; i < kTopRowButtons + kBottomRowButtons; ++i)
    {
        int32_t column = 0, row = 0;
        CellOfButton(i, &column, &row);
        m_cellButtons[i] = CreateCellButton(column, row);
    }
    UpdateButton(4);

    // 7. The help button sits on the skin's help key area (the top right corner).
    for (const BrevlinSkin::MagicArea& area : skin->GetMagicAreas())
        if (area.key == 'h')
        {
            const char* text = m_state.strings ? m_state.strings->Lookup("bv_button_help") : nullptr;
            m_topButtons[kHelpButton] = CreateTopButton(text ? text : "", area.x, area.y, area.w, area.h);
            break;
        }

    // 8. The candidate list, never shown.
    SetGridLists(m_effectList, m_menuList, CreateScreenList(0));
    // A screen rebuilt during the start screen keeps its buttons hidden.
    if (m_splashShown)
        ShowSplashCoveredButtons(false);

    // 9. The keyboard focus, unless another owner's widget holds it.
    KxWidget* focus = GetSurface() ? GetSurface()->GetFocus() : nullptr;
    if (!focus || focus == this || ContainsWidget(focus) || !focus->GetRealParent())
        GrabFocus();
    return 0;
}

void VosAppBrevlin::BuildScreenAtStartup()
{
    BuildScreen();
}

void VosAppBrevlin::StartupStep()
{
    if (m_startupStep == 0)
    {
        m_startupStep = 1;
        return;
    }
    if (m_startupStep == 1 && m_stateRestored)
    {
        EndGridMode();
        RefreshStatusLine();
        m_startupStep = 3;
    }
}

int32_t VosAppBrevlin::ReleaseScreenObjects()
{
    using namespace brevlin_screen;
    for (KxGadget_Button*& button : m_topButtons)
        ReleaseButton(this, button);
    for (KxGadget_Button*& button : m_fxTitleButtons)
        ReleaseButton(this, button);
    m_fxTitleButtons.clear();
    for (KxGadget_Button*& button : m_cellButtons)
        ReleaseButton(this, button);
    SetCurrentList(nullptr);
    // The mixer holds a reference to each list gadget it shows; the model its own.
    for (ListList* list : {m_mixList, m_effectList, m_menuList, m_candidateList})
        if (KxGadget_List* gadget = list ? list->GetListGadget() : nullptr)
            if (gadget->GetRealParent() == this)
            {
                RemoveChild(gadget);
                gadget->Release();
            }
    SetGridLists(nullptr, nullptr, nullptr);
    SetLists(nullptr, m_contentList);
    for (KxFont*& font : m_fonts)
        ReleaseFont(font);
    return 0;
}

// ---------------------------------------------------------------------------
// Buttons

KxGadget_Button* VosAppBrevlin::GetCellButton(int32_t index) const
{
    return index >= 0 && index < 15 ? m_cellButtons[index] : nullptr;
}

KxGadget_Button* VosAppBrevlin::GetEffectTitleButton(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(m_fxTitleButtons.size()) ? m_fxTitleButtons[size_t(slot)]
                                                                              : nullptr;
}

KxGadget_Button* VosAppBrevlin::GetTopButton(int32_t which) const
{
    return which >= 0 && which < kTopButtonCount ? m_topButtons[which] : nullptr;
}

std::string VosAppBrevlin::ButtonStateWord(int32_t column, int32_t row) const
{
    const BrevlinMixerState& s = m_state;
    if (!s.skin)
        return std::string();
    std::string word;
    switch (GetCellKindAt(column, row))
    {
    case 29: word = s.panMode ? "pan" : "volume"; break;
    case 1: word = s.muteSoloMode == 3 ? "solo" : "mute"; break;
    case 2: word = s.playing ? "stop" : "play"; break;
    case 3: word = s.mixdown ? "rec-on" : "rec-off"; break;
    case 4: word = "mixsettings"; break;
    case 19: word = s.muteSoloStoredFlag ? "storerecall-on" : "storerecall-off"; break;
    case 20:
    {
        int32_t origin = 0;
        s.skin->GetSpecialPosition(20, &origin, nullptr);
        const int32_t index = column - origin;
        word = "lock" + std::to_string(index + 1) + (index == s.lockedColumn ? "-on" : "-off");
        break;
    }
    case 10: word = s.tool == 5 ? "clear-on" : "clear-off"; break;
    case 5: word = s.tool != 0 && s.tool != 5 ? "tools-on" : "tools-off"; break;
    case 6: word = "mic"; break;
    case 12: word = "eq"; break;
    case 28: word = "video"; break;
    default: return std::string();
    }
    const std::map<std::string, std::string>& table = s.skin->GetTable("cellbuttons");
    const auto found = table.find(word);
    return found == table.end() ? std::string() : found->second;
}

void VosAppBrevlin::UpdateButton(int32_t kind)
{
    using namespace brevlin_screen;
    if (IsEngineOnly())
        return;
    for (int32_t i = 0; i < kTopRowButtons + kBottomRowButtons; ++i)
    {
        int32_t column = 0, row = 0;
        CellOfButton(i, &column, &row);
        KxGadget_Button* button = m_cellButtons[i];
        if (!button || GetCellKindAt(column, row) != kind)
            continue;
        if (kind == 4)
            button->SetSecondText(m_rootName.GetText());
        else
            button->SetText(ButtonStateWord(column, row).c_str());
    }
}

void VosAppBrevlin::UpdateCellButtons()
{
    for (int32_t kind : {29, 1, 2, 3, 4, 19, 20, 10, 5})
        UpdateButton(kind);
}

// ---------------------------------------------------------------------------
// Size and skin changes

void VosAppBrevlin::SetSize(int32_t width, int32_t height)
{
    if (width == GetWidth() && height == GetHeight())
        return;
    KxWidget::SetSize(width, height);
    // During start-up the skin was just chosen for this surface.
    if (m_initialised)
        ChangeSkin();
}

void VosAppBrevlin::ChangeSkin()
{
    using namespace brevlin_screen;
    BrevlinMixerState& s = m_state;
    if (IsEngineOnly() || !s.skin || !s.vos)
        return;
    BrevlinSkin* skin = new (std::nothrow) BrevlinSkin(s.vos, s.vos->GetAppContext(), GetSurface(), kScreenSkinsFolder);
    if (!skin)
        return;
    if (skin->Load(ChooseSkinPath().c_str(), m_forcedSkinPrefix.GetText(), true) != 0 || !SameGrid(skin, s.skin))
    {
        skin->Release();
        return;
    }
    ReplaceSkin(skin);
    // An open visualiser was drawn for the old skin and size: it starts
    // again over the whole application.
    if (s.visualiser)
        StartVisualiser(nullptr);
}

std::string VosAppBrevlin::ChooseSkinPath() const
{
    KxContext* context = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxFileSystem* files = context ? context->GetFileSystem() : nullptr;
    if (m_forcedSkinFolder.IsEmpty() || !files || !files->Exists(m_forcedSkinFolder.GetText(), 2))
        return m_skinsFolder.GetText();
    // The toolkit chooses among the built-in skins for a folder; a forced
    // folder's own description is read directly.
    const std::string own = std::string(m_forcedSkinFolder.GetText()) + "/skin.xml";
    return files->Exists(own.c_str(), 1) ? own : m_forcedSkinFolder.GetText();
}

void VosAppBrevlin::ReplaceSkin(BrevlinSkin* skin)
{
    BrevlinMixerState& s = m_state;
    if (!skin)
        return;
    if (IsEngineOnly() || !s.skin)
    {
        skin->Release();
        return;
    }
    EndGridMode();
    ReleaseScreenObjects();
    BrevlinSkin* old = s.skin;
    Lock();
    s.skin = skin;
    skin->Register();
    for (int32_t row = 0; row < old->GetRowCount(); ++row)
        for (int32_t column = 0; column < old->GetColumnCount(); ++column)
        {
            mm_cellinfo* from = old->GetCell(column, row);
            mm_cellinfo* to = skin->GetCell(column, row);
            if (from && to)
                to->vars.CopyValues(from->vars, true);
        }
    // The playing engine's cells held the old records, freed below.
    if (auto* server = dynamic_cast<BrevlinSvr*>(s.server))
        server->RebindGrid(&s);
    AnnounceGridToEngine();
    Unlock();
    old->Release();
    BuildScreen();
    skin->LoadCellImages();
    Show();
    Repaint();
}

// ---------------------------------------------------------------------------
// Version text, effect titles, pack splash

const char* VosAppBrevlin::GetVersionText()
{
    using namespace brevlin_screen;
    KxContext* context = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxNda* block = context ? context->FindNda(kVersionBlock) : nullptr;
    if (block && block->GetData())
    {
        const char* text = static_cast<const char*>(block->GetData());
        int32_t length = 0;
        const int32_t limit = block->GetSize() > 0 ? std::min(block->GetSize(), kVersionMax) : kVersionMax;
        while (length < limit && text[length])
            ++length;
        m_versionText.Assign(text, length);
    }
    return m_versionText.IsNotEmpty() ? m_versionText.GetText() : kDefaultVersion;
}

void VosAppBrevlin::UpdateEffectTitle(int32_t slot)
{
    if (IsEngineOnly() || !m_state.skin)
        return;
    int32_t column = 0, row = 0;
    m_state.skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
    const mm_cellinfo* cell = column >= 0 && row >= 0 ? GetCellInfo(column, row + slot) : nullptr;
    if (slot < 0 || slot >= static_cast<int32_t>(m_fxTitleButtons.size()))
        return;
    KxGadget_Button*& button = m_fxTitleButtons[size_t(slot)];
    if (!cell)
    {
        brevlin_screen::ReleaseButton(this, button);
        return;
    }
    std::string face;
    bool empty = false;
    m_state.skin->GetFxCellSkinString(cell->vars.content.GetText(), face, &empty);
    if (!button)
        button = CreateEffectTitleButton(slot);
    if (!button)
        return;
    button->SetText(face.c_str());
    if (m_state.fxBypass && m_state.fxBypass[slot].load() != 0)
        button->SetOpacity(0.3f);
    else
        button->ResetOpacity();
    if (empty)
        button->SetSecondText("");
}

int32_t VosAppBrevlin::ShowPackSplash(bool endGridMode)
{
    using namespace brevlin_screen;
    if (IsEngineOnly())
        return 0;
    if (m_splashPicture)
    {
        Repaint();
        return 0;
    }
    KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
    const std::string folder = m_currentPak.folderPath.GetText();
    m_splashPicture = adaptor ? adaptor->LoadImageFile((folder + "/splash.png").c_str()) : nullptr;
    if (!m_splashPicture)
    {
        Repaint();
        return 1;
    }
    m_splashDrawn = false;
    m_splashLogo = adaptor->LoadImageFile((folder + "/splashlogo.png").c_str());
    m_splashLogoTop = adaptor->LoadImageFile((folder + "/splashlogotop.png").c_str());
    if (endGridMode)
        EndGridMode();
    HideCurrentList(false);
    ShowEffectTitles(false);
    m_state.popupCloseTime = KxGetTickCount() + kPackSplashMs;
    Repaint();
    return 0;
}

void VosAppBrevlin::OnPackSplashDrawn()
{
    if (!m_splashPicture || m_splashDrawn)
        return;
    m_splashDrawn = true;
    m_state.popupCloseTime = KxGetTickCount() + brevlin_screen::kPackSplashMs;
}

void VosAppBrevlin::ClosePackSplash()
{
    using namespace brevlin_screen;
    if (m_splashPicture)
    {
        ReleaseImage(m_splashPicture);
        ReleaseImage(m_splashLogo);
        ReleaseImage(m_splashLogoTop);
        ShowEffectTitles(true);
        EndGridMode();
    }
    m_state.popupCloseTime = 0;
}

int32_t VosAppBrevlin::ShowEffectTitles(bool show)
{
    if (m_splashPicture)
        show = false;
    for (KxGadget_Button* button : m_fxTitleButtons)
        if (button)
            button->SetVisible(show);
    int32_t count = 0;
    for (KxGadget_Button* button : m_cellButtons)
        if (button)
        {
            button->SetVisible(show);
            ++count;
        }
    return count;
}

void VosAppBrevlin::UpdateToolButtons()
{
    UpdateButton(10);
    UpdateButton(5);
}

void VosAppBrevlin::ShowGridModeButtons(bool listOpen)
{
    // A running visualiser keeps the menu, cancel, visualiser and help
    // buttons hidden; the visual settings button stays under it.
    const bool visualiser = m_state.visualiserRunning && m_state.visualiser;
    if (KxGadget_Button* cancel = GetTopButton(kListCancelButton))
        cancel->SetVisible(listOpen && !visualiser);
    for (int32_t which : {kMenuButton, kVisualSettingsButton, kVisualiserButton, kHelpButton})
        if (KxGadget_Button* button = GetTopButton(which))
            button->SetVisible(!listOpen && (!visualiser || which == kVisualSettingsButton));
    ShowEffectTitles(!listOpen);
}

bool VosAppBrevlin::GetEffectTitleCellSize(KxContext* host, int32_t* width, int32_t* height)
{
    KxSkin* registered = host ? static_cast<KxSkin*>(host->FindNdaData("skinclass")) : nullptr;
    BrevlinSkin* skin = dynamic_cast<BrevlinSkin*>(registered);
    return skin && skin->GetEffectCellSize(width, height);
}
