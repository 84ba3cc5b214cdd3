#pragma once
// BrevlinDialogHelp: the mixer's quick help: the message-box layout titled
// "Brevlin Help" with a list over the mixer skin's list area, in which the
// help viewer shows the page "help" for the mixer. Choosing a line follows
// its link. While it exists a single process-wide reference names its
// viewer (cleared in the destructor). Message thread.
//
// BrevlinOpenHelpViewer is the mixer's helpViewer hook: what it makes holds
// the request until IBrevlinHelpViewer::Show opens this dialog with it.
#include <cstdint>
#include <string>

#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer_dialogs/help/VosAppHelpViewer.h"
#include "mixer_dialogs/menu/BrevlinOkCloseDialog.h"

class VosAppBrevlin;
class ListList;

class BrevlinDialogHelp : public BrevlinOkCloseDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/messagebox/gui.xml";

    BrevlinDialogHelp(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request, const std::string& licence,
                      const std::string& softwareLicence);
    ~BrevlinDialogHelp() override;

    // Builds and opens it on the application; null when it cannot be built.
    static BrevlinDialogHelp* Show(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request,
                                   const std::string& licence, const std::string& softwareLicence);
    bool Build() override;
    // The viewer of the open help dialog, or null.
    static VosAppHelpViewer* GetOpenViewer() { return s_viewer; }
    // How checked local files are opened (tests record them); null restores
    // the desktop's handler.
    static void SetFileOpener(VosAppHelpOpenFn opener);

    const char* GetName() const override { return "BrevlinDialogHelp"; }
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    // After the resize, the viewer's text font follows the new height at the
    // help font size.
    void SetSize(int32_t width, int32_t height) override;

    VosAppHelpViewer* GetViewer() const { return m_viewer; }
    ListList* GetListModel() const { return m_listModel; }

private:
    static VosAppHelpViewer* s_viewer;
    VosAppBrevlin* m_app;
    BrevlinHelpViewerRequest m_request;
    std::string m_licence, m_softwareLicence;
    ListList* m_listModel = nullptr;
    VosAppHelpViewer* m_viewer = nullptr;
    KxFont* m_helpFont = nullptr;  // owned; made on the first resize
    int32_t m_helpFontSize = 1;    // the mixer skin's list font size once built
};

// The helpViewer hook: a viewer request that opens the dialog when shown.
IBrevlinHelpViewer* BrevlinOpenHelpViewer(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request);
