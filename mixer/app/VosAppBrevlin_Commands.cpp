// The application's user-level commands: the main menu's commands, saving
// under a name, sharing the mix as a link, importing a link from the
// clipboard, the user's own content, the web-links popup and the host soft
// keys. Message thread.
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxSystem.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinShareTextCheck.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxClipboard.h"
#include "platform/KxLaunch.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"
#include "sound/modules/VosMomSniff.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/dialogs/KxDialog_PopupMenu.h"

namespace brevlin_commands
{
// Turns menu and popup choices into actions on the mix. The export and import selectors answer
// with a list position, which OnExportChoice and OnImportChoice compare with the positions noted
// when the list was built. The three link exports share one link, made by saving the mix into a
// memory stream. On the way in, OpenImportedMixLink normalises and checks a mix link before
// OpenMixKeepingCurrent gets it, while other share texts go to LoadMixReference. Web pages and
// mails leave through two global launchers that SetLaunchers can replace.
constexpr int32_t kSaveNameEntry = 1;
// The position is the export kind: 0 to 2 are passed to ShareMixAsLink and 3 means
// ShareFilesOnNetwork, so a new order here needs the same change in OnExportChoice and
// ShareMixAsLink.
constexpr const char* kExportEntries[] = {
    "\"brevlin\" as Short Message",
    "\"brevlin\" to Clipboard",
    "\"brevlin\" via Mail",
    "Files via Local Network",
};
constexpr const char* kImportEntry = "Brevlin Data from Clipboard";
constexpr const char* kMailSubject = "Brevlin - generative music mix";
constexpr const char* kNothingTitle = "Nothing to import";
constexpr const char* kNothingText = "No Brevlin data found to import";

// The web-links popup: parent group, command (a negative one heads group
// -command), label message; the address is the label's message plus one.
const KxPopupMenuItem kWebLinks[] = {
    {0, 35, nullptr, 1320, 0, nullptr},  {0, 36, nullptr, 1325, 0, nullptr},  {0, 37, nullptr, 1327, 0, nullptr},
    {0, 39, nullptr, 1333, 0, nullptr},  {0, 40, nullptr, 1335, 0, nullptr},  {0, 41, nullptr, 1337, 0, nullptr},
    {0, -38, nullptr, 1324, 0, nullptr}, {38, 42, nullptr, 1339, 0, nullptr}, {38, 43, nullptr, 1341, 0, nullptr},
    {38, 44, nullptr, 1331, 0, nullptr}, {38, 45, nullptr, 1369, 0, nullptr}, {38, 46, nullptr, 1371, 0, nullptr},
    {-1, 0, nullptr, 0, 0, nullptr},
};

struct WebLinkAddress
{
    int32_t command;
    int32_t message;
};
// A new row in kWebLinks needs its pair here too, or RunPopupCommand answers -996 for it, as it
// does for the group heading -38.
constexpr WebLinkAddress kWebLinkAddresses[] = {{35, 1321}, {36, 1326}, {37, 1328}, {39, 1334},
                                                {40, 1336}, {41, 1338}, {42, 1340}, {43, 1342},
                                                {44, 1332}, {45, 1370}, {46, 1372}};
constexpr int32_t kSupportForumMessage = 1334;

void OpenWebPage(KxContext* context, const char* address)
{
    // Catalogue content is outside text: only plain web addresses are opened.
    if (KxIsSafeWebAddress(address)) KxLaunchUrlFor(context, address);
}

bool SendMail(const char* subject, const char* body)
{
    return KxSendEmail("", subject, body, KxStringArray());
}

// Both are called without a null check. That holds because they start with the defaults and
// SetLaunchers puts a default back when it is given null.
VosAppBrevlin::UrlLauncher g_urlLauncher = &OpenWebPage;
VosAppBrevlin::MailLauncher g_mailLauncher = &SendMail;
// -1: not looked up yet (the platform says), else a test's setting.
int g_mailAvailable = -1;
bool MailAvailable()
{
    // The platform is asked once and its answer kept; after SetMailAvailable has stored 0 or 1 it
    // is not asked at all.
    if (g_mailAvailable < 0) g_mailAvailable = KxPlatformMailAvailable() ? 1 : 0;
    return g_mailAvailable != 0;
}

// Replaces every occurrence of from in text by to.
void ReplaceAllIn(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa". from must not be empty, because it
    // would be found at every position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Whether a mix, synth or composer link's web prefix starts text at `at`.
bool IsOurLinkAt(const std::string& text, size_t at)
{
    for (const char* prefix : {kBrevlinMixLinkPrefix3, kBrevlinMixLinkPrefix4, kSylbrinShareTextPrefix,
                               kGemvaneShareTextPrefix})
        if (text.compare(at, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// The web form of a product link prefix: "http://" + host + "/?" + key.
std::string WebPrefixOf(const char* prefix)
{
    // Cuts before the "/?", so "host/?abc" gives "host" and the caller adds its own key; a prefix
    // without "/?" comes back whole.
    const char* key = std::strstr(prefix, "/?");
    return std::string(prefix, key ? static_cast<size_t>(key - prefix) : std::strlen(prefix));
}
}  // namespace brevlin_commands

void VosAppBrevlin::SetLaunchers(UrlLauncher url, MailLauncher mail)
{
    brevlin_commands::g_urlLauncher = url ? url : &brevlin_commands::OpenWebPage;
    brevlin_commands::g_mailLauncher = mail ? mail : &brevlin_commands::SendMail;
}

void VosAppBrevlin::SetMailAvailable(bool available) { brevlin_commands::g_mailAvailable = available ? 1 : 0; }

bool VosAppBrevlin::IsMailAvailable() { return brevlin_commands::MailAvailable(); }

void VosAppBrevlin::LaunchUrl(const char* address)
{
    // Checked here and not only in OpenWebPage, because a launcher set through SetLaunchers
    // receives the address as well.
    if (!address || !KxIsSafeWebAddress(address)) return;
    brevlin_commands::g_urlLauncher(m_state.vos ? m_state.vos->GetAppContext() : GetContext(), address);
}

bool VosAppBrevlin::ShowQuestion(IKxAlertResult* answer, int32_t id, const char* heading, const char* message,
                                 bool yesNo)
{
    m_lastAlertHeading.Assign(heading ? heading : "");
    m_lastListAlert.Assign(message ? message : "");
    if (!answer) return false;
    KxWidget* shown = nullptr;
    if (!IsEngineOnly())
        shown = yesNo ? KxDialog_Alert::ShowYesNo(this, answer, id, heading, message)
                      : KxDialog_Alert::ShowOkCancel(this, answer, id, heading, message);
    // The caller gives up answer with the call: a shown dialog has it from then on, and if none
    // was shown it is deleted here, since no reply would ever reach it.
    if (!shown) delete answer;
    return shown != nullptr;
}

void VosAppBrevlin::ShowMessageAlert(const char* heading, const char* message)
{
    m_lastAlertHeading.Assign(heading ? heading : "");
    m_lastListAlert.Assign(message ? message : "");
    if (!IsEngineOnly()) KxDialog_Alert::ShowMessage(this, heading, message);
}

// ---------------------------------------------------------------------------
// The main menu

void VosAppBrevlin::OnMenuCommand(int32_t command)
{
    switch (command)
    {
    case 2: OpenUserContent(); break;
    case 3: SaveMix(); break;
    case 4: ShowImportMenu(); break;
    case 5: ShowExportMenu(); break;
    case 6: ShowWebLinksMenu(); break;
    case 8: m_state.quit = 1; break;
    case 10: BeginMixdown(); break;
    case 11: LaunchUrl(GetMessageText(brevlin_commands::kSupportForumMessage)); break;
    default: break;
    }
}

void VosAppBrevlin::ShowMainMenu()
{
    m_state.newMixPending = false;
    if (s_dialogOpeners.mainMenu) s_dialogOpeners.mainMenu(this);
}

// ---------------------------------------------------------------------------
// Saving under a name

void VosAppBrevlin::SaveMix()
{
    m_saveName = m_mixName;
    KxEditTextDialogRequest request;
    request.title = GetMessageText(92);
    request.text = m_saveName.GetText();
    request.result = this;
    request.id = brevlin_commands::kSaveNameEntry;
    KxDialog_EditTextDialog::Show(this, &request);
}

void VosAppBrevlin::SaveMixNow()
{
    SaveMixAs(".brevlin", false);
    // Scanned after the saving, so that a newly written file can turn up in the list.
    if (m_contentList) ScanContentFolder(m_contentList, nullptr, true, 45);
    EndGridMode();
    Repaint();
}

// ---------------------------------------------------------------------------
// Export and import selectors

void VosAppBrevlin::ShowExportMenu()
{
    using namespace brevlin_commands;
    std::vector<std::string> items;
    for (int32_t kind = 0; kind < 4; ++kind)
    {
        // Holds the place in the shown list, not the kind: without mail, kinds 0, 1 and 3 get 0, 1
        // and 2, and mail keeps -1. OnExportChoice turns negative positions away first, so the
        // hidden entry cannot be chosen.
        m_exportIndex[kind] = -1;
        if (kind == 2 && !MailAvailable()) continue;
        m_exportIndex[kind] = static_cast<int32_t>(items.size());
        items.emplace_back(kExportEntries[kind]);
    }
    KxDialog_ItemSelector::Show(this, kExportSelector, GetSurface(), this, items, 0, false, "Export...", nullptr);
}

void VosAppBrevlin::ShowImportMenu()
{
    m_importIndex = 0;
    const std::vector<std::string> items{brevlin_commands::kImportEntry};
    KxDialog_ItemSelector::Show(this, kImportSelector, GetSurface(), this, items, 0, false, "Import...", nullptr);
}

void VosAppBrevlin::OnExportChoice(int32_t index)
{
    if (index < 0) return;
    if (index == m_exportIndex[3])
        ShareFilesOnNetwork();
    else if (index == m_exportIndex[0])
        ShareMixAsLink(0);
    else if (index == m_exportIndex[1])
        ShareMixAsLink(1);
    else if (brevlin_commands::MailAvailable() && index == m_exportIndex[2])
        ShareMixAsLink(2);
}

void VosAppBrevlin::OnImportChoice(int32_t index)
{
    using namespace brevlin_commands;
    if (index < 0 || index != m_importIndex) return;
    int32_t size = 0;
    char* clip = KxGetClipboardText(&size);
    // Outside text: only its start is looked at.
    std::string text = clip && size > 0 ? std::string(clip, static_cast<size_t>(size)) : std::string();
    KxFree(clip);
    if (text.size() > static_cast<size_t>(kBrevlinMaxMixReferenceBytes))
        text.resize(static_cast<size_t>(kBrevlinMaxMixReferenceBytes));
    // The first link of ours that reads: a mail often holds other addresses
    // before it, or a link cut short above a whole one. A few are tried.
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    std::string first;
    int32_t tried = 0;
    // The next search starts one character further on, not behind the link, so a whole link joined
    // to a broken one without a blank is still found. Only links of ours count towards the limit;
    // other addresses cost no try.
    for (size_t start = text.find("http://"); start != std::string::npos && tried < kBrevlinMaxImportLinksTried;
         start = text.find("http://", start + 1))
    {
        if (!IsOurLinkAt(text, start)) continue;
        ++tried;
        // Only a blank ends the link, not a line break, so one wrapped over several lines stays in
        // one piece; without a blank it runs to the end of the text.
        const size_t end = text.find(' ', start);
        const std::string link = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (IsMixLink(link.c_str()))
        {
            // Only 0 ends the search; any other result lets the loop go on to the next link.
            if (OpenImportedMixLink(link.c_str(), true) == 0) return;
        }
        else if (BrevlinShareTextReads(app, link.c_str(), static_cast<int32_t>(link.size()), nullptr))
        {
            LoadMixReference("import.sylbrin", link.c_str(), 0);
            return;
        }
        // Remembered for the end: if it is still empty then, the clipboard held no link of ours,
        // which gets a different message from a link that failed.
        if (first.empty()) first = link;
    }
    if (first.empty())
    {
        ShowMessageAlert(kNothingTitle, kNothingText);
        return;
    }
    // None reads: the first says why.
    if (IsMixLink(first.c_str()))
        ShowMessageAlert("Import failed", "Format error");
    else
        LoadMixReference("import.sylbrin", first.c_str(), 0);
}

// ---------------------------------------------------------------------------
// Sharing

void VosAppBrevlin::ShareMixAsLink(int32_t kind)
{
    using namespace brevlin_commands;
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
    {
        ShowMessageAlert(BrevlinAlertTexts::kFailedTitle, "Memory error preparing for export!");
        return;
    }
    // Success is judged by what the stream holds afterwards: no bytes make an empty link, and the
    // export ends with a message.
    SaveMixToFile(m_mixPath.GetText(), stream, true);
    int32_t length = 0;
    // The contents come as a separate buffer, so the stream can go before the bytes are read; link
    // then takes its own copy and the buffer is freed.
    char* bytes = stream->CopyContents(&length);
    stream->Release();
    const std::string link = bytes && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    KxFree(bytes);
    if (link.empty())
    {
        ShowMessageAlert(BrevlinAlertTexts::kFailedTitle, "Could not load the mix data!");
        return;
    }
    const std::string name = m_mixName.GetText();
    const std::string shortText = "'" + name + "' " + GetMessageText(1360) + link + GetMessageText(1361);
    KxString heading;
    switch (kind)
    {
    case 0:
        // The full text is on the clipboard before the question about shortening appears, so it is
        // there whatever the answer.
        if (KxSetClipboardText(shortText.c_str()) != 0)
        {
            ShowMessageAlert(BrevlinAlertTexts::kFailedTitle, BrevlinAlertTexts::kClipboardFailed);
            return;
        }
        // The length covers the whole message with the name and both catalogue texts, and it
        // counts bytes: a character outside ASCII adds two or more. The other clipboard export
        // gives the length of the link alone.
        heading.Format(BrevlinAlertTexts::kShortenTitle, static_cast<int>(shortText.size()));
        ShowQuestion(new (std::nothrow) IKxAlertResult_BrevlinShortenUrl(this, link.c_str()), 0, heading.GetText(),
                     BrevlinAlertTexts::kShortenText, false);
        break;
    case 1:
    {
        if (KxSetClipboardText(link.c_str()) != 0)
        {
            ShowMessageAlert(BrevlinAlertTexts::kFailedTitle, BrevlinAlertTexts::kClipboardFailed);
            return;
        }
        KxString message;
        message.Format(BrevlinAlertTexts::kShortenTitle, static_cast<int>(link.size()));
        ShowMessageAlert("'brevlin' copied to clipboard!", message.GetText());
        break;
    }
    case 2:
    {
        const std::string body = "'" + name + "'\n\n" + GetMessageText(1363) + "\n\n" + link;
        g_mailLauncher(kMailSubject, body.c_str());
        break;
    }
    default: break;
    }
}

void VosAppBrevlin::ShareFilesOnNetwork()
{
    if (s_dialogOpeners.shareFiles) s_dialogOpeners.shareFiles(this);
}

// Gives 0 when the mix opened, 2 when the text is null, too long or no mix link, and -1 when it is
// a mix link that did not open.
int32_t VosAppBrevlin::OpenImportedMixLink(const char* text, bool askForMessage)
{
    using namespace brevlin_commands;
    if (!text) return 2;
    // Reads at most one byte past the limit, so an overlong text is recognised by a result of
    // limit + 1 without walking to its end.
    const size_t length = strnlen(text, static_cast<size_t>(kBrevlinMaxMixLinkBytes) + 1);
    if (length > static_cast<size_t>(kBrevlinMaxMixLinkBytes)) return 2;
    std::string link(text, length);
    const std::string web3 = kBrevlinMixLinkPrefix3;
    const std::string web4 = kBrevlinMixLinkPrefix4;
    // The scheme forms become web forms first, so the search below needs to know only two
    // prefixes.
    ReplaceAllIn(link, kBrevlinMixSchemePrefix3, web3);
    ReplaceAllIn(link, kBrevlinMixSchemePrefix4, web4);
    ReplaceAllIn(link, "brevlin://?sbn3", WebPrefixOf(kSylbrinShareTextPrefix) + "/?sbn3");
    ReplaceAllIn(link, "brevlin://?gmv2", WebPrefixOf(kGemvaneShareTextPrefix) + "/?gmv2");
    // Text before the link is dropped. web3 is looked for first and wins even if a web4 link
    // stands before it; with neither, start is 0 and IsMixLink judges the whole text.
    size_t start = link.find(web3);
    if (start == std::string::npos) start = link.find(web4);
    if (start == std::string::npos) start = 0;
    link.erase(0, start);
    if (!IsMixLink(link.c_str())) return 2;
    return OpenMixKeepingCurrent(kBrevlinImportedMixPath, reinterpret_cast<const uint8_t*>(link.data()),
                                 static_cast<int32_t>(link.size()), askForMessage) == 0
               ? 0
               : -1;
}

int32_t VosAppBrevlin::ImportMixLink(const char* text, bool startPlaying, bool askForMessage)
{
    const int32_t result = OpenImportedMixLink(text, askForMessage);
    // A 2 is not reported here; the caller gets it back and can treat the text as something else.
    if (result == -1) ShowMessageAlert("Import failed", "Format error");
    if (result == 0 && startPlaying) StartPlayback(0, true);
    return result;
}

bool VosAppBrevlin::OpenUserContent()
{
    Repaint();
    if (m_state.skin)
    {
        m_state.selX = m_state.skin->GetFirstTrackCellX();
        m_state.selY = m_state.skin->GetFirstTrackCellY();
    }
    m_state.contentList = true;
    for (int32_t i = 0; i < m_paks.Count(); ++i)
        if (strcasecmp(m_paks.At(i)->folderName.GetText(), "User_Content") == 0)
            return OpenPakHome(m_paks.At(i)) != 2;
    return false;
}

// ---------------------------------------------------------------------------
// Web links

void VosAppBrevlin::ShowWebLinksMenu()
{
    KxPopupMenuRequest request;
    request.items = brevlin_commands::kWebLinks;
    request.title = GetMessageText(625);
    request.rowCallback = &VosAppBrevlin::WebLinksRowHandler;
    request.context1 = this;
    KxDialog_PopupMenu::Show(this, request);
}

intptr_t VosAppBrevlin::WebLinksRowHandler(KxPopupMenuRowCall* call)
{
    if (!call || !call->item || !call->context1) return 1;
    // Unlike in the cell menu the tap side does not matter: 10 and 12 both become 8. Other codes
    // pass unchanged, such as 1, which asks for the row's text.
    const int32_t flags = (call->code & 8) ? 8 : call->code;
    return static_cast<VosAppBrevlin*>(call->context1)->OnWebLinksMenuItem(call->item->value, call->item->messageId,
                                                                           flags);
}

intptr_t VosAppBrevlin::OnWebLinksMenuItem(int32_t command, int32_t label, int32_t flags)
{
    if (flags == 1) return reinterpret_cast<intptr_t>(GetWebLinkItemText(label));
    // A command found in the table gives 0 and an unknown one 1, the same answer as for codes
    // other than 1 and 8.
    if (flags == 8) return RunPopupCommand(command) == -996 ? 1 : 0;
    return 1;
}

const char* VosAppBrevlin::GetWebLinkItemText(int32_t label) const { return GetMessageText(label); }

int32_t VosAppBrevlin::RunPopupCommand(int32_t command)
{
    for (const brevlin_commands::WebLinkAddress& entry : brevlin_commands::kWebLinkAddresses)
        if (entry.command == command)
        {
            // The 2 that follows says only that the command is known: LaunchUrl returns nothing
            // and drops an address that fails its check.
            LaunchUrl(GetMessageText(entry.message));
            return 2;
        }
    return -996;
}

// ---------------------------------------------------------------------------
// Soft keys

void VosAppBrevlin::UpdateSoftKeys()
{
    // The tests go from the strongest state down and the first match decides. Shutting down blanks
    // the keys whatever else is going on, an open effect editor leaves them as they are, and a
    // grid mode shows its key even while the content list is open.
    const BrevlinMixerState& s = m_state;
    if (!s.softKeysInUse) return;
    if (s.shuttingDown)
    {
        SetSoftKeys("", "", 0, "", "", 0);
        return;
    }
    if (m_fxSlotEditor) return;
    if (s.gridMode == 1 || s.gridMode == 2)
    {
        const char* left = GetMessageText(152);
        SetSoftKeys(left, left, kSoftKeyGridMode, "", "", 0);
        return;
    }
    if (s.gridMode == 3 || s.gridMode == 4)
    {
        const char* left = GetMessageText(157);
        SetSoftKeys(left, left, kSoftKeyGridMode, "", "", 0);
        return;
    }
    if (s.contentList) return;
    const char* left = GetMessageText(148);
    // Only the label follows the playing state; the code stays kSoftKeyPlayStop, so whoever
    // handles the key has to look at the state itself.
    const char* right = GetMessageText(s.playing ? 154 : 158);
    SetSoftKeys(left, left, kSoftKeyMenu, right, right, kSoftKeyPlayStop);
}

VosHostMenuClass* VosAppBrevlin::SetSoftKeys(const char* leftLabel, const char* leftLong, int32_t leftCode,
                                             const char* rightLabel, const char* rightLong, int32_t rightCode)
{
    VosHostMenuClass* menu = m_state.vos ? m_state.vos->GetHostMenu() : nullptr;
    if (!menu) return nullptr;
    // Tested here again for callers that have not done so. The menu is returned even when the keys
    // were left alone, so null means only that there is no host menu.
    if (m_state.softKeysInUse) menu->SetSoftKeys(leftLabel, leftLong, leftCode, rightLabel, rightLong, rightCode);
    return menu;
}

void VosAppBrevlin::ClearSoftKeys()
{
    // Clears without looking at softKeysInUse, unlike SetSoftKeys.
    if (VosHostMenuClass* menu = m_state.vos ? m_state.vos->GetHostMenu() : nullptr) menu->Clear();
}
