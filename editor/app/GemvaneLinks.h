#pragma once
// What a command line or a link text opens: a document path, or a share link
// whose text goes through the clipboard import. Pure text work, any thread.
#include <string>

// The two link schemes the program answers to.
constexpr const char* kGemvaneLinkScheme = "gemvane://";
constexpr const char* kSylbrinLinkScheme = "sylbrin://";

struct GemvaneLinkTarget
{
    bool isShareLink = false;  // text is a composer or synth share text
    std::string text;          // the path, or the whole share text
};

// Removes every double quote, folds "gemvane:///?" and "sylbrin:///?" into
// their two-slash forms, turns "gemvane://?gmv2" and "sylbrin://?sbn3" into
// the web share-text prefixes, and says whether the result is a share link
// (it begins with one of the two web prefixes) or a path.
GemvaneLinkTarget GemvaneResolveLink(const std::string& text);

// Whether a text delivered as a link starts with one of the two schemes
// (compared over ten characters, case-sensitive).
bool GemvaneIsLinkText(const char* text);

// Whether a path may be opened: never a switch (first character "-") nor empty.
bool GemvaneMayOpenPath(const std::string& path);

// One command-line argument as the running program must see it: a relative
// path is joined to the starting process's folder (cwd, absolute), so a start
// handed over to an instance running in another folder opens the same file.
// Links, switches, absolute paths and an empty cwd are left as they are.
std::string GemvaneAbsoluteArgument(const std::string& argument, const std::string& cwd);
