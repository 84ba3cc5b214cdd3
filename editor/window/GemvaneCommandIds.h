#pragma once
// The editor's command ids (menu items and keyboard shortcuts) and the item
// ids of the recent-files submenu.
namespace GemvaneCommand
{
enum : int
{
    kNew = 8194,
    kOpen = 8195,
    kClose = 8196,
    kSave = 8197,
    kSaveAs = 8198,
    kExportSynth = 8199,
    kImport = 8200,
    kHide = 8201,
    kExit = 8202,
    kPlay = 8203,
    kSoloVoice = 8204,
    kUnmuteAllVoices = 8205,
    kMuteAllVoices = 8206,
    kMidiFileCooker = 8207,
    kUserGuide = 8208,
    kForum = 8209,
    kAbout = 8210,
    kCheckForUpdate = 8213,
    kUndo = 8214,
    kRedo = 8215,
    kAdd = 8216,
    kCut = 8217,
    kCopy = 8218,
    kCopyParameter = 8219,
    kPaste = 8220,
    kDelete = 8221,
    kDefaultParameter = 8222,
    kDefaultRow = 8223,
    kDefaultColumn = 8224,
    kMergeFromTemplate = 8225,
    kMergeFromFile = 8226,
    kResetColumnWidths = 8227,
    kPreferences = 8228,
    kScriptWindow = 8229,
    kDataFolder = 8231,
    kSynthTgFolder = 8232,
    kSynthFxFolder = 8233,
    kMidiRecordings = 8240,
    kSaveAsRules = 8241,
    kExportRules = 8242,
    kLyricGeneratorPage = 8243,
    kMixerPage = 8244,
    kExportMix = 8245,
    kMailMix = 8246,
    kOutputDevice = 8288,  // + index 0..9
    kInputDevice = 8320,   // + index 0..9
    kDeviceSlots = 10,
    kRecentFile = 1000,    // + index in the recent-files list
};
}  // namespace GemvaneCommand
