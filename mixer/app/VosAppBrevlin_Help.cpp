// The help viewer: made through the registered maker with what the mixer
// knows (catalogue, conditions, the skin's help values, fonts, version) and
// given its two licence pages. Message thread.
#include <string>

#include "base/KxSafePath.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"

namespace brevlin_help
{
constexpr const char* kKeyFormat = "bv_help_%s";
constexpr const char* kPlatformConditions = "plat_desktop_windows;plat_desktop";
// A pak's own licence text: "quenvar/brevlin/paks/<folder name>/license.txt".
constexpr const char* kPakFolder = "quenvar/brevlin/paks/";
constexpr const char* kLicenceName = "/license.txt";
// The packs' licence overview, beside the help file in the help folder.
constexpr const char* kPakLicencesName = "lpaks.txt";

// The folder of a content path with its "/"; empty without one.
std::string FolderOf(const char* path)
{
    const std::string text(path ? path : "");
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

bool FitsPage(const std::string& path)
{
    return !path.empty() && path.size() <= static_cast<size_t>(kBrevlinMaxHelpPagePathBytes);
}
}  // namespace brevlin_help

std::string BrevlinHelpConditions(const std::string& skinTags)
{
    std::string list = brevlin_help::kPlatformConditions;
    size_t at = 0;
    while (at <= skinTags.size())
    {
        size_t end = skinTags.find(';', at);
        if (end == std::string::npos)
            end = skinTags.size();
        const size_t length = end - at;
        if (length > 0 && list.size() + 1 + length <= static_cast<size_t>(kBrevlinMaxHelpConditionBytes))
            list.append(";").append(skinTags, at, length);
        at = end + 1;
    }
    return list;
}

IBrevlinHelpViewer* VosAppBrevlin::OpenHelp()
{
    using namespace brevlin_help;
    BrevlinSkin* skin = m_state.skin;
    if (IsEngineOnly() || !skin || !s_dialogOpeners.helpViewer)
        return nullptr;
    BrevlinHelpViewerRequest request;
    request.context = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    request.strings = m_state.strings;
    request.keyFormat = kKeyFormat;
    request.skinHelp = skin->GetHelp();
    request.conditions.Assign(BrevlinHelpConditions(request.skinHelp.tags).c_str());
    request.helpFont = m_fonts[kStatusFont];
    request.listFont = m_fonts[kListFont];
    request.version.Assign(GetVersionText());
    IBrevlinHelpViewer* viewer = s_dialogOpeners.helpViewer(this, request);
    if (!viewer)
        return nullptr;
    // The pak's own terms first, then the overview of every pack's terms.
    ShowPakLicenceText(viewer);
    const std::string overview = FolderOf(m_helpPath.GetText()) + kPakLicencesName;
    if (FitsPage(overview))
        viewer->SetLicencePage(overview.c_str());
    if (FitsPage(m_helpPath.GetText()))
        viewer->SetSoftwareLicencePage(m_helpPath.GetText());
    return viewer;
}

void VosAppBrevlin::ShowPakLicenceText(IBrevlinHelpViewer* viewer)
{
    using namespace brevlin_help;
    const std::string name = m_currentPak.folderName.GetText() ? m_currentPak.folderName.GetText() : "";
    // The folder name comes from the pak scan: one safe component, nothing more.
    if (!viewer || !KxIsSafeRelativeName(name.c_str()) || name.find_first_of("/\\") != std::string::npos)
        return;
    const std::string path = std::string(kPakFolder) + name + kLicenceName;
    if (FitsPage(path))
        viewer->SetLicencePage(path.c_str());
}
