#pragma once
// The help viewer of the mixer dialogs as the mixer sees it. The dialogs
// library registers the maker (BrevlinDialogOpeners::helpViewer) at start-up;
// VosAppBrevlin::OpenHelp fills the request, sets the two page paths and
// returns the viewer for its caller to show. Message thread.
#include <cstdint>
#include <string>

#include "base/KxString.h"
#include "toolkit/skin/SkinBase.h"

class KxContext;
class KxFont;
class StringResource;

// What the viewer is made with.
struct BrevlinHelpViewerRequest
{
    KxContext* context = nullptr;       // the application context
    StringResource* strings = nullptr;  // the catalogue the pages are looked up in
    const char* keyFormat = nullptr;    // "bv_help_%s": a page name to its catalogue key
    KxString conditions;                // the platform tags, then the skin's help tags, ";"-separated
    SkinBase::HelpValues skinHelp;      // the skin's help values (sizes, colours, margins, tags)
    KxFont* helpFont = nullptr;         // the mixer's help font (owned by the mixer)
    KxFont* listFont = nullptr;         // the mixer's list font (owned by the mixer)
    KxString version;                   // the version text
};

class IBrevlinHelpViewer
{
public:
    virtual ~IBrevlinHelpViewer() = default;
    // The page that the help link "license" opens (a content path).
    virtual void SetLicencePage(const char* path) = 0;
    // The page that the help link "softwarelicense" opens (a content path).
    virtual void SetSoftwareLicencePage(const char* path) = 0;
    // Opens the viewer over the mixer; from then on it belongs to itself and
    // goes when it is closed. A viewer that is never shown is deleted.
    virtual void Show() = 0;
};

// The condition list: "plat_desktop_windows;plat_desktop" followed by each
// non-empty ";"-separated tag of the skin's text that still fits whole in
// kBrevlinMaxHelpConditionBytes.
std::string BrevlinHelpConditions(const std::string& skinTags);
