/*
 * Shows one folder of recordings in a dialog's list and carries out preview, delete, rename and
 * mail on the selected row. Bind attaches the list gadget and SetFolder chooses m_folder, which
 * has to be set before Scan. The commands go through GetSelected, which accepts only files
 * directly inside m_folder. Delete and rename finish later: AskDelete and AskRename open a dialog,
 * and OnDeleted and Rename then rescan the folder and restore a selection.
 */
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"

#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxSystem.h"
#include "mixer/app/BrevlinRecordingNames.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "sound/VosContext.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace
{
bool BrevlinRecordingsSendMail(const char* subject, const char* body, const char* attachment)
{
    KxStringArray files;
    files.Append(KxString(attachment));
    return KxSendEmail("", subject, body, files);
}

// One sender serves all lists of the program, so replacing it affects dialogs that are already
// open.
BrevlinRecordingsList::MailSender g_recordingsMailSender = &BrevlinRecordingsSendMail;

const char* const kRecordingsPseudoEntries[] = {"[NONE]", "[RANDOM]", "[RECORD]"};
}  // namespace

void BrevlinRecordingsList::SetMailSender(MailSender sender)
{
    // Null brings the default sender back, so Mail can call the pointer unchecked.
    g_recordingsMailSender = sender ? sender : &BrevlinRecordingsSendMail;
}

bool BrevlinCanMail(VosAppBrevlin*) { return VosAppBrevlin::IsMailAvailable(); }

BrevlinRecordingsList::BrevlinRecordingsList(VosAppBrevlin* app, KxDialog* dialog, Filter filter)
    : m_app(app), m_dialog(dialog), m_filter(filter)
{
    m_list.reset(new ListList(4, nullptr, dialog, kRecordingsPseudoEntries[0], kRecordingsPseudoEntries[1],
                              kRecordingsPseudoEntries[2]));
    // Set before the first scan, so that the rows come sorted by date from the start.
    m_list->SetSortByDate(true);
}

BrevlinRecordingsList::~BrevlinRecordingsList() = default;

bool BrevlinRecordingsList::Bind()
{
    auto* gadget = m_dialog ? static_cast<KxGadget_List*>(m_dialog->FindList("recordingslist")) : nullptr;
    // Without a dialog or a "recordingslist" the ListList simply gets no gadget.
    if (!gadget) return false;
    // A browser of files, never a one-row drop-list.
    gadget->ExpandDropList();
    m_list->SetListGadget(gadget);
    return true;
}

void BrevlinRecordingsList::SetFolder(char* field, size_t size)
{
    // An empty field is filled in place, so the caller's record changes too. A folder refused
    // below stays in the field; only the list falls back to the default.
    if (field && !field[0]) BrevlinCopyField(field, size, kBrevlinRecordingsFolder);
    // Where the mixer writes: relative to the documents folder, no "..". A
    // folder the recordings refuse is not listed in a rewritten form either.
    const char* folder = field && BrevlinIsPlainFolder(field) ? field : kBrevlinRecordingsFolder;
    m_folder = BrevlinSafeFolder(folder);
    // An empty m_folder would make the prefix in GetSelected a bare "/", which no relative row
    // path begins with.
    if (m_folder.empty()) m_folder = kBrevlinRecordingsFolder;
}

void BrevlinRecordingsList::Scan()
{
    m_list->ScanFolder(m_folder.c_str(), m_filter, m_app, nullptr,
                       ListList::kScanRescan | ListList::kScanNoUp | ListList::kScanNoFolders, nullptr);
    m_list->Select(0, false);
}

bool BrevlinRecordingsList::GetSelected(std::string* relative, std::string* absolute) const
{
    const char* item = m_list->GetSelectedItem();
    // Rows starting with "(" are the ones OnChosen answers by going up, not files.
    if (!item || !*item || item[0] == '(') return false;
    // Rows are files of the folder; anything else is no recording.
    const std::string text = item;
    // The slash belongs to the prefix, so that a sibling folder such as "recordings2" does not
    // match "recordings".
    const std::string prefix = m_folder + "/";
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string name = text.substr(prefix.size());
    // For "quenvar/brevlin/recordings/take1.wav" the name is "take1.wav". A further separator
    // would mean a deeper folder, and "." or ".." would name a folder rather than a file, so these
    // are refused.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
        return false;
    const std::string rel = prefix + name;
    if (relative) *relative = rel;
    if (absolute)
    {
        // Without an engine the path is made with a null context.
        KxContext* app = m_app->GetMixerState().vos ? m_app->GetMixerState().vos->GetAppContext() : nullptr;
        *absolute = KxMakeDocumentsPath(app, rel.c_str()).GetText();
    }
    return true;
}

void BrevlinRecordingsList::Preview()
{
    std::string path;
    if (!GetSelected(nullptr, &path)) return;
    // A true answer ends the command here, which makes it a toggle: one press stops the preview,
    // the next starts one.
    if (m_app->StopRecordingPreview()) return;
    m_app->StartRecordingPreview(path.c_str());
}

void BrevlinRecordingsList::AskDelete(const UnlinkAnswerMaker& maker)
{
    std::string path;
    if (!GetSelected(nullptr, &path)) return;
    // Playback ends before the question appears, so the preview is not running on the file when
    // the answer comes.
    m_app->StopRecordingPreview();
    // The answer object is made for this absolute path, so a later change of selection does not
    // alter which file it was asked about. Without a maker the question is still shown, with a
    // null answer.
    IKxAlertResult* answer = maker ? maker(path.c_str()) : nullptr;
    m_app->ShowQuestion(answer, 0, m_app->GetMessageText(512), m_app->GetMessageText(513), false);
}

void BrevlinRecordingsList::OnDeleted()
{
    // Read before the rescan, which rebuilds the rows.
    const int32_t was = m_list->GetSelectedIndex();
    m_list->ScanFolder(m_folder.c_str(), m_filter, m_app, nullptr,
                       ListList::kScanRescan | ListList::kScanNoUp | ListList::kScanNoFolders, nullptr);
    const int32_t count = m_list->GetCount();
    // After the last recording is gone there is no row to select.
    if (count <= 0) return;
    // The same place, else the one before it (Select clamps), else the first.
    m_list->Select(was < 0 ? 0 : was, false);
}

void BrevlinRecordingsList::AskRename(IEditTextDialogResult* receiver)
{
    std::string relative;
    if (!GetSelected(&relative, nullptr)) return;
    // The new name arrives later through Rename, when another row may be selected, so the file is
    // remembered now.
    m_renameFrom = relative;
    KxString name, extension;
    KxFile(nullptr, relative.c_str()).SplitExtension(name, extension);
    const char* slash = std::strrchr(name.GetText(), '/');
    KxEditTextDialogRequest request;
    request.title = m_app->GetMessageText(kRenameTitleMessage);
    // Only the bare name is offered for editing: "quenvar/brevlin/recordings/take1.wav" shows as
    // "take1". The request points into this string, which therefore has to stay alive across Show.
    const std::string plain = slash ? slash + 1 : name.GetText();
    request.text = plain.c_str();
    request.result = receiver;
    request.id = 0;
    KxDialog_EditTextDialog::Show(m_dialog, &request);
}

bool BrevlinRecordingsList::Rename(bool accepted, const char* text)
{
    const std::string from = m_renameFrom;
    // Cleared whatever the answer, so one AskRename allows at most one rename and a stray second
    // result does nothing.
    m_renameFrom.clear();
    if (!accepted || from.empty()) return false;
    const size_t slash = from.rfind('/');
    if (slash == std::string::npos) return false;
    // The typed text passes through BrevlinSafeNamePart before it becomes part of a path; if
    // nothing is left, the file keeps its name.
    const std::string name = BrevlinSafeNamePart(text);
    if (name.empty()) return false;
    const size_t dot = from.rfind('.');
    // The dot counts only after the last slash, so a dot in a folder name is not taken for an
    // extension. The old extension is kept: "take1.wav" renamed to "intro" becomes "intro.wav".
    const std::string extension = dot != std::string::npos && dot > slash ? from.substr(dot) : std::string();
    const std::string fileName = name + extension;
    const std::string to = from.substr(0, slash + 1) + fileName;
    KxContext* app = m_app->GetMixerState().vos ? m_app->GetMixerState().vos->GetAppContext() : nullptr;
    const KxString oldPath = KxMakeDocumentsPath(app, from.c_str());
    const KxString newPath = KxMakeDocumentsPath(app, to.c_str());
    // Stopped before the file is renamed, but after the checks above, so a cancelled or empty name
    // lets the preview play on.
    m_app->StopRecordingPreview();
    // Never over an existing file.
    const bool renamed = !KxFile(app, newPath.GetText()).Exists() &&
                         KxRenameFile(app, oldPath.GetText(), newPath.GetText()) == 0;
    // The rescan happens after a failed rename too, since it may have failed because the folder
    // changed meanwhile.
    m_list->ScanFolder(m_folder.c_str(), m_filter, m_app, nullptr,
                       ListList::kScanRescan | ListList::kScanNoUp | ListList::kScanNoFolders, nullptr);
    // The selection follows the file to its new name, or returns to the old one when nothing was
    // renamed.
    if (renamed)
        m_list->SelectByName(fileName.c_str(), false);
    else
        m_list->SelectByName(from.substr(slash + 1).c_str(), false);
    return renamed;
}

bool BrevlinRecordingsList::Mail()
{
    std::string path;
    // False covers both missing mail support and a row that is no recording; the sender's own
    // result is passed on otherwise.
    if (!BrevlinCanMail(m_app) || !GetSelected(nullptr, &path)) return false;
    return g_recordingsMailSender(kMailSubject, kMailBody, path.c_str());
}

void BrevlinRecordingsList::OnChosen()
{
    const char* item = m_list->GetSelectedItem();
    // Choosing a file row does nothing here; playing it is left to Preview.
    if (item && item[0] == '(') m_list->GoUp();
}
