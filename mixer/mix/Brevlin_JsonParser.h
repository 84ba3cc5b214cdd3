#pragma once
// Brevlin_JsonParser: reads a compact mix text into the current mix. It feeds
// the JSON event parser byte by byte (no tree) and applies every numbered
// pair to the mix, a track or a cell as it arrives; then it rebuilds the
// cells and lists the paks whose content is missing. The text is shared
// content: every value is brought into its range, every path checked, every
// text bounded (mixer/app/BrevlinLimits.h). Message thread; lives for one read.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/KxString.h"

struct BrevlinMixerState;
struct KxJsonValue;
struct mm_cellinfo;
class BrevlinSkin;
class VosAppBrevlin;

class Brevlin_JsonParser
{
public:
    // Reads the whole text (up to length bytes or a zero byte) into the mix
    // of state's application, then applies the cells and scans for missing
    // paks into missing (may be null). acceptMessage takes field 15 (a
    // version 4 link); askForMessage makes it the pending message.
    Brevlin_JsonParser(BrevlinMixerState* state, const char* sourcePath, const char* text, int32_t length,
                       std::set<std::string>* missing, bool acceptMessage, bool askForMessage);
    virtual ~Brevlin_JsonParser() = default;
    Brevlin_JsonParser(const Brevlin_JsonParser&) = delete;
    Brevlin_JsonParser& operator=(const Brevlin_JsonParser&) = delete;

    // Whether the whole text was valid JSON within the limits.
    bool Succeeded() const { return m_succeeded; }
    // The JSON event parser's callback; always goes on.
    int OnEvent(int32_t type, const KxJsonValue* value);
    // One pair whose id is the current id, at the current level.
    void SetIntValue(int32_t value);
    void SetTextValue(const char* text, int32_t length);

private:
    enum class Level { Mix, Track, Cell, None };

    void Parse(const char* text, int32_t length);
    void SetMixInt(int32_t value);
    void SetTrackInt(int32_t value);
    void SetCellInt(int32_t value);
    void SetMixText(const KxString& text);
    void SetTrackText(const KxString& text);
    void SetCellText(const KxString& text);

    BrevlinMixerState* m_state;
    VosAppBrevlin* m_app;
    KxString m_sourcePath;
    std::set<std::string>* m_missing;
    bool m_acceptMessage;
    bool m_askForMessage;
    bool m_succeeded = false;
    int32_t m_nesting = 0;
    int32_t m_track = -1;
    int32_t m_cell = -1;
    mm_cellinfo* m_cellInfo = nullptr;
    std::vector<std::pair<int32_t, int32_t>> m_loaded;  // (cell, track) of each content path read
    BrevlinSkin* m_skin;
    int32_t m_trackCount = 0;
    int32_t m_cellsPerTrack = 0;
    int32_t m_firstTrackX = 0;
    int32_t m_firstTrackY = 0;
    bool m_inBlock = false;
    bool m_idExpected = false;
    int32_t m_id = -1;
    Level m_level = Level::Mix;
};
