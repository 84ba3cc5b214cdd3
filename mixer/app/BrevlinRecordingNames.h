#pragma once
// The names of the mixer's recordings and mixdowns and the text of a
// recording's metadata file. Parts that come from outside (a shared mix's
// name, typed prefixes, the settings' folders) are made safe here so that
// every file stays in its folder. Any thread; allocates.
#include <string>
#include <vector>

// A file-name part: separators ("/" and "\"), ".." and control bytes become "_".
std::string BrevlinSafeNamePart(const char* text);
// A folder relative to the documents folder: "\" becomes "/", every ".."
// component and control byte "_"; a leading "/" or drive prefix goes.
std::string BrevlinSafeFolder(const char* folder);
// A recordings folder as the settings give it is taken only when it is a
// plain relative path: names joined by "/", none empty, "." or "..", no "\" or
// control bytes, within the depth and length of the limits header.
// Empty (the default folder) is taken. Anything else is refused whole rather
// than rewritten into folders the user never named.
bool BrevlinIsPlainFolder(const char* folder);
// The file-name part of a path (after its last "/").
std::string BrevlinFileNameOf(const std::string& path);
// The message of a recording file that could not be made or written
// ("made", "written"): its name, the system's reason, and that nothing of it
// was kept while earlier recordings stay.
std::string BrevlinFileFailedText(const char* verb, const std::string& path, int error);
// The message of a recording refused for content that did not load: "Some
// content of this mix did not load: " and the contents' file names (a share
// text is "a shared document"; control bytes "?"; within the limits header's
// count and length, then how many more), then advice.
std::string BrevlinMissingContentText(const std::vector<std::string>& paths, const char* advice);
// folder + "/" + name; the name alone for an empty folder.
std::string BrevlinJoinFolder(const std::string& folder, const std::string& name);
// "abc.WAV" gives "wav": the extension of an audio recording.
std::string BrevlinLowerExtension(const char* format);
// A microphone recording into a cell: folder/<name><mix>_<bars>b_<stamp>.<ext>.
std::string BrevlinCellRecordingName(const char* folder, const char* name, const char* mixName, int bars,
                                     const char* stamp, const char* extension);
// Any other microphone recording: folder/<name><stamp>.<ext>.
std::string BrevlinFreeRecordingName(const char* folder, const char* name, const char* stamp, const char* extension);
// A live mixdown: folder/<name><mix>_<bars>b_<stamp>.<ext>.
std::string BrevlinMixdownName(const char* folder, const char* name, const char* mixName, int bars, const char* stamp,
                               const char* extension);
// The metadata file beside a recording: everything from the last "." of its
// file name replaced by "_brevlin.xml" (appended when there is none).
std::string BrevlinRecordingMetaPath(const std::string& recordingPath);
// The metadata file's text: the XML declaration, then brevlin_meta with one
// attribute a line (path, then tempo and root when root is given), XML-escaped.
std::string BrevlinRecordingMetaText(const std::string& path, int tempo, const char* root);
