// A composer or synth document as a one-cell mix of the seed pak, handed out
// as the mix's link text: the road by which the editor uses the mixer.
// Message thread; the export never plays.
#include <cstring>
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "base/KxStr.h"
#include "base/KxStream.h"
#include "composer/core/ZnMeter.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibMidistream.h"

namespace brevlin_export
{
const char kSeedFolder[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/";
const char kSeedCell[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
constexpr int32_t kPieceObject = 6;
constexpr int32_t kTempoParameter = 10;
constexpr int32_t kTempoRangeParameter = 11;
constexpr int32_t kRootsParameter = 19;

struct ReleaseNode
{
    void operator()(VosAppLibMidistream* node) const
    {
        if (node)
            node->Release();
    }
};

const char* PieceText(Gemvane_File_ObjectInstance* piece, int32_t id)
{
    Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(id) : nullptr;
    return value ? value->GetValueText() : "";
}

// The mix path of an export name: in the seed pak, from the last "." on
// ".brevlin". Empty when the name cannot make one within the limit.
std::string ExportMixPath(const char* name)
{
    const char* file = name ? name : "";
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\')
            file = p + 1;
    std::string path = std::string(kSeedFolder) + (*file ? file : "Untitled");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= sizeof kSeedFolder - 1)
        path.resize(dot);
    path += ".brevlin";
    return path.size() <= static_cast<size_t>(kBrevlinMaxMixPathBytes) ? path : std::string();
}

// The document in its compact form, written under the sound lock.
void WriteExportDocumentText(VosContext* vos, Gemvane_File* document, KxString& text)
{
    int32_t length = 0;
    char* bytes = nullptr;
    {
        VosSoundLockScoped lock(vos);
        bytes = document->WriteCompactJsonToBuffer(&length);
    }
    if (bytes && length > 0)
        text.Assign(bytes, length);
    KxFree(bytes);
}
}  // namespace brevlin_export

bool VosAppBrevlin::ExportGemvaneShareText(const char* name, const char* shareText, KxString& out)
{
    using namespace brevlin_export;
    BrevlinMixerState& s = m_state;
    if (!shareText || !m_initialised || !s.vos || !s.skin)
        return false;
    // 1. A composer or a synth share text only.
    const bool synth = std::strncmp(shareText, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) == 0;
    const bool composer = std::strncmp(shareText, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength) == 0;
    const size_t shareLength = std::strlen(shareText);
    if ((!synth && !composer) || shareLength > static_cast<size_t>(kBrevlinMaxMixLinkBytes))
        return false;
    const std::string mixPath = ExportMixPath(name);
    if (mixPath.empty())
        return false;
    // 2-3.
    StopPlayback(false);
    m_mixPath.Assign(mixPath.c_str());
    UpdateMixName();
    // 4. The pak's tempo and root stay unless the document gives its own.
    if (NewMix(m_currentPak.displayName.GetText(), false, false, false) != 0)
        ClearMix();
    // The mix belongs to the seed pak (its text names it), tempo and root kept.
    SelectPakOfMixPath(mixPath.c_str());
    // 5.
    mm_cellinfo* seed = GetTrackCell(0, 0);
    if (!seed)
        return false;
    seed->vars.content.Assign(kSeedCell);

    // 6. The document as a stream.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(shareText);
    const int32_t size = static_cast<int32_t>(shareLength);
    std::unique_ptr<VosAppLibMidistream, ReleaseNode> node(OpenCellStreamNode(data, size, 0, 0));
    if (!node)
        return false;

    // 7. Tempo and root from the first piece, when there is a composer document.
    VosFxP* composerNode = node->GetComposerNode();
    auto* gemvane = composerNode && std::strcmp(composerNode->GetName(), "FxPGemvane") == 0
                        ? static_cast<FxPGemvane*>(composerNode)
                        : nullptr;
    Gemvane_File* document = gemvane ? gemvane->GetDocument() : nullptr;
    Gemvane_File_Object* pieces = document ? document->GetObjectOfType(kPieceObject) : nullptr;
    if (Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr)
    {
        int64_t tempo = KxAtoL(PieceText(piece, kTempoParameter));
        const int32_t range = KxAtoL(PieceText(piece, kTempoRangeParameter));
        if (range > 0)
        {
            KxRandom random;
            random.SetSeed(0);
            tempo += random.NextBelow(static_cast<uint32_t>(range));
        }
        s.tempo.SetBpm(static_cast<int32_t>(tempo < kBrevlinMinMixTempo   ? kBrevlinMinMixTempo
                                            : tempo > kBrevlinMaxMixTempo ? kBrevlinMaxMixTempo
                                                                          : tempo));
        UpdateTempoDerived();
        const std::string roots = ZnRandomWord(PieceText(piece, kRootsParameter));
        const std::string root = roots.substr(0, roots.find(' '));
        m_rootName.Assign(root.empty() ? "C" : root.c_str());
    }

    // 8. The document's texts: effect network (19), effects (20), document (21).
    bool fits = true;
    if (VosMomMidifileMeta* handler = node->GetFileHandler())
    {
        KxString texts[CellVariableData::kOptionalTexts];
        handler->GetDocumentText(&texts[2]);
        handler->GetEffectsText(&texts[1]);
        handler->GetVoiceNetworksText(&texts[0]);
        // The composer's own handler gives no document text: the document the
        // stream plays is written instead, or the mix would lose the music.
        if (texts[2].IsEmpty() && document)
            WriteExportDocumentText(s.vos, document, texts[2]);
        for (int32_t i = 0; i < CellVariableData::kOptionalTexts; ++i)
        {
            if (texts[i].IsEmpty())
                continue;
            // A text the mix reader would refuse would drop the music silently.
            if (texts[i].GetLength() > kBrevlinMaxEmbeddedTextBytes)
                fits = false;
            seed->vars.optionalText[i] = texts[i];
            seed->vars.optionalOn[i] = true;
        }
    }
    node.reset();
    if (!fits)
        return false;

    // 9-10.
    LoadCellContent(s.skin->GetFirstTrackCellX(), s.skin->GetFirstTrackCellY());
    s.lockedColumn = 0;
    UpdateCellButtons();
    QueueColumn(s.selX);

    // 11-13. An export that leaves no text is a failure.
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (!memory)
        return false;
    SaveMixToFile(mixPath.c_str(), memory, true);
    int32_t length = 0;
    char* text = memory->CopyContents(&length);
    memory->Release();
    const bool made = text && length > 0;
    if (made)
        out.Assign(text, length);
    KxFree(text);
    return made;
}
