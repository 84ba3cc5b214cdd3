#pragma once
// VosAppBrevlin: the mixer application, one widget that owns the whole mixer
// (its state block, the grid drawn from the mixer skin, the engine server
// while a mix plays, and the callbacks of the mixer's dialogs).
// KxAppBrevlin_Engine is its engine-only form, which the composer editor
// makes to export a document as a mix; it needs no display and never shows.
//
// VosAppBrevlin.cpp: construction, destruction, the current application.
// VosAppBrevlin_Init.cpp: Init, MountContent, StartUp and their helpers.
// VosAppBrevlin_Cells.cpp: catalogue texts, menu texts, cell kinds and drawing.
// VosAppBrevlin_Tracks.cpp: track and cell operations (mute/solo, play modes,
// levels, clearing, content by name, stopping, the loop-length hook).
// VosAppBrevlin_Rules.cpp: the cells' composition values and composers.
// VosAppBrevlin_Recording.cpp: the recorded-chunk queue and the count-in.
// VosAppBrevlin_MicRecording.cpp: the capture, microphone recordings.
// VosAppBrevlin_Mixdown.cpp: live mixdowns, the recording preview.
// mixer/mix/VosAppBrevlin_Mix.cpp: clearing a mix, the FX cells, applying the
// cells after a read, the missing-pak scan.
// mixer/mix/VosAppBrevlin_CompactMix.cpp: the compact mix writer.
// mixer/mix/VosAppBrevlin_XmlMix.cpp: the older XML mix reader.
// mixer/mix/VosAppBrevlin_MixFiles.cpp: mix archives and links, loading,
// opening and saving mixes, the mix name, the mix list's header.
// mixer/mix/VosAppBrevlin_NewMix.cpp: new mixes, random filling, tempo and root.
// mixer/mix/VosAppBrevlin_Export.cpp: a composer or synth document as a mix.
// VosAppBrevlin_Lists.cpp: the content and mix lists, putting a chosen file
// into a cell, the preview, stream players, renaming content files.
// VosAppBrevlin_CellMenu.cpp: the cell content dialog's hand-over, the cell
// menu, browsing paks, tempo and root changes, a pak's home.
// VosAppBrevlin_Screen.cpp: building and releasing the screen objects, button
// pictures, skin changes, the pack splash, effect titles, the version text.
// VosAppBrevlin_Drawing.cpp: the drawing operations and the overlay.
// VosAppBrevlin_Help.cpp: the help viewer and its licence pages.
// VosAppBrevlin_Paint.cpp: the paint handler.
// VosAppBrevlin_Commands.cpp: the main menu's commands, saving under a name,
// sharing and importing links, the web-links popup, the soft keys, alerts.
// VosAppBrevlin_Callbacks.cpp: the callback interfaces' operations, effect
// file placement, relinking content, the wavetable module, file requests.
// VosAppBrevlin_Editors.cpp: the sound-design editors of the selected cell.
// BrevlinAlerts.h: the one-shot answers of the mixer's questions.
//
// Message thread only; engine state shared with the audio thread changes
// under the sound lock of the VosContext.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/KxString.h"
#include "mixer/app/BrevlinCallbackInterfaces.h"
#include "mixer/app/BrevlinDialogOpeners.h"
#include "mixer/app/BrevlinEditorRecords.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/BrevlinMixerState.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/KxTextMarquee.h"
#include "mixer/celldialog/IBrevlinCellComposerHost.h"
#include "mixer/content/BrevlinOptions.h"
#include "mixer/content/BrevlinPak.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/dialogs/KxDialogResults.h"

class AudioCache;
enum class BrevlinXmlMixRead;
class AudioFilePlayer;
class ListList;
struct ListListRow;
class VosAppLibGenericstream;
class VosAppLibMidistream;
struct AudioCacheEntry;
struct BrevlinImageRecord;
class KxFont;
class KxGadget_Button;
class KxImage;
class BrevlinSkin;
class KxContext;
class KxGraphicsContext;
class KxHostSurface;
class KxStream;
class CellVariableData;
class IBrevlinRecordingEncoder;
struct BrevlinRecordedChunk;
class FxPGemvane;
class KxTempoSync;
class KxVisualiser;
struct KxPopupMenuRowCall;
class VosMomR;
struct VosMomEvent;
struct VosMomConfig;
struct mm_cellinfo;
class VosMomMidifileMeta;
class AudioCapture;
struct AomDeviceFormat;
class BrevlinMidiMixdown;
class KxStream_ReadWrite_Memory;
class KxStream_WriteOnly_File;
class MidiFileWriter;
class VosEncode;
class VosHostMenuClass;
class IKxAlertResult;

// One entry of a menu table: ResolveMenuTexts fills text from number; the
// table ends with number -1.
struct BrevlinMenuItem
{
    const char* text;
    int32_t number;
};

// The output format record: its own size (16), sample rate, channel count.
struct BrevlinAudioFormat
{
    int32_t size = 16;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t reserved = 0;
};

class VosAppSylbrinDialog_Fxm;

class VosAppBrevlin : public KxWidget,
                      public IDialogItemSelector,
                      public IFileDialogResult,
                      public ICopyFilesFromNetwork,
                      public IPopupMenu,
                      public IGemvaneFileEditor,
                      public IEditTextDialogResult,
                      public ISylbrinFxmOpen,
                      public IBrevlinCellComposerHost
{
public:
    explicit VosAppBrevlin(KxHostSurface* surface);
    // The effect-network editor's file placement (OpenFxmFile in mode "wb").
    KxStream* OpenStream(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* mode) override;
    // Stops the mix, writes the autosave (not the engine-only object), clears
    // the current application, leaves the context's stacks, releases the
    // release slot, leaves its parent, deletes its own tempo-sync object and
    // tears the state block down.
    ~VosAppBrevlin() override;

    // ---- Start-up (VosAppBrevlin_Init.cpp)
    using KxWidget::Init;
    // Turns the constructed mixer into a working one on the sound-system
    // context: content mounted, engine objects, options, skin, per-track
    // state, the tick started. False leaves it constructed; the caller deletes it.
    virtual bool Init(VosContext* context);
    // Deletes the auto-delete list's files, mounts the built-in archives and
    // the content folders on disk.
    void MountContent();
    // 0; -999 without host information or output server; -998 when memory
    // for the catalogue or a per-track array runs out; or the skin's failure.
    int32_t StartUp();
    // Reads a small text file of the documents folder into buffer (emptied
    // first; stays empty when the file is missing), then deletes the file.
    // 0 when read, -1 when missing or unreadable.
    int32_t ReadAndDeleteTextFile(const char* name, KxString& buffer);
    // "quenvar/brevlin/paks/KX_RarAre1_DMaj" once the content paks are
    // mounted in this context, else "quenvar/brevlin/paks/ZZZ_Rests".
    const char* DefaultPakFolder() const;

    // ---- Small operations (VosAppBrevlin_Cells.cpp)
    bool IsEngineOnly() const { return m_engineOnly; }
    bool IsInitialised() const { return m_initialised; }
    // Catalogue message number ("bv_%d"); "" when missing. Owned by the catalogue.
    const char* GetMessageText(int32_t number) const;
    // Fills each item's text from its number, up to the item numbered -1,
    // whose text becomes null.
    void ResolveMenuTexts(BrevlinMenuItem* items) const;
    mm_cellinfo* GetCellInfo(int32_t column, int32_t row) const;
    int32_t GetCellKind(const mm_cellinfo* cell) const;
    int32_t GetCellKindAt(int32_t column, int32_t row) const;
    int32_t GetSelectedCellKind() const;
    // Whether the grid shows the cell in the playing colour: its track plays
    // it (a one-shot track only while triggered) and its content loaded.
    bool IsCellShownPlaying(int32_t column, int32_t row) const;
    // The text in the cell's rectangle; kinds 11 and 17 lose 3 pixels each side.
    void DrawCellText(KxGraphicsContext* ctx, KxFont* font, const mm_cellinfo* cell, const char* text, int32_t length,
                      uint32_t colour, uint32_t flags) const;
    // The skin's image of that number fitted into the cell; nothing without one.
    void DrawCellImage(KxGraphicsContext* ctx, const mm_cellinfo* cell, int32_t image) const;

    // ---- State
    BrevlinMixerState& GetMixerState() { return m_state; }
    const BrevlinMixerState& GetMixerState() const { return m_state; }
    BrevlinNewRandomizeValues& GetNewRandomizeValues() { return m_newRandomize; }
    BrevlinMixdownRecordValues& GetMixdownValues() { return m_mixdown; }
    BrevlinMicRecordValues& GetMicValues() { return m_mic; }
    BrevlinVisualSettings& GetVisualSettings() { return m_visual; }
    BrevlinVisualSettings& GetNewMixVisualDefaults() { return m_visualDefaults; }
    const KxString& GetUserContentPath() const { return m_userContentPath; }
    KxTempoSync* GetOwnTempoSync() const { return m_ownTempoSync; }
    VosMomR* GetMidiOut() const { return m_midiOut; }
    // The one initialised mixer application, or null.
    static VosAppBrevlin* GetCurrent();

    // ---- Tracks and cells (VosAppBrevlin_Tracks.cpp)
    // The selected row's track (may be outside the tracks).
    int32_t GetSelectedTrack() const;
    // Sets a track's mute/solo state (-1: toggles by the button mode) and
    // re-derives the silencing by solos; other tracks ignored.
    void SetTrackMuteSolo(int32_t track, int32_t state);
    void ToggleSelectedTrackMuteSolo();
    // Mute/solo presses switch between solo (3) and mute (2).
    void ToggleMuteSoloMode();
    // Stores every mute/solo state (all audible), or recalls the stored ones.
    void StoreRecallMuteSolo();
    // The selected track's play mode: 0, 8, 4, 9, 0; any other value 0.
    void CycleTrackPlayMode();
    // Volume 0..127 and its gain; other tracks ignored.
    void SetTrackVolume(int32_t track, int32_t volume);
    // The selected track's volume (pan in pan mode) by steps of the skin's increment.
    void StepTrackLevel(int32_t steps);
    // The pop-up level slider of the selected track (virtual: tests count it).
    virtual void OpenTrackLevelSlider();
    // The slider's value, clamped to 0..127, as pan or volume; answers it.
    int32_t OnTrackLevelSlider(int32_t value);
    void SetMasterVolume(int32_t volume);
    void StepMasterVolume(int32_t steps);
    // Levels 86, pans centred, effect cells emptied, mute/solo cleared, the
    // content cells' user values cleared.
    void ClearAllTrackSettings();
    // With ask: the confirmation alert; without: every content cell emptied.
    void ClearAllLoops(bool ask);
    // Puts a content name into a cell (a "[" or "-[" entry empties it) and
    // reloads a content cell; always 2.
    int32_t SetCellContentByName(int32_t column, int32_t row, const char* name);
    void SetPlaying(bool playing);
    // The audio capture stopped under the mixer: a playing mix stops too.
    void OnCaptureInterrupted();

    // ---- Transport (VosAppBrevlin_Transport.cpp). The engine server lives
    // while the mix plays; commands go to it under the sound lock.
    // Creates the server when there is none (telling it the grid), starts it.
    void StartPlayback(int32_t column, bool fromStart);
    // A tempo or root changed while the mix played takes effect (the cells
    // loaded again); nothing when none is pending.
    void ApplyTempoAndRootAtStart();
    // Fades out, waits 300 ms (the sleep hook), stops and releases the server.
    void StopPlayback(bool forced);
    // 0 stops, 1 starts: true; anything else false.
    bool RunTransportCommand(int32_t command);
    // Posts the transport event to the widget itself.
    void PostTransportCommand(int32_t command);
    void ToggleCell(int32_t column, int32_t row, bool force);
    void QueueCell(int32_t column, int32_t row);
    void PlayCell(int32_t column, int32_t row);
    void UnqueueAllCells();
    void QueueColumn(int32_t column);
    void ToggleColumnLock();
    // A new output format: the server, players and cache are made again.
    void SetAudioFormat(int32_t rate, int32_t channels);
    // Every effect slot to its chain and every content cell to its player.
    void AnnounceGridToEngine();
    // The engine's command when a server exists; 0 otherwise.
    int32_t EngineCommand(int32_t command, intptr_t argument = 0);
    // The GUI sleep of the stop (tests install their own).
    using SleepHook = void (*)(int32_t ms);
    static void SetSleepHook(SleepHook hook);

    // ---- Cell content (VosAppBrevlin_Content.cpp)
    // The text colour of a content file: the skin's "gemvanecelltextc" for
    // generated content (class value 4), else its "filecelltextc".
    uint32_t GetContentColour(const char* name, const char* extension) const;
    // A picture into the record (its old image released): 0, or -999 when it
    // does not load. An engine-only mixer loads nothing and answers 0.
    int32_t LoadImage(const char* path, BrevlinImageRecord& record);
    // The skin's image of that number when its slot is still empty (a failed
    // load is tried once more); nothing for an engine-only mixer.
    void LoadSkinImage(int32_t index);
    // (Re)loads a content cell from its content path.
    void LoadCellContent(int32_t column, int32_t row);
    void CreateCellPlayer(mm_cellinfo* cell, int32_t rate, int32_t transposition, int32_t tempo);
    // Before the engine takes a content cell at play start: its stream node
    // follows the mix's tempo and root as they are now (opened again when
    // they changed) and, like its audio stream, starts at the cell's start
    // position.
    void ApplyCellStartValues(int32_t column, int32_t row);
    void ApplyCellSoundTexts(CellVariableData& v, VosMomMidifileMeta* handler);
    // A content metadata file: tempo and metre (0 at 4/4 when absent), root
    // ("Drum" is none) and scale. 0.
    int32_t ReadMetaFile(KxTempo* tempo, const char* path, KxString* root, KxString* scale);
    // The item's metadata over the mix tempo; true when a file gave a tempo.
    bool FindContentMeta(KxTempo* tempo, const char* path, KxString* root, KxString* scale, int32_t column,
                         int32_t row);
    // The content's own tempo, the 8.24 rate and semitones that bring it to
    // the mix root, and the mix tempo when it follows the mix tempo (else 0).
    void GetContentPlayback(const mm_cellinfo* cell, int32_t* ratio, int32_t* semitones, int32_t* tempoOut,
                            KxTempo* contentTempo, int32_t column, int32_t row);
    // A MIDI stream node over a cell's bytes (a MIDI file or a synth document)
    // in the mix's block format; null when it cannot be opened.
    VosAppLibMidistream* OpenCellStreamNode(const uint8_t* data, int32_t size, int32_t tempo, int32_t transposition);
    // False (the cell silent) when the file cannot be read or decoded now.
    bool CreateCellAudioStream(mm_cellinfo* cell);
    // Every cell's player, audio stream and sample let go (the engine first).
    void ReleaseCellPlayers();
    // Every cell's player made anew from its content (open editors closed).
    void ReloadCellPlayers();
    AudioCache* GetAudioCache() const { return m_cache; }
    // Leaving play state 0 stops the mix first.
    void SetPlayState(int32_t state);
    BrevlinAudioFormat GetAudioFormat() const;
    // A loop's length in frames rounded to whole bars of the mix; a loop up
    // to a sixteenth short of a bar at the mix's own tempo and metre keeps its length.
    int32_t QuantiseLoopLength(int32_t length, int32_t rateFactor, const KxTempo& meter) const;
    // Whether the microphone-recording dialog is open (it sets this), and the
    // options' recording option content put in a cell then takes.
    void SetMicDialogOpen(bool open) { m_micDialogOpen = open; }
    void SetMicRecordOption(int32_t option) { m_micRecordOption = option; }

    // ---- Recording support (VosAppBrevlin_Recording.cpp)
    // Render thread, sound lock held: queues a chunk for the encoder (taken over).
    void AppendRecordedChunk(BrevlinRecordedChunk* chunk);
    // With an encoder: takes the whole queue under the sound lock, then
    // writes and frees every chunk outside it, in order.
    void WriteRecordedChunks();
    // Frees every queued chunk unwritten (shutdown).
    void FreeRecordedChunks();
    void SetRecordingEncoder(IBrevlinRecordingEncoder* encoder) { m_encoder = encoder; }
    // Puts the capture on hold for a count-in of that many frames.
    void StartCountIn(int32_t frames, int32_t barFrames, int32_t latencyFrames);
    // Render thread: only while the capture is held and frames are left.
    // Counts the elapsed frames down; at 0 the hold is released (the
    // recording starts). True when the whole bars left changed, the count-in
    // ended or what is left is within the latency compensation.
    bool CountInStep(int32_t elapsed);
    // The engine's hook: a true step posts the count-in repaint event.
    void OnCountInTick(int32_t elapsed);
    // Render thread: every MIDI message a cell's stream plays. While a
    // visualiser runs, a note-on with a velocity above 0 is posted to the
    // widget for it; nothing else happens here.
    void OnMidiEvent(const VosMomEvent* event);

    // ---- Input (VosAppBrevlin_Input.cpp): keys and the mixer's own events,
    // pointer presses, the gadgets' presses, the lists' choice; the
    // selection, the long press, activating a cell by its kind, the one-cell
    // clipboard and clearing cells.
    // The mixer's events, then the key table of the grid mode.
    bool OnKey(KxKeyEvent* event) override;
    // A press ends the splash or closes the pack splash, else hits a cell or
    // a magic area; the release runs an armed long press. Always true.
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    // A list's choice (32050) activates the selected cell or list entry.
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetPressed(KxWidget* gadget);
    // A negative column is the last visible one; the help text shows 3 s.
    // A track level cell is not selected while the volume bars are off.
    void SelectCell(int32_t column, int32_t row);
    // True for a track level cell while the volume bars are off (the
    // showvolbar option 0): it is neither drawn as a bar nor selected.
    bool IsHiddenLevelCell(int32_t column, int32_t row);
    // Up or down a row in grid mode 0, wrapping; the level-bar mode ends.
    void StepRow(int32_t delta);
    void WrapSelectedColumn();
    // 0 nothing hit, 1 a magic area (*key its character), 2 a cell.
    int32_t HitTest(KxMouseEvent* event, int32_t x, int32_t y, int32_t* key, int32_t* hit, int32_t* activated);
    // Released, or every tick: the armed press acts once (500 ms: held).
    // now: the release's time, or the clock's when the tick asks.
    void RunLongPress(bool released, uint32_t now);
    bool IsLongPressArmed() const { return m_state.pressKind > 0; }
    // Non-zero when the caller ends the grid mode.
    int32_t ActivateSelectedCell();
    void EnterListFolder(ListList* list, const char* itemText);
    // Copy (0x7FFF84F7), forget (0x7FFF84F8), paste (0x7FFF84FD) on the selected cell.
    void CellClipboardCommand(int32_t code);
    const KxString& GetClipboardPath() const { return m_clipboardPath; }
    // True when something was cleared (cellMode: 0 normal, 1 skip, 2 silent).
    bool ClearCell(int32_t column, int32_t row, int32_t cellMode);
    bool ClearSelectedCell(int32_t cellMode);
    void ConfirmClearAllTrackSettings(bool ask);
    // The mix settings and the equaliser's editor (dialogs registered above
    // the mixer); the page of the video button (http and https only).
    void OpenMixSettings();
    void OpenEqualiserEditor();
    void OpenVideoPage();

    // ---- IGemvaneFileEditor (VosAppBrevlin_Rules.cpp): the composer-file
    // panel's loads into a cell (cell: its CellVariableData) and the sound lock.
    bool LoadDocument(void* cell, const char* file, const char* bytes, int32_t length) override;
    void Lock() override;
    void Unlock() override;

    // ---- Composition values (VosAppBrevlin_Rules.cpp). Rule kinds: 7 scale,
    // 5 harmony. Changes to a running document hold the sound lock.
    static constexpr int32_t kScaleRule = 7;
    static constexpr int32_t kHarmonyRule = 5;
    // The selected cell's values, passed to its composer when it has one;
    // the two harmonise flags are stored only for a cell with a composer.
    void SetCellRoot(int32_t root) override;
    void SetCellPitchOffset(int32_t offset) override;
    void SetCellHarmonizeWithOthers(bool on) override;
    void SetCellOthersHarmonizeWithMe(bool on) override;
    // The selected cell's rule replacement (the cell composer dialog's form).
    void SetSelectedCellRule(int32_t kind, const char* text, int32_t index) override
    {
        SetCellRule(kind, text, index, nullptr);
    }
    const char* GetMixRootName() const override { return m_rootName.IsNotEmpty() ? m_rootName.GetText() : "C"; }
    // The mixer keeps no open-dialog marker of its own yet: nothing to clear.
    void OnCellDialogClosed() override {}
    // Stores a cell's rule replacement (null cell: the selected one) and
    // applies it; null (nothing stored) for a cell without a composer.
    FxPGemvane* SetCellRule(int32_t kind, const char* text, int32_t flag, CellVariableData* cell);
    // The cell's replacement when its flag is set, else the mix's when its
    // flag is set, else none, handed to the composer's scale (kind 7) or
    // harmony replacement.
    void ApplyRuleOverride(FxPGemvane* node, int32_t kind, const char* mixText, int32_t mixFlag,
                           const char* cellText, int32_t cellFlag);
    // Every composition value of the cell to its composer; null without one.
    FxPGemvane* ApplyCellRules(CellVariableData* cell);
    // A new composer cell: drone maker under "/KX_DedizIvori1/", the mix tempo
    // and root, the length, then the cell's values. Null without a composer.
    FxPGemvane* SetupCellComposer(CellVariableData* cell);
    // Bars (length, range) or 32000 seconds when the cell has no length.
    void SetComposerLength(CellVariableData* cell);
    // Stores a mix-wide replacement and applies it to every composer cell;
    // nothing when it changes nothing.
    void SetMixRule(int32_t kind, const char* text, int32_t flag);
    void GetMixRule(int32_t kind, KxString* text, int32_t* flag) const;
    // Stored and mirrored into the composition engine's process-wide switches.
    void SetGlobalHarmony(bool on);
    void SetStrict(bool on);
    bool GetGlobalHarmony() const { return m_globalHarmony; }
    bool GetStrict() const { return m_strict; }

    // ---- Mixes (mixer/mix/). A mix is shared content: every value read is
    // brought into its range and every path checked before use.
    // The compact text of the current mix; field 2 takes the file name of
    // mixPath. Always true.
    bool WriteCompactMix(const char* mixPath, KxStream* stream);
    void BuildCompactMix(const char* mixPath, KxString& out);
    // Reads an older XML mix into the current (cleared) mix. False when an
    // effect text cannot be set (values read before stay). With `shape`, the
    // text is first told (BrevlinReadsAsXmlMix, from the same parse), and one
    // that is no mix answers false unread.
    bool ReadXmlMix(const char* sourcePath, const char* text, int32_t length, std::set<std::string>* missing,
                    BrevlinXmlMixRead* shape = nullptr);
    // The mix back to the values a load starts from: tempo and root stay,
    // pending changes go, tracks at the new-mix volume, cells and effects empty.
    void ClearMix();
    // After a read: every effect slot rebuilt (bypass kept), every content
    // cell normalised and loaded.
    void ApplyAllCells();
    // The pak names (ascending, distinct) of the content paths read whose
    // content failed to load and whose pak folder is not in the documents folder.
    void ScanMissingPaks(const std::vector<std::pair<int32_t, int32_t>>& cells, std::set<std::string>* missing);
    // The readers' inverse of the squeeze, by the current mix version.
    void RestoreFxText(KxString& text, bool attribute) const;
    // Sets an FX cell's text: "" or a text holding "<" as it is; any other
    // text must name an ".fxm" file in "quenvar/brevlin/fx", whose contents
    // are taken. False, the cell unchanged, for anything else.
    bool SetFxCellText(mm_cellinfo* cell, const char* text);
    // Cells by mix addressing; null outside the grid.
    mm_cellinfo* GetMainFxCell() const;
    mm_cellinfo* GetTrackFxCell(int32_t track) const;
    mm_cellinfo* GetTrackCell(int32_t track, int32_t cell) const;
    int32_t GetMixVersion() const { return m_mixVersion; }
    void SetMixVersion(int32_t version) { m_mixVersion = version; }
    KxString& GetPendingRoot() { return m_pendingRoot; }
    KxString& GetPendingMessage() { return m_pendingMessage; }
    bool IsMixPathFromMix() const { return m_mixPathFromMix; }
    // Whether the last mix read was an older XML mix cut short (read in part).
    bool IsMixReadPartial() const { return m_mixReadPartial; }
    // The per-track locked cell, -1..cells per track - 1.
    void SetTrackLockedCell(int32_t track, int32_t cell);

    // ---- Mix files and links (mixer/mix/VosAppBrevlin_MixFiles.cpp). Links,
    // archives and files are shared content: sizes are bounded before
    // decoding (mixer/app/BrevlinLimits.h) and nothing is written outside the
    // user's pak folder.
    // Whether a link of the mix must be version 4: some cell's composer text
    // (field 21) has a voice whose pattern is not the one-bar rest.
    bool MixNeedsVersion4() const;
    // The mix as its link text (asLink) or as the bare ZIP archive bytes
    // into out. False when memory or the archive fails (out may hold part).
    bool WriteMixArchive(const char* mixPath, KxStream* out, bool asLink);
    // Reads a mix in any form (link, ZIP, compact text, older XML; a leading
    // byte-order mark skipped) into the current mix. True when the mix text
    // was read without a format fault; an older XML mix cut short reads, and
    // IsMixReadPartial says so. False for a text that older reader takes no mix from.
    bool ReadMixData(const char* sourcePath, const uint8_t* data, int32_t length, std::set<std::string>* missing,
                     bool askForMessage);
    // Clears, reads, settles path, pak and name. 0 (a mix read in part says
    // so in an alert naming the file); -1 the data was no readable mix (the
    // part before the fault stays); -999 no data (or a path over the limit):
    // the mix is untouched.
    int32_t LoadMix(const char* path, const uint8_t* data, int32_t length, bool askForMessage);
    // The user's open: stops, loads, a new path on request or in the
    // from-mix mode, which also randomises. LoadMix's answer.
    int32_t OpenMix(const char* path, bool newName, const uint8_t* data, int32_t length, bool askForMessage);
    // With data: opens it under path; without: opens the file only when the
    // file system can stat it. True when opened.
    static bool OpenMixFileOrBuffer(VosAppBrevlin* app, const char* path, const uint8_t* data, int32_t length);
    // Writes the mix as link text into out, or (out null) into the user-content
    // file of mixPath's name through a temporary file renamed over it; a
    // failure shows the save alert (not the engine-only object) and keeps the
    // old file. mixPath becomes the mix path. False on failure.
    bool SaveMixToFile(const char* mixPath, KxStream* out, bool forced);
    // Mix path: current pak folder, "/", save name, extension (".brevlin" for
    // null); then saved. False (nothing changed) for a path over the limit.
    bool SaveMixAs(const char* extension, bool forced);
    // Saves under the mix name with ".autosave", forced.
    bool AutosaveMix();
    // The mix name from the mix path (after the last "/", cut at the last
    // "."); a path without either gets a new mix path and its name.
    void UpdateMixName();
    // The mix name from the mix path; false (the name empty) for a path
    // without "/" or ".".
    bool NameMixAfterPath();
    const KxString& GetMixName() const { return m_mixName; }
    KxString& GetSaveName() { return m_saveName; }
    const KxString& GetLastListMix() const { return m_lastListMix; }
    // The answer of the custom-message question: OK takes the pending
    // message as the custom message, Cancel drops it.
    void OnCustomMessageAnswer(bool ok);
    // "Import a mix from a mix" mode: an opened mix becomes a new random one.
    void SetFromMixMode(bool on) { m_fromMixMode = on; }
    bool IsFromMixMode() const { return m_fromMixMode; }
    bool IsLoadingMix() const { return m_loadingMix; }
    bool IsSavingMix() const { return m_savingMix; }
    // The mix list's header items (delete mode, options shown) as texts.
    std::vector<std::string> GetMixListHeaderItems() const;
    // A selection of the mix list: 2 for none or an opened mix, 0 after a
    // toggle or a deletion.
    int32_t OnMixListSelect(int32_t index, const char* path);
    // Opens a listed mix; one that cannot be loaded gets an alert and the
    // open mix stays.
    void OpenListedMix(const char* path);
    // OpenMix without a new name; when the load fails after clearing the
    // grid, the mix that was open is opened again. Answers OpenMix's result.
    int32_t OpenMixKeepingCurrent(const char* path, const uint8_t* data, int32_t length, bool askForMessage);
    bool IsMixListDeleteMode() const { return m_mixListDelete; }
    bool IsMixListOptionsShown() const { return m_mixListOptions; }
    // After a pak change: grid mode 1 (the mix list), delete mode off.
    void ShowMixList();

    // ---- New and random mixes (mixer/mix/VosAppBrevlin_NewMix.cpp). The
    // draws come from the mixer's own generator (self-seeded: the base
    // library's seed hook makes tests repeatable).
    // A new mix on the pak of that display name: 0. Nothing when neither it
    // nor the default pak is listed (-1).
    int32_t NewMix(const char* pakDisplayName, bool withEffect, bool withScale, bool fillTapTrack);
    // Fills tracks from the random pool, from firstTrack up to the tap track.
    void FillRandomMix(bool level, int32_t firstTrack);
    void RandomiseUsedCells();
    void RandomiseTempoAndRoot();
    // a plus a signed draw up to b - a.
    int32_t RandomBetween(int32_t a, int32_t b);
    int32_t VaryByPercent(int32_t value, int32_t percent);
    // An entry at a draw below the list's length; "" and false for none.
    bool PickRandomName(const std::vector<std::string>& names, std::string& name);
    // The candidates of the paks whose kit and listed flags are on (not the
    // rests pak), each kept by a draw against genpercent.
    void BuildRandomPool(std::vector<std::string>& pool, int32_t genPercent);
    KxRandom& GetRandom() { return m_random; }
    // The track of the tap track, filled with its own pool by random fillings.
    static constexpr int32_t kTapTrack = 11;

    // ---- Export (mixer/mix/VosAppBrevlin_Export.cpp), on an initialised object.
    // A one-cell mix of the seed pak playing the document of shareText (a
    // composer or synth share text), as its link text in out. False for any
    // other text, a document that does not open or an empty result.
    bool ExportGemvaneShareText(const char* name, const char* shareText, KxString& out);

    // ---- Options files (mixer/content/VosAppBrevlin_Options.cpp). The
    // engine-only object reads them but never writes.
    // First pass: reads the file at the absolute path and keeps its text for
    // the later passes; applies the equaliser text and the block settings.
    // 0, or -999 when unreadable, empty or over the size limit (nothing kept).
    int32_t LoadOptionsFile(const char* path);
    // The fixed options through the virtual file system. 0 or -999.
    int32_t ReadFixedOptions(const char* path);
    // Second pass over the kept text. -999 without a kept text, else 0.
    int32_t ReadOptions();
    // Third pass: the paks' kit flags; frees the kept text. 0.
    int32_t ReadKitFlags();
    // Writes "options.xml" at the absolute path through a temporary file
    // renamed over it. 0, or -999 (the old file stays).
    int32_t WriteOptions(const char* path);
    // A value that is empty or holds "<" is stored as it is; any other names
    // an ".fxm" file in "quenvar/brevlin/fx" whose content is stored. 0 when
    // something was stored, else -999 (target untouched).
    int32_t ReadTextOrFile(KxString& target, const char* value, int32_t length);
    BrevlinOptions& GetOptions() { return m_options; }
    const KxString& GetEqualiserSetting() const { return m_equaliserSetting; }
    // Hands the stored equaliser text to the master equaliser when one exists.
    void ApplyEqualiserSetting();

    // ---- Content paks (mixer/content/VosAppBrevlin_Paks.cpp)
    void InitPakList();
    void ClearPakList();
    // Moves user mixes, then builds (or, rescanning, updates) the pak list.
    // 0, or -999 when the list ends empty.
    int32_t ScanPaks(bool rescan);
    int32_t RescanPaks();
    // Fills the record from the "pak.xml" at path and lists its items. 0 or -999.
    int32_t ReadPakXml(const char* path, BrevlinPak& pak);
    // A whole file through the virtual file system (KxMalloc, caller frees),
    // at most maxBytes; a composer or synth share text is its own content.
    // Null with result -999 (missing, empty, too long) or -998 (memory).
    uint8_t* ReadMixFile(const char* name, int32_t* length, int32_t* result,
                         int32_t maxBytes = 8 << 20);
    // Makes a pak current by display name (kind 0), folder path (1) or folder
    // name (2), case ignored; the default pak when none matches. With
    // takeTempoAndRoot the mix takes the pak's tempo and root. False (nothing
    // changed) when neither is in the list.
    bool SelectPak(const char* name, int32_t kind, bool takeTempoAndRoot);
    bool SelectPakByFolder(const char* folderPath);
    // The pak of the folder holding the mix, tempo and root kept; sets the title.
    bool SelectPakOfMixPath(const char* mixPath);
    BrevlinPak* FindPakByFolderName(const char* folderName) const;
    BrevlinPakList& GetPakList() { return m_paks; }
    const BrevlinPak& GetCurrentPak() const { return m_currentPak; }
    const KxString& GetWindowTitle() const { return m_pakHomeLabel; }
    // A free "<base>.brevlin" (then "<base> 2.brevlin" ...) in "User_Content",
    // and the mix named after it.
    void ChooseNewMixPath();
    const KxString& GetMixPath() const { return m_mixPath; }
    // The audio cache's decision: 1 decode into memory, 0 stream from disk.
    int32_t IsSampleContent(int32_t column, int32_t row, const char* path);
    // Bar length in frames of the mix tempo at the output rate.
    void UpdateTempoDerived();

    // ---- Content and mix lists (VosAppBrevlin_Lists.cpp)
    // Fills the list with the home label and a folder: the given one, else
    // the list's own (startInBrowserFolder), else the browse folder, else the
    // current pak's. The list's selected index.
    // compare: the order of the rows (null: CompareContentListEntries).
    int32_t ScanContentFolder(ListList* list, const char* folder, bool startInBrowserFolder, int32_t flags,
                              int32_t (*compare)(const ListListRow*, const ListListRow*) = nullptr);
    void GetContentListHeaderItems(std::vector<std::string>& items) const;
    // Appends "quenvar/brevlin/paks/<pak>/<name>.brevlin" of every pak (in
    // delete mode only "User_Content").
    void CollectPakMixes(std::vector<std::string>& names) const;
    // Refills the mix list (header, every mix, sorted) and selects the last mix.
    void RebuildMixList();
    void RefreshMixList();
    // With entry 0 selected: the options flag toggles, entry 0 selected (0);
    // else the selected index.
    int32_t ToggleMixListOptions(int32_t direction);
    // Delete mode: deletes the selected "User_Content" mix, rebuilds, selects entry 0.
    void DeleteSelectedMix();
    void ShowDeleteFailed();
    // The chosen file into the selected cell; its folder becomes the browse folder.
    int32_t AssignContentToCell(const char* path);
    // The content list entry last chosen for a cell of that row, or -1.
    int32_t GetRowListEntry(int32_t row) const;
    // Remembers the entry for the row (rows outside the grid are ignored).
    void SetRowListEntry(int32_t row, int32_t index);
    // 0 when the content may go into the mix: "[" entries, names without a
    // folder and the mix's own pak; -999 for another pak's content, or other
    // content whose metadata gives another tempo than the mix's while the
    // mix's pak follows no tempo, after telling the user why when tell is set.
    int32_t CheckContentForMix(const char* path, bool tell);
    // The cell's content put again, so that it loads anew.
    void ReplaceCellContent(int32_t column, int32_t row);
    void StartSamplePreview(const char* path);
    // True when a preview was playing.
    bool StopSamplePreview();
    const KxString& GetPreviewPath() const { return m_previewPath; }
    AudioFilePlayer* GetSamplePreview() const { return m_preview; }
    // A stream node playing a file from disk; null when it does not open.
    VosAppLibGenericstream* CreateStreamPlayer(const char* path);
    // Copies the file to the new absolute path (never over an existing file)
    // and deletes the old one after a whole copy. 0 or -999.
    int32_t RenameContentFile(const char* oldPath, const char* newPath, bool report);
    const KxString& GetBrowseFolder() const { return m_browseFolder; }
    // The folder the content chooser lists next; a folder over its field is refused.
    void SetBrowseFolder(const char* folder);
    // The message of the last list or rename alert (the engine-only object shows none).
    const KxString& GetLastListAlert() const { return m_lastListAlert; }
    ListList* GetMixList() const { return m_mixList; }
    ListList* GetContentList() const { return m_contentList; }
    // The list models (owned); the screen build makes them with their gadgets.
    void SetLists(ListList* mixList, ListList* contentList);

    // ---- Saved state and mix references (VosAppBrevlin_State.cpp). The
    // autosave file and a mix reference are outside text: bounded by
    // mixer/app/BrevlinLimits.h, a pak must be listed, names are plain.
    // The state text; in mixer mode the mix is autosaved first.
    void SaveState(KxString& out);
    // Selects the listed pak of bvpak, then opens the mix of bvpath (or the
    // user-content file of that name, where its autosave is written).
    // Null or empty data only records that nothing was restored.
    void RestoreState(const char* data, int32_t length);
    // The autosave file is read once and deleted; without one the example
    // mix opens and plays (not for the engine-only object).
    void RestoreAtStart();
    // 1 after RestoreState found a state, 2 after it found none, 0 before.
    int32_t GetStateRestoreResult() const { return m_stateRestore; }
    // "options.xml" of the configuration folder (not the engine-only object).
    void SaveOptions();
    // A mix link or reference text opens the mix of its pak; a composer or
    // synth share text becomes a new one-cell mix. Alerts otherwise.
    void LoadMixReference(const char* name, const char* data, int32_t unused);
    // The autosave file's absolute path.
    static std::string GetAutosavePath();

    // ---- Grid modes and tools (VosAppBrevlin_GridModes.cpp, VosAppBrevlin_Tools.cpp)
    void EnterGridMode(int32_t mode);
    void EndGridMode();
    void EndGridModeFully();
    void CloseListMode(bool notify);
    void HideCurrentList(bool repaint);
    void FreezeCurrentList();
    void ShowCurrentListOnly();
    void ShowListOnly(ListList* list);
    ListList* SetCurrentList(ListList* list);
    ListList* GetCurrentList() const { return m_currentList; }
    // Moves the selection by delta entries, wrapping at both ends.
    void ScrollCurrentList(int32_t delta);
    void StepAction(int32_t steps);
    // 0 or 2 (a choice was made: the caller ends the grid mode).
    int32_t SelectInList();
    void RestoreFocus();
    // A sound-design editor or effect slot editor opened by the mixer is open.
    bool IsPopupOpen() const;
    void OnToolsButton();
    void OpenToolsList();
    int32_t ChooseTool();
    void CancelTool();
    int32_t OnClearButton();
    int32_t ChooseClearItem();
    void AskClearEverything();
    bool IsToolApplicable(const mm_cellinfo* cell) const;
    void ApplyToolToSelectedCell();
    // Column or -1, row or -1: the cells visited.
    void Randomise(int32_t column, int32_t row);
    // Every track cell that is neither a skip nor a silent cell is cleared.
    void ClearAllCells();
    // The effect list, menu list and candidate list (owned; the screen build
    // makes them with their gadgets; a missing menu or candidate list is made
    // without one when first needed).
    void SetGridLists(ListList* effectList, ListList* menuList, ListList* candidateList);
    ListList* GetEffectList() const { return m_effectList; }
    ListList* GetMenuList();
    ListList* GetCandidateList();
    int32_t GetCopyStep() const { return m_copyStep; }
    // A cell to select when the grid returns to mode 0 (-1, -1 for none).
    void SetPendingSelection(int32_t column, int32_t row)
    {
        m_pendingSelX = column;
        m_pendingSelY = row;
    }

    // ---- Periodic tick (VosAppBrevlin_Tick.cpp)
    // The tick and the quit request; 1 (go on ticking).
    int32_t TickAndQuit();
    void Tick();
    void EndSplash();
    bool IsSplashShown() const { return m_splashShown; }
    // The buttons over the grid (top buttons, effect titles, button cells),
    // hidden while the start screen shows; the mode-cancel button is hidden.
    void ShowSplashCoveredButtons(bool show);
    // What the settings button cell (4, 0) shows: the mix root or tempo.
    const KxString& GetSettingsCaption() const { return m_settingsCaption; }
    // The tick re-posted after each one, and the quit request, as events.
    static constexpr int32_t kTickEvent = 0x7FFF86FA;
    static constexpr int32_t kQuitEvent = 0x7FFF8322;
    // ---- Random kits and new-mix results (mixer/mix/VosAppBrevlin_NewMix.cpp)
    // Appends the candidates of one pak (none for the rests pak or with its
    // kit or listed flag off): one draw per item in order, a curated pair
    // dropped first without a draw when `ucf` is on. The items looked at.
    int32_t AddPakCandidates(std::vector<std::string>& pool, const BrevlinPak& pak, int32_t genPercent);
    // The tap track's pool: the built-in list with `ucf`, else the random
    // pool at genpercent 100.
    void BuildTapTrackPool(std::vector<std::string>& pool);
    // Forgets the pending pak and opens the new-mix dialog (when registered).
    void ShowNewMixDialog();
    // 1 empty mix with the light reverb, 2 random mix, 3 a random mix from a
    // mix the user opens from "User_Content"; nothing else, nor without a
    // pending pak. 1 and 2 post the new-mix-ready event after 10 ms.
    void OnNewMixDialogResult(int32_t result);
    // A new mix on the pak with the tap track filled; nothing for null.
    void StartNewMix(bool withEffect, BrevlinPak* pak, bool withScale);
    // A random mix on the pak last chosen in the dialog (the first pak when
    // none was); no event.
    void NewMixFromLastPak();
    BrevlinPak* GetPendingNewMixPak() const { return m_pendingNewMixPak; }
    void SetPendingNewMixPak(BrevlinPak* pak) { m_pendingNewMixPak = pak; }
    // The dialogs of the library above the mixer (copied; nulls unset them).
    static void SetDialogOpeners(const BrevlinDialogOpeners& openers);
    static const BrevlinDialogOpeners& GetDialogOpeners();

    // ---- Cell content dialog, cell menu, tempo changes (VosAppBrevlin_CellMenu.cpp)
    // Hands the selected cell to the content dialog; nothing without a cell.
    void OpenCellContentDialog();
    // Writes the edited values back under the sound lock (the composer's
    // length only when a length changed), then acts on the button's code.
    void OnCellContentDialogClosed(int32_t code);
    BrevlinCellDialogValues& GetCellDialogValues() { return m_cellDialogValues; }
    void OpenCellContentChooser();
    // The cell menu as a popup; null when it could not open.
    void ShowCellMenu();
    // A menu request (flag 1 the entry's text as a pointer; 2, 4, 8 perform,
    // 2 downwards): the text, 0, 2 (menu stays and redraws), -999 (unknown
    // entry) or -996 (unknown request).
    intptr_t OnCellMenuRequest(int32_t entry, int32_t flags);
    // The popup's row callback (context1: the application).
    static intptr_t CellMenuItemHandler(KxPopupMenuRowCall* call);
    // The file dialog over the paks, starting in the current pak's folder.
    void BrowsePakFolders();
    // Root at once; tempo (clamped like mix tempos) and root applied to the
    // mix and every cell.
    void SetMixTempoAndRoot(int32_t tempo, const char* root);
    // Applies a pending change; the number of tracks.
    int32_t ApplyPendingTempoAndRoot();
    // Stops, makes the pak current with its tempo and root, sets the home
    // label and shows its mix list. 0.
    int32_t OpenPakHome(BrevlinPak* pak);
    // (Re)loads the effect slot of the FX cell at (column, row) from its
    // content (a preset path becomes its text); nothing for other kinds.
    void LoadCellEffect(int32_t column, int32_t row, bool clearBypass);

    // ---- FX slots: the cell FX dialog, the preset chooser, the slot editor
    // (VosAppBrevlin_FxSlots.cpp)
    // The selected FX cell's dialog (kind 11 slot 0, kind 17 its track's
    // slot; other kinds nothing); the preset chooser when it has no name.
    void EditCellFx();
    // The preset chooser from the selected cell's content.
    void EditCellFxByName();
    // The option entries and the ".fxm" files of "quenvar/brevlin/fx" into
    // the effect list (grid mode 2); current (may be null) is selected.
    void ShowFxPresetList(const char* current);
    // The chosen entry (index, text): 2 after a preset went into the cell,
    // 1 without a text, else 0.
    int32_t OnFxPresetChosen(int32_t index, const char* text);
    // Completes a rename with the entered name (a plain file name).
    void RenameFxPreset(const char* name);
    // Deletes the preset at the path (only ".fxm" files of the effect folder
    // in the documents folder). True when deleted.
    bool DeleteFxPreset(const char* path);
    // Replaces the open editor by a new one: 0 when it stays open.
    int32_t OpenFxSlotEditor(KxWidget* parent, KxBase** explicitHolder, KxString* explicitText);
    // Deletes the open editor, if any; the grid back to normal.
    void CloseFxSlotEditor();
    // The editor's end: it is forgotten (the caller deletes it) and the grid
    // returns to normal. False when it was not the open editor.
    bool ReleaseFxSlotEditor(IBrevlinFxSlotEditor* editor);
    IBrevlinFxSlotEditor* GetFxSlotEditor() const { return m_fxSlotEditor; }
    // 1 clear, 2 edit the unit, 3 edit the network, 4 toggle the bypass,
    // 5 another preset; anything else nothing.
    void RunFxSlotAction(int32_t action);
    int32_t GetFxDialogSlot() const { return m_fxDialogSlot; }
    bool IsFxOptionsExpanded() const { return m_fxOptionsExpanded; }
    int32_t GetFxPendingAction() const { return m_fxPendingAction; }

    // ---- Visualisers (VosAppBrevlin_Visualiser.cpp). At most one runs; the
    // render thread reads the running flag and the visualiser under the sound
    // lock, so a stop clears both under it before the release.
    // Starts the kind the visualiser-name setting names over parent (null: the
    // application), starting the mix first when it is stopped.
    virtual void StartVisualiser(KxWidget* parent);
    void StopVisualiser();
    // True when it opened the menu, false when it started the visualiser.
    bool OnVisualiserButton();
    // The item selector (id 2) of the names with "None"; a name not among
    // them becomes "Wave" first.
    void ShowVisualiserMenu();
    // The selector's choice: a non-empty text becomes the name and starts it.
    void OnVisualiserChosen(int32_t index, const char* text);
    void GetVisualiserNames(KxStringArray& list, bool withNone) const;
    void GetParticleShapeNames(KxStringArray& list) const;
    bool IsVisualiserRunning() const { return m_state.visualiserRunning; }
    KxVisualiser* GetVisualiser() const { return m_state.visualiser; }
    // Render thread, not in an offline render: hands the running visualiser
    // the block and copies it into the mix copy buffer (under the sound lock).
    void FeedVisualiser(const int32_t* block, int32_t samples, void* argument);
    // The mix copy buffer goes (message thread; the mix stopped).
    void ReleaseMixCopy();
    // The visualiser's icons: the main menu, the visual settings dialog and
    // the new-mix question; each request is counted.
    virtual void OpenMainMenuForVisualiser();
    virtual void OpenVisualSettingsForVisualiser();
    virtual void AskNewMixForVisualiser();
    int32_t GetVisualiserRequests(int32_t kind) const { return m_visualiserRequests[kind % 3]; }

    // ---- Microphone recording (VosAppBrevlin_MicRecording.cpp)
    // The capture on the sound context (start-up); formatList stands in for
    // the input's list (tests). Replaces an earlier capture.
    void CreateCapture(int32_t (*formatList)(AomDeviceFormat*, int32_t) = nullptr);
    AudioCapture* GetCapture() const;
    // Bars of a microphone recording, at least 1.
    void SetRecordBars(int32_t bars);
    // The cell a recording goes into (column, row of the grid); -1 none.
    void SetRecordTargetCell(int32_t column, int32_t row);
    bool HasRecordTargetCell() const { return m_recordCellX >= 0; }
    // 0, or the capture's failure (-999 without input or file, -996).
    int32_t StartMicRecording();
    // Kind 0 from the application, 1 by the user, 2 when it ended.
    void StopMicRecording(int32_t kind);
    // Stops a running recording (kind 1) or starts one: 2 when that failed.
    int32_t ToggleMicRecording();
    // Timer: a recording that has its length ends (kind 2).
    void EndMicRecordingWhenDone();
    void ShowSelectRecordCell();
    // Takes the selected cell as the recording's target (a cell with content
    // gives its loop flag to the microphone-loop flag) and opens the
    // registered microphone recording dialog on the microphone record.
    void OpenMicRecordDialog();
    // The microphone-loop flag (1 a recording put in a cell streams, 0 it is
    // loaded as a sample), kept in the options.
    int32_t GetMicLoopFlag() const { return m_options.lemrl2; }
    void SetMicLoopFlag(int32_t flag);
    bool IsMicDialogOpen() const { return m_micDialogOpen; }
    // A file the audio cache decodes (its extensions, case ignored).
    static bool IsAudioFileName(const char* name);
    // The recording's full path (after a stop: where the file went).
    const KxString& GetRecordingPath() const { return m_recordingPath; }
    int32_t GetLatencyFrames() const { return m_latencyFrames; }
    // Every recording and mixdown that fails says why with this heading
    // (the kind of "Mix File Save failed"); what was recorded before stays.
    static constexpr const char* kRecordingFailedTitle = "Recording Save failed";
    static constexpr const char* kNoInputText =
        "No microphone or other audio input was found, so there is nothing to record from.";
    void ShowRecordingFailed(const std::string& why);
    // The documents path of a recordings folder from the settings (empty:
    // fallback); false, with the message shown, for a folder that is refused.
    bool TakeRecordingFolder(const char* setting, const char* fallback, std::string* path);
    // Removes what writers killed while recording into the folder left
    // behind (its "*.saving-XXXXXX" temporaries no live writer holds).
    void RemoveStaleRecordingTemporaries(const std::string& folderPath);
    // False, with the message shown, when the recording's file name is too
    // long to be saved.
    bool RecordingNameFits(const std::string& name);
    // A microphone recording into a cell failed: the cell gets back what it held.
    void RestoreRecordCell();

    // ---- Live mixdown and recording preview (VosAppBrevlin_Mixdown.cpp)
    // Mode 0 starts nothing new beyond the settings' recmode (0 audio, else MIDI).
    // A playing content cell that did not load (checked after a waiting tempo
    // or root change loaded the cells again) starts nothing: "Content
    // missing" names the files. The take is always kept as it played:
    // content it held that fails to load again meanwhile is named by the
    // same message once the file is kept; a pick that never loaded is told
    // only by its own "Problem loading file".
    void StartMixdownRecording(int32_t mode);
    void StopMixdownRecording();
    void StopMixdownIfRecording();
    // Timer: stops a mixdown that has recorded all its bars.
    void EndMixdownWhenDone();
    // The mixdown button and menu command 10: OpenMixdownRecordDialog.
    void BeginMixdown();
    // A content cell whose content failed to load gets a message alert and
    // no dialog (-1); else playback stops and the registered mixdown dialog
    // opens on the mixdown record (0; -999 when none opened).
    int32_t OpenMixdownRecordDialog();
    bool HasFailedContentCell() const;
    // The contents of the cells that play and failed to load, sorted, once each.
    std::vector<std::string> FailedContentPaths() const;
    // The cells that play and hold loaded content: (column, row, content).
    std::set<std::tuple<int32_t, int32_t, std::string>> LoadedContentCells() const;
    // While quiet (counted), a content file that is there but does not load
    // marks its cell without "Problem loading file": a mixdown names every
    // such file in one message.
    void QuietContentAlerts(bool quiet) { m_quietContentLoads += quiet ? 1 : -1; }
    static constexpr const char* kMissingContentTitle = "Content missing";
    static constexpr const char* kMissingContentAdvice = "Replace or clear the marked cells before recording.";
    static constexpr const char* kMissingContentNothingRecorded =
        "Replace or clear the marked cells before recording. Nothing was recorded.";
    // Content the take held that failed to load again while it recorded:
    // the take is kept as it played.
    static constexpr const char* kContentLostWhileRecording =
        "The recording was kept; it lacks their sound from where they failed to load. "
        "Replace or clear the marked cells.";
    // A recording's preview that cannot start: why.
    static constexpr const char* kPreviewFailedTitle = "Cannot preview";
    static constexpr const char* kPreviewTooLargeText =
        "This recording is too large to preview here. Open it in another player.";
    static constexpr const char* kPreviewNotFileText = "This is not a recording file, so it cannot be previewed.";
    static constexpr const char* kPreviewUnreadableText = "The recording could not be read.";
    // The recording's encoder reached the size its file format can hold:
    // nothing more is written, so the recording ends here.
    bool IsMixdownFull() const;
    // A write of the running mixdown failed (a full disk, a size limit): the
    // render stops and the file is not kept.
    bool HasMixdownWriteFailed() const;
    // Where a MIDI mixdown's file ends, in ticks: its bars (4/4 at 960 ticks
    // a beat), or the part of them that played when it was stopped early.
    int64_t MidiMixdownEndTicks() const;
    // Lowers the sample data a recording file may take (tests); 0 restores it.
    static void SetRecordingByteLimit(int32_t bytes);
    bool IsMixdownRecording() const { return m_state.mixdown; }
    void StartRecordingPreview(const char* path);
    // True when the preview had been playing.
    bool StopRecordingPreview();
    AudioFilePlayer* GetRecordingPreview() const { return m_recordingPreview; }
    // Keeps the path and posts the message that a recording is ready.
    void AnnounceRecording(const char* path);
    static constexpr int32_t kRecordingReadyMessage = 2147452655;
    const KxString& GetAnnouncedPath() const { return m_announcedPath; }
    // Deletes a recording file: false (and the "File not deleted" message)
    // when it stays.
    bool DeleteRecordingFile(const char* path);
    // ---- Screen (VosAppBrevlin_Screen.cpp): fonts, lists, the top buttons,
    // the effect titles and the fifteen button cells over the grid; skin
    // changes. Nothing happens for the engine-only object.
    // Creates every screen object for the current skin. 0.
    int32_t BuildScreen();
    // 0 -> 1 on the first call; the second, once the saved state is restored,
    // ends the grid mode and refreshes the status line; then 3 for good.
    void StartupStep();
    int32_t GetStartupStep() const { return m_startupStep; }
    // The saved-state restore marks itself before its StartupStep call.
    void MarkStateRestored() { m_stateRestored = true; }
    // Releases everything BuildScreen created. 0.
    int32_t ReleaseScreenObjects();
    // The picture description of the button cell in its current state ("" when
    // the skin's button table has no entry for its state word).
    std::string ButtonStateWord(int32_t column, int32_t row) const;
    // Gives the button(s) of that cell kind their current picture (kind 4: its second text).
    void UpdateButton(int32_t kind);
    // Loads the skin that suits the window and swaps it in when its grid matches.
    void ChangeSkin();
    // Swaps the skin (taken over), carrying every cell's data over under the sound lock.
    void ReplaceSkin(BrevlinSkin* skin);
    // The block "BREVLIN_VERSION_STRING" of the context (19 characters at most),
    // else the last text taken, else "5.2.6".
    const char* GetVersionText();
    // The help viewer made by the registered maker with the mixer's catalogue,
    // conditions, skin help values, fonts and version, its licence pages set;
    // null when no maker is registered or it made none. The caller shows it.
    IBrevlinHelpViewer* OpenHelp();
    // The viewer's licence page becomes the current pak's "license.txt";
    // nothing without a viewer or for a pak name that is no safe folder name.
    void ShowPakLicenceText(IBrevlinHelpViewer* viewer);
    // The effect slot's title button shows its effect's name (dimmed when bypassed).
    void UpdateEffectTitle(int32_t slot);
    // Shows the current pak's splash pictures for 2 s: 0 shown (or already
    // shown), 1 no "splash.png". The 2 s count again from its first paint,
    // so work that holds the screen after it (a new mix's build, the start
    // of its playback) does not eat them.
    int32_t ShowPackSplash(bool endGridMode);
    // The pack splash's first paint since it was shown starts its 2 s again.
    void OnPackSplashDrawn();
    void ClosePackSplash();
    // Shows or hides the effect titles and the fifteen button cells (hidden
    // while the pack splash shows); the number of button cells.
    int32_t ShowEffectTitles(bool show);
    bool IsPackSplashShown() const { return m_splashPicture != nullptr; }
    // The size of the global effect's title cell of the mixer skin registered
    // in the context; false without one.
    static bool GetEffectTitleCellSize(KxContext* host, int32_t* width, int32_t* height);
    // Index 0-6: columns 0-6 of row 0; 7-14: columns 0-7 of the last button row.
    KxGadget_Button* GetCellButton(int32_t index) const;
    KxGadget_Button* GetEffectTitleButton(int32_t slot) const;
    enum TopButton : int32_t
    {
        kMenuButton,
        kVisualSettingsButton,
        kListCancelButton,
        kVisualiserButton,
        kHelpButton,
        kTopButtonCount
    };
    KxGadget_Button* GetTopButton(int32_t which) const;
    KxFont* GetCellFont() const { return m_fonts[kCellFont]; }
    // The hint line: the help font, its ticker and the copy tool's copied kind.
    KxFont* GetHelpFont() const { return m_fonts[kStatusFont]; }
    KxTextMarquee& GetHintTicker() { return m_marquees[0]; }
    int32_t GetCopiedKind() const { return m_copiedKind; }

    // ---- Drawing (VosAppBrevlin_Drawing.cpp), called by Paint.
    // The play-time background; the width of the time area.
    int32_t DrawTimeBackground(KxGraphicsContext* ctx);
    void DrawCell(KxGraphicsContext* ctx, int32_t column, int32_t row);
    void DrawTrackModeIcon(KxGraphicsContext* ctx, const mm_cellinfo* cell, int32_t mode);
    void DrawPlayingMarkers(KxGraphicsContext* ctx);
    // A frame of the skin's thickness gap pixels (-1: the skin's) outside the
    // block from cell to lastCell.
    void DrawSelectionFrame(KxGraphicsContext* ctx, const mm_cellinfo* cell, const mm_cellinfo* lastCell,
                            uint32_t colour, int32_t gap);
    void DrawSplash(KxGraphicsContext* ctx);
    // The start screen of the skin's "splash" element: icon, version text and
    // two catalogue texts.
    void DrawStartScreen(KxGraphicsContext* ctx);
    void DrawStatusLine(KxGraphicsContext* ctx);
    // The status line's text by precedence (loading, modes, count-in, status).
    std::string GetStatusLineText() const;
    void DrawSkinImage(KxGraphicsContext* ctx, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawSkinImageAt(KxGraphicsContext* ctx, int32_t index, int32_t x, int32_t y);
    // Paints the screen from the drawing operations (VosAppBrevlin_Paint.cpp).
    void Paint(KxGraphicsContext* ctx) override;
    bool IsCurrentListVisible() const;
    // The mixer's current status text (the status line's last precedence).
    void SetStatusText(const char* text) { m_statusText.Assign(text ? text : ""); }

    void SetSize(int32_t width, int32_t height) override;

    // ---- Application commands (VosAppBrevlin_Commands.cpp)
    // Main-menu command numbers 2-6, 8, 10, 11; others nothing.
    void OnMenuCommand(int32_t command);
    // Clears the pending new-mix flag and opens the main menu dialog.
    void ShowMainMenu();
    // The name entry for the mix ("Save Mix", id 1) on the current name.
    void SaveMix();
    // Saves under the pending name, rescans the content list's folder, ends
    // the grid mode and repaints.
    void SaveMixNow();
    void ShowExportMenu();
    void ShowImportMenu();
    // -1 (cancelled) does nothing.
    void OnExportChoice(int32_t index);
    void OnImportChoice(int32_t index);
    // 0 short message, 1 clipboard, 2 mail.
    void ShareMixAsLink(int32_t kind);
    void ShareFilesOnNetwork();
    // 0 imported, 2 no mix link, -1 the loader failed ("Import failed" said).
    int32_t ImportMixLink(const char* text, bool startPlaying, bool askForMessage);
    // The same without a word: the open mix is kept when the link does not read.
    int32_t OpenImportedMixLink(const char* text, bool askForMessage);
    bool OpenUserContent();
    void ShowWebLinksMenu();
    // Popup request flags: 1 the label text (as a pointer), 8 run.
    intptr_t OnWebLinksMenuItem(int32_t command, int32_t label, int32_t flags);
    const char* GetWebLinkItemText(int32_t label) const;
    // 2 when the address was opened, -996 for an unknown command.
    int32_t RunPopupCommand(int32_t command);
    static intptr_t WebLinksRowHandler(KxPopupMenuRowCall* call);
    void UpdateSoftKeys();
    // Forwards to the host menu when there is one and soft keys are in use;
    // null when there is no host menu.
    VosHostMenuClass* SetSoftKeys(const char* leftLabel, const char* leftLong, int32_t leftCode,
                                  const char* rightLabel, const char* rightLong, int32_t rightCode);
    void ClearSoftKeys();
    // Soft-key command codes.
    static constexpr int32_t kSoftKeyMenu = 0x7FFF8320;
    static constexpr int32_t kSoftKeyGridMode = 0x7FFF84F5;
    static constexpr int32_t kSoftKeyPlayStop = 0x7FFF84F6;
    // Selector ids of the item selector.
    enum : int32_t
    {
        kExportSelector = 0,
        kImportSelector = 1,
        kVisualiserSelector = 2,
    };
    // The export entries' indexes of the list last built (-1 absent).
    int32_t GetExportIndex(int32_t kind) const { return m_exportIndex[kind & 3]; }
    // Alerts: a question with its one-shot answer (deleted untold when no
    // alert is shown; the engine-only object shows none) and a message;
    // both remember heading and message.
    bool ShowQuestion(IKxAlertResult* answer, int32_t id, const char* heading, const char* message, bool yesNo);
    void ShowMessageAlert(const char* heading, const char* message);
    const KxString& GetLastAlertHeading() const { return m_lastAlertHeading; }
    // Web pages and mail go through these (tests install recording fakes).
    // Web pages: only http and https addresses are handed on.
    using UrlLauncher = void (*)(KxContext* context, const char* address);
    using MailLauncher = bool (*)(const char* subject, const char* body);
    static void SetLaunchers(UrlLauncher url, MailLauncher mail);
    void LaunchUrl(const char* address);
    // Whether mail is offered: a mail client is installed (tests set it).
    static void SetMailAvailable(bool available);
    static bool IsMailAvailable();
    // Clears loops, every track's queued cell and all track settings.
    void ClearEverything();
    // The next cell picked becomes the recording's target (tool 9).
    void BeginRecordCellChoice();
    void SetPendingNewMix(bool pending) { m_state.newMixPending = pending; }

    // ---- Callback interfaces (VosAppBrevlin_Callbacks.cpp)
    void OnItemSelected(int32_t id, int32_t index, const char* text) override;
    void OnFileDialogResult(int32_t id, const char* path) override;
    void OnFilesCopied() override;
    void OnPopupMenuResult(int32_t, int32_t, int32_t, const char*, int32_t) override {}
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;
    // The effect-network dialogs' files: a path outside "device/" resolves
    // inside the documents folder (plain components only). Mode "c" rewrites
    // the buffer (bufferSize bytes) with the native path and answers null;
    // otherwise a stream that writes a temporary file which replaces the
    // target when the caller releases it; null when refused or not opened.
    KxStream* OpenFxmFile(char* path, int32_t bufferSize, const char* mode);
    // Content cells of the path (case ignored) cleared and reloaded; the
    // previous path's cells re-pointed to it.
    virtual void RelinkContentPath(const char* path);
    // 0; -998 no buffer; -999 unreadable, empty, over the limit or no bank.
    // Kept: the previews stop and the cells' players are made anew on the
    // new bank before the previous one goes.
    int32_t LoadDlsBank(const char* path, bool keep);
    // Cleared, sized, the application's block and context, the wavetable.
    void FillFileRequest(BrevlinFileRequest* request) const;
    // A player's configuration from the file request: the loaded wavetable
    // with its "red" and "spmidi" values; unchanged (General MIDI) without.
    void ApplyFileRequest(VosMomConfig* config) const;
    BrevlinDialogHostRecord& GetHostRecord() { return m_hostRecord; }
    const KxString& GetSavedEditorText(int32_t kind) const { return m_savedEditorText[(kind - 1) % 3]; }

    // ---- Sound-design editors of the selected cell (VosAppBrevlin_Editors.cpp)
    bool EditCellEffects();
    bool EditCellFxms();
    bool EditCellDocument();
    void CloseDocumentEditor();
    void CloseEffectsEditor();
    void CloseFxmsEditor();
    // The editors' answers (the callback record's functions).
    static void OnEffectsAccepted(VosAppBrevlin* app, char* text);
    static void OnFxmsAccepted(VosAppBrevlin* app, char* text);
    static void OnDocumentAccepted(VosAppBrevlin* app, char* text);
    static void OnEffectsCancelled(VosAppBrevlin* app);
    static void OnFxmsCancelled(VosAppBrevlin* app);
    static void OnDocumentCancelled(VosAppBrevlin* app);
    // Messages posted 50 ms after an editor's answer.
    static constexpr int32_t kFxmsEditorDone = 0x7FFF86F1;
    static constexpr int32_t kEffectsEditorDone = 0x7FFF86F2;
    static constexpr int32_t kDocumentEditorDone = 0x7FFF86F3;
    // Closes the editor of a finish message: true for those three codes.
    bool OnEditorDone(int32_t code);

protected:
    // Creates the session on the context's output server; null when it cannot
    // be made. Virtual so that a test can stand in an output that fails.
    virtual AomSession* CreateOutputSession();

    bool m_engineOnly = false;
    int64_t m_refusedMarkersSeen = 0;  // network markers refused for their size, already logged

private:
    bool IsTrack(int32_t track) const;
    CellVariableData* GetSelectedCellData() const;
    // The whole recorded-chunk queue, taken under the sound lock.
    BrevlinRecordedChunk* TakeRecordedChunks();
    int32_t GetLevelStep() const;
    // Helpers of the screen, the visualiser, the engine and loading.
    void UpdateCellButtons();
    // The status line is drawn from the mixer's state at each paint
    // (DrawStatusLine): nothing is kept that needs refreshing.
    void RefreshStatusLine();
    void CloseVisualiser() { StopVisualiser(); }
    void ClearEngineCounters();
    void ReloadCell(mm_cellinfo* cell);
    bool FindCell(const mm_cellinfo* cell, int32_t* column, int32_t* row) const;
    void ReleaseCellObjects(CellVariableData& vars);
    AudioCache* CreateAudioCache();
    void ReleaseServer();
    bool IsQueueableCell(int32_t column, int32_t row, int32_t* track, int32_t* cell) const;
    // The slot of an FX cell in that row made again from the cell, its bypass cleared.
    void ReloadEffectSlot(const mm_cellinfo* cell, int32_t row);
    // Rebuilds an effect slot from its FX cell (0 the mix's, t + 1 track t's).
    void RebuildEffectSlot(int32_t slot, bool keepBypass);
    // Whether a slot's text fits the effect budget beside the other slots;
    // records its cost when it does, else shows the load alert.
    bool EffectSlotFitsBudget(int32_t slot, const char* text, int32_t length);

    // Start-up helpers (VosAppBrevlin_Init.cpp).
    int32_t LoadSkin();
    void LoadSkinCellImages();
    void PrepareContentRoot();
    void PrepareFolders();
    void BuildScreenAtStartup();
    void ShowListAlert(const char* heading, const char* message);
    void InitDialogHostRecords();
    int32_t AllocateTrackArrays();
    void WriteAutosave();
    void CollectOptions(BrevlinOptions& options) const;
    void ApplyOptions(const BrevlinOptions& options);
    BrevlinDeviceLimits GetDeviceLimits() const;
    // Releases every engine object and array of the state block.
    void ReleaseEngineState();
    void ReleaseTrackArrays();
    void ReleaseEffects();

    // ---- Random kits, new-mix results, the cell menu and tempo changes.
    bool IsListedPak(const BrevlinPak* pak) const;
    // The composer's tempo and roots from the mix, under the sound lock.
    void ApplyMixTempoToComposer(CellVariableData& cell);
    // Input helpers (VosAppBrevlin_Input.cpp): the cancel action of the open
    // list (modes 1 to 4) then the grid back to normal; the key table.
    void CancelGridMode();
    bool DispatchKey(KxKeyEvent* event, bool toApplication);
    // The surface's key router: a key meant for the focus goes to the dialog
    // on top of the dialog stack over this mixer when the focus lies outside it.
    static KxWidget* RouteKeyToTopDialog(void* app, KxWidget* focus);
    // The fourth editor slot's end (no editor of this system fills it).
    void ForgetEditor(int32_t slot);
    // Set while a key is offered to the open list, which hands unused keys back.
    bool m_offeringKeyToList = false;
    static BrevlinDialogOpeners s_dialogOpeners;
    // FX slots.
    int32_t FxSlotOfCell(int32_t column, int32_t row) const;
    IBrevlinFxSlotEditor* m_fxSlotEditor = nullptr;
    std::unique_ptr<IBrevlinFxSlotHost> m_fxSlotHost;
    bool m_fxOptionsExpanded = false;
    int32_t m_fxPendingAction = 0;  // 0 none, 1 rename, 2 delete
    KxString m_fxRenamePath;
    int32_t m_fxDialogSlot = 0;
    BrevlinPak* m_pendingNewMixPak = nullptr;
    BrevlinCellDialogValues m_cellDialogValues;
    KxString m_cellMenuText;
    bool m_tempoRootPending = false;
    int32_t m_pendingMixTempo = 0;
    KxString m_pendingMixRoot;

    friend class Brevlin_JsonParser;
    static VosAppBrevlin* s_current;

    bool m_initialised = false;
    BrevlinMixerState m_state;
    KxTextMarquee m_marquees[2];
    KxString m_marqueeText;
    BrevlinNewRandomizeValues m_newRandomize;
    BrevlinOptions m_options;
    BrevlinPakList m_paks;
    BrevlinPak m_currentPak;
    KxString m_equaliserSetting;
    BrevlinVisualSettings m_visual;
    BrevlinVisualSettings m_visualDefaults;
    std::vector<KxWidget*> m_trackButtons;
    std::vector<KxWidget*> m_controlButtons;
    KxGadget_Button* m_cellButtons[15] = {};
    KxTempoSync* m_ownTempoSync = nullptr;
    VosMomR* m_midiOut = nullptr;
    BrevlinMixdownRecordValues m_mixdown;
    BrevlinMicRecordValues m_mic;
    bool m_globalHarmony = true;
    bool m_strict = true;
    KxString m_mixScaleRule;
    int32_t m_mixScaleRuleOn = 0;
    KxString m_mixHarmonyRule;
    int32_t m_mixHarmonyRuleOn = 0;
    KxString m_userContentPath;
    KxString m_texts[7];
    KxBase* m_releaseSlot = nullptr;
    int32_t m_levelSliderTrack = -1;
    IBrevlinRecordingEncoder* m_encoder = nullptr;
    AudioCache* m_cache = nullptr;
    bool m_randomising = false;
    BrevlinRecordedChunk* m_chunkHead = nullptr;
    BrevlinRecordedChunk* m_chunkTail = nullptr;
    bool m_micDialogOpen = false;
    int32_t m_micRecordOption = 0;
    // The strings the state block points at.
    KxString m_rootName, m_name2, m_name3, m_clipboardPath;
    KxString m_skinsFolder, m_forcedSkinFolder, m_forcedSkinPrefix, m_forcedFixedOptionsPrefix;
    KxString m_mixPath, m_defaultPakPath, m_helpPath, m_pakName, m_pakHomeLabel, m_dlsPath;
    // The mix scale name and its display name, from the current pak.
    KxString m_scaleName, m_displayScaleName;
    KxString m_textBuffers[5];
    // Mix values read and written with a mix.
    int32_t m_mixVersion = 3;
    bool m_mixPathFromMix = false;
    bool m_mixReadPartial = false;
    KxString m_pendingRoot;
    KxString m_pendingMessage;
    // Mix files: the mix name, the save name, the mix last opened or saved
    // from the mix list, the flags shown while loading or saving.
    KxString m_mixName;
    KxString m_saveName;
    KxString m_lastListMix;
    bool m_loadingMix = false;
    bool m_savingMix = false;
    bool m_fromMixMode = false;
    bool m_mixListOptions = false;
    bool m_mixListDelete = false;
    // Random mixes (message thread; the engine has its own in the state block).
    KxRandom m_random;
    // The lists, the browse folder, the entry chosen per row, the preview.
    ListList* m_mixList = nullptr;
    ListList* m_contentList = nullptr;
    KxString m_browseFolder;
    std::vector<int32_t> m_rowListEntry;
    AudioFilePlayer* m_preview = nullptr;
    KxString m_previewPath;
    KxString m_lastListAlert;
    // What each effect slot's built network is estimated to cost.
    struct FxSlotCost
    {
        int32_t units = 0;
        int64_t bytes = 0;
        int64_t nanos = 0;
    };
    std::vector<FxSlotCost> m_fxSlotCosts;

    // ---- Saved state, grid modes, tools and the tick.
    int32_t m_stateRestore = 0;
    ListList* m_effectList = nullptr;
    ListList* m_menuList = nullptr;
    ListList* m_candidateList = nullptr;
    ListList* m_currentList = nullptr;
    int32_t m_copyStep = 0;
    int32_t m_copiedKind = 0;
    int32_t m_copiedMode = 0;
    CellVariableData* m_copyBuffer = nullptr;
    int32_t m_pendingSelX = -1;
    int32_t m_pendingSelY = -1;
    // The value of each entry of the open tools list or clear menu.
    std::vector<int32_t> m_menuValues;
    bool m_splashShown = false;
    KxString m_settingsCaption;
    // Set while the destructor writes the autosave: a failed save shows no alert.
    bool m_quietSave = false;
    // The clear and tools buttons' pictures, and the buttons shown while a
    // list is open (cancel) or not (menu, visualiser, help, effect titles;
    // VosAppBrevlin_Screen.cpp); while a visualiser runs only the visual
    // settings button and the effect titles.
    void UpdateToolButtons();
    void ShowGridModeButtons(bool listOpen);
    // The catalogue texts of the tools list and clear menu, looked up once.
    std::vector<std::string> m_toolTexts;
    std::vector<std::string> m_clearTexts;
    void FillMenuList(const int32_t* numbers, const int32_t* values, int32_t count,
                      std::vector<std::string>& texts);
    // The tick and quit events, and a key that ends the splash: true when handled.
    bool OnTickEvent(KxKeyEvent* event);

    // Visualisers: the requests' counts (menu, settings, new mix).
    int32_t m_visualiserRequests[3] = {};

    // ---- Commands, callbacks and editors.
    bool OpenCellEditor(int32_t kind);
    void CloseCellEditor(int32_t kind);
    void AcceptEditorText(int32_t kind, char* text);
    void CancelEditorText(int32_t kind);
    int32_t m_exportIndex[4] = {-1, -1, -1, -1};  // by kind: 0 short message, 1 clipboard, 2 mail, 3 network
    int32_t m_importIndex = 0;
    KxString m_lastAlertHeading;
    BrevlinDialogHostRecord m_hostRecord;
    KxString m_savedEditorText[3];
    KxString m_previousRelinkPath;
    uint8_t* m_dlsBuffer = nullptr;
    uint8_t m_fileRequestBlock[16] = {};

    // ---- Recording and mixdown (VosAppBrevlin_MicRecording.cpp, VosAppBrevlin_Mixdown.cpp)
    static void StopOutputForCapture(void* context);
    void WriteRecordingMeta(bool withTempoAndRoot);
    void ReleaseMixdownObjects();
    // Marks the cell failed; a file that is there (or a share text, or any
    // content put in the cell by name) is named in "Problem loading file"
    // unless loads are quiet.
    void ContentLoadFailed(CellVariableData& v, bool shareText);
    // Shows "Content missing" naming the contents; false when there are none.
    bool ShowMissingContent(const std::vector<std::string>& paths, const char* advice);
    KxString m_recordingPath;      // full path of the microphone recording
    KxString m_recordingName;      // its path before it became a documents path
    int32_t m_recordCellX = -1;    // the recording's target cell, -1 none
    std::string m_recordCellBefore;  // the target cell's content before the recording
    int32_t m_recordCellY = -1;
    int32_t m_latencyFrames = 0;
    int32_t m_mixdownMode = 0;
    VosEncode* m_mixdownEncoder = nullptr;
    IBrevlinRecordingEncoder* m_mixdownSink = nullptr;
    KxStream_WriteOnly_File* m_mixdownFile = nullptr;
    MidiFileWriter* m_midiWriter = nullptr;
    KxStream_ReadWrite_Memory* m_midiStream = nullptr;
    BrevlinMidiMixdown* m_midiEvents = nullptr;
    KxString m_mixdownPath;
    AudioFilePlayer* m_recordingPreview = nullptr;
    KxString m_announcedPath;
    // Each cell's content that loaded while a mixdown recorded (column, row,
    // path), and those of them that failed to load again meanwhile: named
    // when the take ends. A pick that never loaded is told by its own alert.
    std::set<std::tuple<int32_t, int32_t, std::string>> m_contentHeldWhileRecording;
    std::set<std::string> m_contentLostWhileRecording;
    int32_t m_quietContentLoads = 0;
    int32_t m_pickedContentLoads = 0;  // loads of content put in a cell by name
    // ---- Screen objects (VosAppBrevlin_Screen.cpp) and drawing state.
    enum FontRole : int32_t
    {
        kCellFont,
        kStatusFont,
        kListFont,
        kTitleFont,
        kTimeFont,
        kFontCount
    };
    void CreateScreenFonts();
    // The forced skin folder's "skin.xml" when it has one, the forced folder,
    // else the skins folder.
    std::string ChooseSkinPath() const;
    KxGadget_Button* CreateCellButton(int32_t column, int32_t row);
    KxGadget_Button* CreateEffectTitleButton(int32_t slot);
    KxGadget_Button* CreateTopButton(const char* description, int32_t x, int32_t y, int32_t width, int32_t height);
    ListList* CreateScreenList(int32_t mode);
    BrevlinListPaintContext m_listPaint[2];  // other lists, the mix list
    KxFont* m_fonts[kFontCount] = {};
    KxGadget_Button* m_topButtons[kTopButtonCount] = {};
    std::vector<KxGadget_Button*> m_fxTitleButtons;
    int32_t m_startupStep = 0;
    bool m_stateRestored = false;
    KxString m_versionText;
    KxString m_statusText;
    KxImage* m_splashPicture = nullptr;
    KxImage* m_splashLogo = nullptr;
    KxImage* m_splashLogoTop = nullptr;
    bool m_splashDrawn = false;  // the pack splash has been painted since it was shown
};

// The host surface's overlay after its widget tree: the current (not
// engine-only) mixer's wordmark over the skin's wordmark box.
void PaintMixerOverlay(KxGraphicsContext* ctx);
