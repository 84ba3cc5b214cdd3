/*
 * Shows the help pages in a dialog whose list is painted and navigated by a separate viewer
 * object. Opening is in two steps: a pending object collects the request and licence paths, then
 * its Show creates the dialog and deletes itself. Build makes the list first, because the viewer
 * is constructed around it, then opens the start page. After that, a chosen row comes back through
 * OnListNotify, which has the viewer follow the link.
 */
#include "mixer_dialogs/help/BrevlinDialogHelp.h"

#include <algorithm>
#include <new>

#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/skin/BrevlinSkin.h"
#include "toolkit/adaptor/KxFont.h"
#include "platform/KxLaunch.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace brevlin_help_dialog
{
constexpr int32_t kChosen = 32050;
constexpr char kTitle[] = "Brevlin Help";
constexpr char kProductPage[] = "https://brevlin.org/";

void OpenFileDefault(void*, const char* path) { KxShellOpen(path); }
VosAppHelpOpenFn g_fileOpener = &OpenFileDefault;

// The context is the mixer that Build stores in openContext. The file opener is handed over in the
// same setup, though the default one ignores its context.
void OpenWeb(void* context, const char* address) { static_cast<VosAppBrevlin*>(context)->LaunchUrl(address); }

// Every row of the help list is painted by the dialog's viewer.
void PaintHelpRow(KxListPaintInfo* info)
{
    // The context is the dialog set as painterContext in Build. The list exists before the viewer
    // does, so a paint in between finds no viewer and draws nothing.
    auto* dialog = info ? static_cast<BrevlinDialogHelp*>(info->context) : nullptr;
    if (dialog && dialog->GetViewer())
        dialog->GetViewer()->PaintItem(info);
}

uint32_t Colour(int32_t value) { return BrevlinDrawColour(static_cast<uint32_t>(value)); }

// Holds what the mixer gathered until the help is shown.
class PendingHelp : public IBrevlinHelpViewer
{
public:
    // The request and both paths are held by value, because the help may be shown well after the
    // call that created this object.
    PendingHelp(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request) : m_app(app), m_request(request) {}
    void SetLicencePage(const char* path) override { m_licence = path ? path : ""; }
    void SetSoftwareLicencePage(const char* path) override { m_softwareLicence = path ? path : ""; }
    void Show() override
    {
        BrevlinDialogHelp::Show(m_app, m_request, m_licence, m_softwareLicence);
        // Show uses the object up, so the caller must not touch it afterwards. Without a Show
        // call, the object remains the caller's to delete.
        delete this;
    }

private:
    VosAppBrevlin* m_app;
    BrevlinHelpViewerRequest m_request;
    std::string m_licence, m_softwareLicence;
};
}  // namespace brevlin_help_dialog

using namespace brevlin_help_dialog;

VosAppHelpViewer* BrevlinDialogHelp::s_viewer = nullptr;

IBrevlinHelpViewer* BrevlinOpenHelpViewer(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request)
{
    return app ? new (std::nothrow) PendingHelp(app, request) : nullptr;
}

// Passing null brings the default opener back. A dialog copies the opener while it is being built,
// so a change affects dialogs opened later.
void BrevlinDialogHelp::SetFileOpener(VosAppHelpOpenFn opener) { g_fileOpener = opener ? opener : &OpenFileDefault; }

BrevlinDialogHelp::BrevlinDialogHelp(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request,
                                     const std::string& licence, const std::string& softwareLicence)
    : BrevlinOkCloseDialog(app ? app->GetSurface() : nullptr),
      m_app(app),
      m_request(request),
      m_licence(licence),
      m_softwareLicence(softwareLicence)
{
}

BrevlinDialogHelp::~BrevlinDialogHelp()
{
    // The shared pointer is cleared only if it still names this dialog's viewer; a newer dialog
    // may have replaced it.
    if (s_viewer == m_viewer)
        s_viewer = nullptr;
    // The viewer goes before the list model, since it was set up with a pointer to that model.
    delete m_viewer;
    m_viewer = nullptr;
    delete m_listModel;
    m_listModel = nullptr;
    if (m_helpFont)
        m_helpFont->Release();
    m_helpFont = nullptr;
    PopFromDialogStack();
}

void BrevlinDialogHelp::SetSize(int32_t width, int32_t height)
{
    KxDialog::SetSize(width, height);
    // A resize can arrive before Build has made the viewer, and there is no help font to scale
    // until then.
    if (!m_viewer)
        return;
    m_helpFont = ScaleFont(m_helpFont, m_helpFontSize);
    if (m_helpFont)
        m_viewer->SetFont(m_helpFont);
}

BrevlinDialogHelp* BrevlinDialogHelp::Show(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request,
                                           const std::string& licence, const std::string& softwareLicence)
{
    if (!app || !app->GetSurface() || app->IsEngineOnly())
        return nullptr;
    auto* dialog = new (std::nothrow) BrevlinDialogHelp(app, request, licence, softwareLicence);
    if (!BuildAndOpenOn(dialog, app))
        return nullptr;
    if (dialog->m_listModel)
        dialog->m_listModel->ShowAndFocus();
    return dialog;
}

bool BrevlinDialogHelp::Build()
{
    BrevlinSkin* skin = m_app->GetMixerState().skin;
    // The skin supplies the list's position, colours and row height, so without one the dialog is
    // not built.
    if (!skin || !KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0))
        return false;
    if (KxGadget* title = FindText("titletext"))
        title->SetText(kTitle);
    for (const char* name : {"cancelbutton", "messagetext", "okcancelbackground"})
        HideGadget(name);

    // The list over the mixer skin's list area, painted by the viewer.
    m_listModel = new (std::nothrow) ListList(ListList::kModeWhole, nullptr, this, "[NONE]", "[RANDOM]", "[RECORD]");
    if (!m_listModel)
        return false;
    const SkinBase::HelpValues& help = m_request.skinHelp;
    const uint32_t background = Colour(skin->GetSkinValue("list", "lbc", 0xFFFFFF));
    KxGadgetParams_List params;
    // Not the standard mode: it replaces the row painter with its own.
    params.mode = 0;
    params.font = m_request.listFont;
    params.textColour = Colour(help.vc);
    params.backgroundColour = background;
    params.scrollBarWidth = skin->GetSkinValue("draw", "sbw", 10);
    params.rowHeight = skin->GetSkinValue("list", "helpitemdepth", 0);
    params.parent = this;
    params.rowPainter = &PaintHelpRow;
    params.painterContext = this;
    const int32_t x = skin->GetSkinValue("list", "x"), w = skin->GetSkinValue("list", "w");
    int32_t y = skin->GetSkinValue("list", "y"), h = skin->GetSkinValue("list", "h");
    // The skin's list area lies over the grid, under the mixer's top row;
    // here it starts below the dialog's own buttons, keeping its bottom.
    if (const KxGadget* ok = FindGadget("okbutton"); ok && ok->GetPosition().y + ok->GetHeight() > y)
    {
        // The top edge moves down and the height shrinks by the same amount. With y = 30, h = 400
        // and a button ending at 50, the list gets y = 50 and h = 380, so its bottom stays at 430.
        // The max keeps a short list from getting a negative height.
        const int32_t top = ok->GetPosition().y + ok->GetHeight();
        h = std::max(0, h - (top - y));
        y = top;
    }
    if (m_listModel->CreateGadget(GetSurface(), &params, x, y, w, h) != 0)
        return false;
    KxGadget_List* list = m_listModel->GetListGadget();
    // Creating the gadget may already have put it under this dialog, so it is added only when its
    // real parent is another widget.
    if (list->GetRealParent() != this)
        AddChild(list, 1);
    AddGadget(list, KX_KIND_LIST);
    // This routes the list's notices to OnListNotify below; without it, choosing a row would not
    // reach the viewer.
    KxGadget::SetListener(list, this);

    VosAppHelpViewerSetup setup;
    setup.context = m_request.context;
    setup.strings = m_request.strings;
    setup.list = m_listModel;
    setup.keyFormat = m_request.keyFormat ? m_request.keyFormat : "bv_help_%s";
    setup.conditions = m_request.conditions.GetText() ? m_request.conditions.GetText() : "";
    setup.font = m_request.listFont;
    m_helpFontSize = skin->GetSkinValue("ui", "fontlist", 22);
    // The viewer receives these by position, so the order matters: help.vc lands at index 0 and
    // the list background at index 1. A change in the number of entries must also be made in the
    // loop below.
    const uint32_t colours[] = {Colour(help.vc),  background,       Colour(help.hpc),
                                Colour(help.uc),  Colour(help.fc),  Colour(help.hrc)};
    for (int32_t i = 0; i < 6; ++i)
        setup.colours[i] = colours[i];
    setup.product = m_request.version.GetText() ? m_request.version.GetText() : "";
    setup.sideBar = help.hbwi;
    setup.indent = help.hbwh;
    setup.textN = m_app->GetMessageText(1) ? m_app->GetMessageText(1) : "";
    setup.textP = kProductPage;
    // The width is read back from the finished gadget instead of reusing the w that was requested.
    setup.listWidth = list->GetWidth();
    setup.surface = GetSurface();
    setup.openWeb = &OpenWeb;
    setup.openFile = g_fileOpener;
    setup.openContext = m_app;
    m_viewer = new (std::nothrow) VosAppHelpViewer(setup);
    if (!m_viewer)
        return false;
    s_viewer = m_viewer;
    m_viewer->SetLicencePage(m_licence.c_str());
    m_viewer->SetSoftwareLicencePage(m_softwareLicence.c_str());
    const BrevlinMixerState& s = m_app->GetMixerState();
    m_viewer->OpenPage("help", "mode_mixer", false);
    // The two states are joined by a semicolon: a touch screen without a keyboard gives
    // "touchable;nokeyboard".
    m_viewer->SetExtraConditions(
        (std::string(s.touchScreen ? "touchable" : "nottouchable") + (s.keyboard ? ";keyboard" : ";nokeyboard"))
            .c_str());
    m_viewer->FollowPendingLink();
    m_listModel->ShowAndFocus();
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

void BrevlinDialogHelp::OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code)
{
    if (m_listModel && gadget == m_listModel->GetListGadget())
    {
        if (code == kChosen && m_viewer)
        {
            // Following the row's link can leave a further link pending, so that one is followed
            // straight afterwards.
            m_viewer->FollowLink();
            m_viewer->FollowPendingLink();
        }
        // Notices from the help list end here whatever their code; those from other gadgets go on
        // to the base dialog.
        return;
    }
    KxDialog::OnListNotify(gadget, parameter, code);
}
