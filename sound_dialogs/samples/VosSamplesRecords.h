#pragma once
// The open records of the samples panel and of the sub-panels it opens
// (mapping, articulation, DLS information), and the kinds of those
// sub-panels. Callers zero a record, set `size` and fill what they use; the
// panels copy no more than their own record's size. Plain data.
#include <cstdint>

class KxSampleSynthModel;
class KxWidget;
class VosAppSylbrinDialog;
class VosAppSylbrinDialog_Samples2;
class VosContext;

// Which sub-panel of the samples panel; also the sub-panel's callerValue.
enum SamplesChildKind : int32_t
{
    kSamplesChildMapping = 0,
    kSamplesChildInstrumentArticulation = 1,
    kSamplesChildRegionArticulation = 2,
    kSamplesChildDlsInfo = 3,
    kSamplesChildKinds = 4,
};

struct VosSamplesOpenParams
{
    int32_t size = sizeof(VosSamplesOpenParams);
    KxWidget* parent = nullptr;         // not read by the panel
    VosContext* soundContext = nullptr;  // not read by the panel
    void* userData = nullptr;
    void* callerValue = nullptr;
    // The user closed the panel (OK, its soft keys, Escape).
    void (*onOk)(void* userData, VosAppSylbrinDialog_Samples2* dialog, void* callerValue) = nullptr;
    // Never called by the panel.
    void (*onCancel)(void* userData, VosAppSylbrinDialog_Samples2* dialog, void* callerValue) = nullptr;
    void* applyUserData = nullptr;
    // The rebuilt sample-model text after every change; filesReloaded is 1
    // after a reload of sample files from disk. The result is not read.
    int32_t (*onApplyText)(void* applyUserData, VosAppSylbrinDialog_Samples2* dialog, const char* sampleText,
                           int32_t filesReloaded) = nullptr;
    // Adds the file at path to the sample model: 0 added, 1 replaced an
    // existing one, negative refused.
    int32_t (*onImportFile)(void* applyUserData, VosAppSylbrinDialog_Samples2* dialog, const char* path) = nullptr;
    // The model the panel edits; must not be null.
    KxSampleSynthModel* sampleModel = nullptr;
};

// Filled by the samples panel when it opens a sub-panel through
// CreateSylbrinDialog; the sub-panels copy it.
struct VosSampleSubpanelOpenParams
{
    int32_t size = sizeof(VosSampleSubpanelOpenParams);
    KxWidget* parent = nullptr;  // the samples panel
    VosContext* soundContext = nullptr;
    // Mapping: the KxSampleRegionEntry; articulation: a DlsNoteArticulationInfo;
    // DLS information: the DLS file's bytes.
    void* subject = nullptr;
    int32_t subjectSize = 0;  // the DLS file's byte count (DLS information only)
    void* userData = nullptr;  // the samples panel
    intptr_t callerValue = 0;  // the SamplesChildKind
    void (*onOk)(void* userData, VosAppSylbrinDialog* dialog, intptr_t callerValue) = nullptr;
    void (*onCancel)(void* userData, VosAppSylbrinDialog* dialog, intptr_t callerValue) = nullptr;
    // Mapping: a DlsRegionInfo; articulation: a DlsNoteArticulationInfo. The
    // same record twice, valid only during the call. Null for DLS information.
    void (*onChange)(void* userData, VosAppSylbrinDialog* dialog, intptr_t callerValue, const void* values,
                     const void* sameValues) = nullptr;
};
