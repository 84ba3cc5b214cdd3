#pragma once
// What outside content may cost the editor shell: the preferences file is
// read at every start and may have been damaged or replaced. Bounds sit well
// above anything the editor writes itself.
#include <cstddef>
#include <cstdint>

// Bytes of the preferences file read at all; a larger file is ignored whole.
constexpr int64_t kGemvanePreferencesFileMaxBytes = 1024 * 1024;
// Characters of one path in the recent-files list; longer lines are dropped.
constexpr int kGemvaneRecentPathMaxChars = 4096;
// Views and columns of the stored column-width table.
constexpr int kGemvaneColumnWidthViews = 51;
constexpr int kGemvaneColumnWidthColumns = 31;
// Markup characters ("<") in the preferences file: the file the editor writes
// has a dozen; JUCE's XML parser recurses once per nested element, so a file
// of deeply nested elements would overflow the stack. More is ignored whole.
constexpr int kGemvanePreferencesMaxMarkup = 1000;
// Entity references ("&") in the preferences file: JUCE decodes them at a
// cost that grows with the square of their number. The file the editor
// writes holds one per recent file and per special character in a path.
constexpr int kGemvanePreferencesMaxEntities = 4096;
// Bytes of a document file, template or clipboard text read for loading; a
// larger one does not load (the synth containers the editor writes stay far
// below, and the loader takes at most 2 GB).
constexpr int64_t kGemvaneDocumentFileMaxBytes = 256 * 1024 * 1024;
// Finished MIDI recordings waiting for the message thread to write them; one
// more is dropped (and counted) rather than block or grow the render thread's hand-over.
constexpr int kGemvaneRecordingQueueMax = 8;
// Bytes of one recording handed over for writing; a larger one is dropped and counted.
constexpr size_t kGemvaneRecordingMaxBytes = 256 * 1024 * 1024;
// Bytes of a mail body handed to the mail client: it travels as one program
// argument, which the system caps at 32 pages with the terminating NUL. A
// larger body (a mix of a large document) is refused with a message.
constexpr size_t kGemvaneMailBodyMaxBytes = 32 * 4096 - 1;
// Characters of an instance name a cell takes from the clipboard or the
// keyboard; the document's byte bound on names (kGemvaneMaxNameLength) holds too.
constexpr int32_t kGemvaneNameCellMaxChars = 100;
// Characters of a multi-line value (a script may hold 256 KB) that its
// one-line table cell lays out when it paints; the rest is never visible.
constexpr int kGemvaneCellPreviewMaxChars = 512;
// Files a script's file listing returns, and directory entries it looks at
// (a folder of millions of files must not hold the message thread).
constexpr int kGemvaneScriptListedFilesMax = 10000;
constexpr int kGemvaneScriptDirectoryEntriesMax = 100000;
// Template archives the user puts into the templates folder (ZIP files,
// found recursively). Bytes of one ZIP file: a larger one is skipped, and a
// chosen one is read whole into memory within this bound.
constexpr int64_t kGemvaneTemplateZipMaxBytes = 64 * 1024 * 1024;
// Entries of one template archive; an archive claiming more is skipped.
constexpr int kGemvaneTemplateZipMaxEntries = 4096;
// Bytes one template entry may declare; a larger entry is listed but not opened.
constexpr int64_t kGemvaneTemplateEntryMaxBytes = 64 * 1024 * 1024;
// Files the scan of the templates folder looks at, and archives it lists;
// the scan stops at either bound.
constexpr int kGemvaneTemplateScanMaxFiles = 10000;
constexpr int kGemvaneTemplateScanMaxArchives = 256;
// Bytes of the version file the update check reads; a longer answer is cut
// there (a version number and a line end need a dozen).
constexpr size_t kGemvaneVersionFileMaxBytes = 256;
// Milliseconds the update check's whole request may take; it runs off the
// message thread, so start-up never waits for it.
constexpr int kGemvaneUpdateTimeoutMs = 5000;
