#pragma once
// VosAppSylbrinDialog_Samples2: the samples panel. It edits the sample part of
// a synth document in place: DLS wavetables (DLS files of the document mapped
// by bank and patch; DLS-bank mode, "quenvar/sylbrin/samples_dls") or sample
// wavetables (instruments built from the user's audio files; audio-sample
// mode, "quenvar/sylbrin/samples_audio"). Every change has the model rebuild
// its sample-model text, which goes to the opener; there is no apply button
// and no cancel. It imports files into the model (through the opener),
// reloads them from disk, and hosts three kinds of sub-panel on the selected
// item (mapping, articulation, DLS information). Choosing a file offers the
// recent-files list first when it has entries.
//
// The panel keeps no pointer into the model: wavetables, items, instruments
// and regions are looked up from the lists' selections each time, so the
// opener may rebuild the model from the text it receives.
//
// VosAppSylbrinDialog_Samples2.cpp: life, opening, keys, apply, files, sub-panels.
// VosAppSylbrinDialog_Samples2_Dls.cpp: DLS-bank mode.
// VosAppSylbrinDialog_Samples2_Audio.cpp: audio-sample mode.
// User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/samples/VosSamplesRecords.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget;
class KxSampleSynthModel;
class KxSampleModel;
struct KxBankAssignment;
struct KxDlsWavetableEntry;
struct KxSampleWavetableEntry;
struct KxSampleInstrumentEntry;
struct KxSampleRegionEntry;
class VosMomFileNode;
struct SampleEditorSettings;

class VosAppSylbrinDialog_Samples2 : public VosAppSylbrinDialog, public IFileDialogResult
{
public:
    static constexpr const char* kDlsLayoutPath = "quenvar/sylbrin/samples/gui_dls.xml";
    static constexpr const char* kAudioLayoutPath = "quenvar/sylbrin/samples/gui_audio.xml";
    enum Mode : int32_t
    {
        kAudioMode = 0,
        kDlsMode = 1,
    };
    // Sub-panel k is closed by the message kCloseChildMessage + k, posted
    // kCloseChildDelayMs after its OK or Cancel.
    static constexpr int32_t kCloseChildMessage = 0x7FFF86E7;
    static constexpr int32_t kCloseChildDelayMs = 50;
    // File chooser request ids.
    enum : int32_t
    {
        kSampleFileRequest = 1,
        kDlsFileRequest = 2,
    };

    VosAppSylbrinDialog_Samples2(KxHostSurface* surface, int32_t mode);
    // Releases the open sub-panels and leaves the dialog stack.
    ~VosAppSylbrinDialog_Samples2() override;

    // The maker CreateSylbrinDialog takes (mode 1 DLS banks, 0 audio samples).
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Samples2"; }
    // model: a SampleEditorSettings (may be null); openRecord: a
    // VosSamplesOpenParams with a sample model. False when the record is
    // missing or too short, or the layout cannot be built.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    // OK and Cancel soft keys and Escape run the OK action; the close
    // messages release their sub-panel. All handled.
    bool OnKey(KxKeyEvent* event) override;
    // One soft key: "OK" on the left.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    // The file chooser's path (made relative to the documents folder when it
    // lies inside): request 1 imports a sample file, 2 a DLS file.
    void OnFileDialogResult(int32_t id, const char* path) override;

    // ---- Actions (the gadgets reach these; tests may call them too)
    void OkAction();
    // Rebuilds the sample-model text and hands it to the opener.
    void Apply(int32_t filesReloaded);
    // Opens the recent-files dialog (when the list has entries) or the file
    // dialog for the mode's file type.
    void ChooseFile();
    // The import of a chosen path (already relative).
    void ImportFile(int32_t requestId, const char* path);
    void RefreshSelectedFile();
    void RefreshAllFiles();
    void UpdateEnabling();
    // Releases sub-panel k and clears its reference.
    void CloseChild(int32_t kind);
    KxWidget* GetChild(int32_t kind) const;

    int32_t GetMode() const { return m_mode; }
    KxSampleSynthModel* GetSampleModel() const { return m_sampleModel; }
    const VosSamplesOpenParams& GetOpenParams() const { return m_open; }

    // ---- The sub-panels' callbacks (userData is the panel)
    static void OnChildClose(void* userData, VosAppSylbrinDialog* dialog, intptr_t callerValue);
    static void OnChildChange(void* userData, VosAppSylbrinDialog* dialog, intptr_t callerValue, const void* values,
                              const void* sameValues);

private:
    struct DlsGadgets
    {
        KxGadget* list = nullptr;
        KxGadget* add = nullptr;
        KxGadget* remove = nullptr;
        KxGadget* fileList = nullptr;
        KxGadget* addFile = nullptr;
        KxGadget* refreshFile = nullptr;
        KxGadget* info = nullptr;
        KxGadget* itemList = nullptr;
        KxGadget* itemAdd = nullptr;
        KxGadget* itemRemove = nullptr;
        KxGadget* loadAll = nullptr;
        KxGadget* loadBank = nullptr;
        KxGadget* loadPatch = nullptr;
        KxGadget* fromBankList = nullptr;
        KxGadget* fromPatchList = nullptr;
        KxGadget* toMajor = nullptr;
        KxGadget* toMinor = nullptr;
        KxGadget* toPatch = nullptr;
        KxGadget* toMajorLabel = nullptr;
        KxGadget* toMinorLabel = nullptr;
        KxGadget* toBankLabel = nullptr;
        KxGadget* toPatchLabel = nullptr;
    };
    struct AudioGadgets
    {
        KxGadget* list = nullptr;
        KxGadget* add = nullptr;
        KxGadget* remove = nullptr;
        KxGadget* instrumentList = nullptr;
        KxGadget* addInstrument = nullptr;
        KxGadget* removeInstrument = nullptr;
        KxGadget* drum = nullptr;
        KxGadget* bankMajor = nullptr;
        KxGadget* bankMinor = nullptr;
        KxGadget* patch = nullptr;
        KxGadget* bankMajorLabel = nullptr;
        KxGadget* bankMinorLabel = nullptr;
        KxGadget* bankLabel = nullptr;
        KxGadget* patchLabel = nullptr;
        KxGadget* instrumentArticulation = nullptr;
        KxGadget* regionList = nullptr;
        KxGadget* addRegion = nullptr;
        KxGadget* removeRegion = nullptr;
        KxGadget* regionKey = nullptr;
        KxGadget* regionArticulation = nullptr;
        KxGadget* sampleList = nullptr;
        KxGadget* addFile = nullptr;
        KxGadget* refreshFile = nullptr;
    };

    KxSampleModel* Samples() const;
    KxGadget* FileList() const { return m_mode == kDlsMode ? m_dls.fileList : m_audio.sampleList; }
    // The first file node of that kind (-1: sample or DLS) named so, case ignored.
    VosMomFileNode* FindFileNode(const char* name, int32_t kind) const;
    bool OpenChild(int32_t kind, const char* path, void* subject, int32_t subjectSize);
    static void ListNumbers(KxGadget* list, int32_t count);
    static int32_t FindNoCase(KxGadget* list, const char* text);
    using ListEdit = void (VosAppSylbrinDialog_Samples2::*)();
    // A list button's edit, then the enabling and an apply. With chooseOnly
    // (the add button of an empty file list) it only opens the chooser.
    bool RunListEdit(ListEdit edit, bool chooseOnly);

    // ---- DLS-bank mode (…_Dls.cpp)
    void FindDlsGadgets();
    KxDlsWavetableEntry* SelectedDlsWavetable() const;
    KxBankAssignment* SelectedLoadItem() const;
    void RefillDlsItems();
    void ShowLoadItem();
    void RefillFromLists();
    void StoreDestination();
    void AddDlsWavetable();
    void DeleteDlsWavetable();
    void AddLoadItem();
    void DeleteLoadItem();
    void ChooseDlsFile();
    void ChooseFromBank();
    void ChooseFromPatch();
    void SetLoadKind(KxGadget* radio);
    void ImportDls(const char* path);
    void UpdateDlsEnabling();
    bool OnDlsButton(KxWidget* gadget);
    bool OnDlsList(KxWidget* gadget);
    bool OnDlsSlider(KxWidget* gadget);

    // ---- Audio-sample mode (…_Audio.cpp)
    void FindAudioGadgets();
    KxSampleWavetableEntry* SelectedSampleWavetable() const;
    KxSampleInstrumentEntry* SelectedInstrument() const;
    KxSampleRegionEntry* SelectedRegion() const;
    void RefillInstruments();
    void ShowInstrument();
    void StoreInstrument();
    void SelectRegionSample();
    void AddSampleWavetable();
    void DeleteSampleWavetable();
    void AddInstrument();
    void DeleteInstrument();
    void AddRegion();
    void DeleteRegion();
    void ChooseRegionSample();
    void ToggleDrum();
    void ImportSample(const char* path);
    void OpenArticulation(int32_t kind);
    void OpenMapping();
    void UpdateAudioEnabling();
    bool OnAudioButton(KxWidget* gadget);
    bool OnAudioList(KxWidget* gadget);
    bool OnAudioSlider(KxWidget* gadget);
    void ChangeFromChild(int32_t kind, const void* values);

    int32_t m_mode;
    SampleEditorSettings* m_model = nullptr;
    VosContext* m_soundContext = nullptr;
    std::string m_dataFolder;
    KxSampleSynthModel* m_sampleModel = nullptr;
    VosSamplesOpenParams m_open;
    KxGadget* m_ok = nullptr;
    KxGadget* m_refreshAll = nullptr;
    DlsGadgets m_dls;
    AudioGadgets m_audio;
    KxWidget* m_children[kSamplesChildKinds] = {};
    bool m_opened = false;
};
