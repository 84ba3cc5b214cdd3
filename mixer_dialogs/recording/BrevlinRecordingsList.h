#pragma once
// The recordings list both recording dialogs show: a media list model (mode
// 4, the three pseudo-entry labels, newest first) over the recordings folder
// bound to the dialog's "recordingslist", and its operations on the selected
// recording: preview, delete (asked first), rename (through the text entry
// dialog) and mail. Everything stays in the recordings folder: the folder is
// the one recordings are written to (made safe, relative to the documents
// folder), a new name goes through the recording-name rule and never
// replaces a file. Message thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/KxString.h"
#include "mixer/app/BrevlinAlertAnswer.h"

class IEditTextDialogResult;
class IKxAlertResult;
class KxDialog;
class KxGadget;
class KxStringArray;
class ListList;
class VosAppBrevlin;

class BrevlinRecordingsList
{
public:
    // Not 0 to list the file name.
    using Filter = int32_t (*)(const char* name, void* app);
    // Sends mail with one attachment (the absolute path); true when handed on.
    using MailSender = bool (*)(const char* subject, const char* body, const char* attachment);
    // Makes the delete question's answer for the absolute path.
    using UnlinkAnswerMaker = std::function<IKxAlertResult*(const char* path)>;

    BrevlinRecordingsList(VosAppBrevlin* app, KxDialog* dialog, Filter filter);
    ~BrevlinRecordingsList();
    BrevlinRecordingsList(const BrevlinRecordingsList&) = delete;
    BrevlinRecordingsList& operator=(const BrevlinRecordingsList&) = delete;

    // Binds "recordingslist" of the dialog; false without one.
    bool Bind();
    // The folder (an empty field becomes the recordings folder and is
    // written back into it): the safe relative form scans use.
    void SetFolder(char* field, size_t size);
    const std::string& GetFolder() const { return m_folder; }
    // Lists the folder again and selects the first entry.
    void Scan();
    // The selected recording: relative path and absolute path; false when
    // nothing (or a folder row) is selected.
    bool GetSelected(std::string* relative, std::string* absolute) const;
    ListList* GetModel() const { return m_list.get(); }

    // "previewbutton": a playing preview stops, else the selection plays.
    void Preview();
    // "deletebutton": asks with the answer the maker gives; nothing selected, nothing asked.
    void AskDelete(const UnlinkAnswerMaker& maker);
    // After a deletion: lists again and selects the same index, else the one before, else the first.
    void OnDeleted();
    // "renamebutton": the text entry dialog on the selection's name (id 0).
    void AskRename(IEditTextDialogResult* receiver);
    // The entered name; a rejected or empty result, a name that comes out
    // empty or an existing target renames nothing. The folder is listed
    // again and the new file selected. True when renamed.
    bool Rename(bool accepted, const char* text);
    // "emailbutton": the selection mailed with the fixed subject and body.
    bool Mail();
    // A chosen folder row highlights "(..)" and keeps the listing.
    void OnChosen();

    static void SetMailSender(MailSender sender);
    static constexpr const char* kMailSubject = "Brevlin recording";
    static constexpr const char* kMailBody = "Attached recording made by Brevlin";
    // Catalogue message of the rename dialog's title.
    static constexpr int32_t kRenameTitleMessage = 93;

private:
    VosAppBrevlin* m_app;
    KxDialog* m_dialog;
    Filter m_filter;
    std::unique_ptr<ListList> m_list;
    std::string m_folder;
    std::string m_renameFrom;  // relative path of the entry being renamed
};

// True unless the mixer reports mail as unavailable.
bool BrevlinCanMail(VosAppBrevlin* app);
