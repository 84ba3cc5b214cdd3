#pragma once
// The recent-files list of the synth dialogs: an ordered list of paths, most
// recent first, owned by the sound-system context, which reads it back from
// its file when it starts. The file ("mru.xml" under the documents folder)
// is a small XML text:
//
//   <?xml version="1.0"?>
//   <mrulist>
//     <mru path="quenvar/a.sylbrin"></mru>
//   </mrulist>
//
// with at most kMruSavedEntries entries written and their paths escaped.
// The file is outside data: the reader caps the file, the entries and their
// length, and skips what it cannot read (VosSoundLimits.h).
// User-interface thread (and the context's set-up); allocates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxString.h"

class VosContext;

class MruList
{
public:
    MruList(VosContext* context, const char* path);
    virtual ~MruList();

    VosContext* GetContext() const { return m_context; }
    const KxString& GetPath() const { return m_path; }

    // ---- Entries (0 is shown first)
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Null outside 0 .. count - 1.
    const char* GetEntry(int32_t index) const;
    const std::vector<std::string>& GetEntries() const { return m_entries; }
    // Puts the path first, removing an equal entry further down and the last
    // entry past kMruMaxEntries. False (nothing changes) for an empty path, one
    // longer than kMruMaxPathBytes or one holding a control byte.
    bool AddToFront(const char* path);
    // False for an index without an entry.
    bool Remove(int32_t index);
    void Clear() { m_entries.clear(); }

    // ---- The file
    // Writes the file whole through a temporary file renamed over it, its
    // folder made first. A failure is silent: the old file stays as it was.
    void Save();
    // Replaces the entries by those of the user's file, else of the built-in
    // default of the same path; the list stays empty when neither is read.
    // True when a file was read.
    bool Load();
    // The file's full path: the documents folder joined with the relative path.
    std::string GetFilePath() const;
    // The file's text for the entries.
    std::string WriteText() const;
    // Replaces the entries by those the text holds (see the header comment);
    // answers how many were taken.
    int32_t ReadText(const char* text, size_t length);

private:
    VosContext* m_context;
    KxString m_path;
    std::vector<std::string> m_entries;
};
