/*
 * Chooses the single hint line that fits the mixer's current state and draws it, scrolling when it
 * is too wide. BrevlinHintInputsOf gathers the state from the application, and
 * BrevlinChooseHintText turns it into text without touching the application, fetching messages
 * through a callback. BrevlinDrawHelpText runs both on each call and passes the result to
 * BrevlinDrawTickerText. The ticker is kept by the application and moves one step per draw, so the
 * scrolling pace depends on how often the hint is drawn.
 */
#include "mixer_dialogs/hint/BrevlinHintText.h"

#include <algorithm>
#include <cstring>

#include "base/KxFileSystem.h"
#include "base/KxUtf8.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer_dialogs/BrevlinMixerDialogsLimits.h"
#include "platform/KxPlatform.h"
#include "platform/KxPlatformFiles.h"
#include "sound/VosContext.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace brevlin_hint
{
// Messages of the cell kinds without a variant (0 .. 29; 0 = none).
constexpr int32_t kKindMessages[] = {146, 110, 0, 113, 147, 114, 115, 116, 117, 118, 119, 0, 120, 0, 0,
                                     0,   0,   0, 138, 139, 140, 0,   141, 142, 0,   0,   0,   0,   144, 1305};
enum : int32_t
{
    kToolCopy = 1,
};

bool IsFxKind(int32_t kind) { return kind == kCellGlobalFx || kind == kCellTrackFx; }

std::string Message(BrevlinHintMessageFn message, void* context, int32_t number)
{
    // A missing callback or message becomes an empty text, so callers need no null checks.
    const char* text = message ? message(context, number) : nullptr;
    return text ? text : "";
}

// An effect reference's shown name: the file name after the last "/" up to
// its first "."; *length the bytes before the ".", 0 for the whole.
std::string EffectName(const std::string& reference, int32_t* length)
{
    const size_t slash = reference.rfind('/');
    std::string name = slash == std::string::npos ? reference : reference.substr(slash + 1);
    const size_t dot = name.find('.');
    // "fx/hall.big.xml" gives the name "hall.big.xml" and the length 4. Without a dot *length is
    // not written, so the caller must have set it to 0.
    if (dot != std::string::npos && length)
        *length = static_cast<int32_t>(dot);
    return name;
}
}  // namespace brevlin_hint

std::string BrevlinChooseHintText(const BrevlinHintInputs& in, BrevlinHintMessageFn message, void* context,
                                  int32_t* length)
{
    using namespace brevlin_hint;
    if (length)
        *length = 0;
    auto text = [&](int32_t number) { return Message(message, context, number); };
    // The order of the tests is the priority: recording, saving, an open capture and the grid
    // modes each hide the hints of the cell.
    if (in.recording)
        return text(50);
    if (in.savingRecording)
        return text(51);
    if (in.savingMix)
        return text(52);
    if (in.captureOpen)
    {
        if (in.countIn)
        {
            const int64_t step[] = {in.countInStep};
            return BrevlinFillNumberPlaces(text(1142).c_str(), step, 1);
        }
        // A negative time counts as 0. For 125000 ms the places get 2 minutes and 5 seconds; the
        // third is the file size in whole units of 1024 bytes.
        const int64_t seconds = std::max<int64_t>(0, in.captureMs / 1000);
        const int64_t values[] = {seconds / 60, seconds % 60, in.recordingBytes > 0 ? in.recordingBytes / 1024 : 0};
        return BrevlinFillNumberPlaces(text(49).c_str(), values, 3);
    }
    switch (in.gridMode)
    {
    case 1: return text(in.mixListDelete ? 70 : 71);
    case 2: return text(61);
    case 3: return text(79);
    case 4: return text(59);
    default: break;
    }
    const bool copying = in.tool == kToolCopy;
    switch (in.kind)
    {
    case 2: return text(in.playing ? 111 : 112);
    case 13: return text(in.panView ? 1123 : 129);
    case 14:
        return text(in.muteSolo == 0 ? 130 : in.muteSolo == 1 ? 131 : in.muteSolo == 2 ? 132 : 133);
    case 16: return text(in.trackSettings ? 136 : 137);
    case kCellGlobalFx:
    case kCellTrackFx:
    {
        const bool global = in.kind == kCellGlobalFx;
        // While a source is held, a copied effect of either kind gives the copy message; after
        // copying another kind, the usual text of the cell follows.
        if (copying && (in.copySourceHeld ? IsFxKind(in.copiedKind) : true))
            return text(in.copySourceHeld ? (global ? 124 : 128) : (global ? 123 : 127));
        if (in.cellText.empty())
            return text(global ? 121 : 125);
        if (in.cellText[0] == '<')
            return text(global ? 122 : 126);
        return EffectName(in.cellText, length);
    }
    case kCellContent:
    {
        // Stricter than for effects: a held source must itself be content.
        if (copying && (in.copySourceHeld ? in.copiedKind == kCellContent : true))
            return text(in.copySourceHeld ? 103 : 102);
        // The two leading zeros let the tool number index the table directly: tool 3 gives 105.
        // The range test below keeps other tools out.
        const int32_t toolMessages[] = {0, 0, 104, 105, 106, 107, 108, 109};
        if (in.tool >= 2 && in.tool <= 7)
            return text(toolMessages[in.tool]);
        if (in.cellText.empty())
            return text(101);
        // The name is read from the file name alone: a pak's path would pass
        // for a bare name and show whole.
        const size_t slash = in.cellText.find_last_of("/\\");
        const std::string file = slash == std::string::npos ? in.cellText : in.cellText.substr(slash + 1);
        int32_t bytes = 0, chars = 0;
        const char* name = ParseContentFileName(file.c_str(), &bytes, &chars, 1);
        // A file name that does not parse is shown whole, and a text that ends in a separator is
        // shown with its path.
        if (!name || bytes <= 0)
            return file.empty() ? in.cellText : file;
        return std::string(name, static_cast<size_t>(bytes));
    }
    default: break;
    }
    // The range test guards the table against other kinds. An entry of 0 means no message and
    // leads to the empty text.
    if (in.kind >= 0 && in.kind < static_cast<int32_t>(sizeof kKindMessages / sizeof kKindMessages[0]) &&
        kKindMessages[in.kind] != 0)
        return text(kKindMessages[in.kind]);
    return std::string();
}

BrevlinHintInputs BrevlinHintInputsOf(VosAppBrevlin* app, int32_t column, int32_t row)
{
    BrevlinHintInputs in;
    if (!app)
        return in;
    BrevlinMixerState& s = app->GetMixerState();
    // One negative coordinate is enough to use the selected cell for both.
    if (column < 0 || row < 0)
    {
        column = s.selX;
        row = s.selY;
    }
    in.recording = app->IsMixdownRecording();
    in.savingMix = app->IsSavingMix();
    if (AudioCapture* capture = app->GetCapture(); capture && capture->IsActive())
    {
        in.captureOpen = true;
        // Read once, so that the test and the division below use the same value even if the
        // counter changes in between.
        const int32_t left = s.countInLeft.load();
        in.countIn = s.captureHold.load() != 0 && left > 0;
        if (in.countIn)
        {
            // Whole bars left plus one, with max keeping the divisor above 0. With 96000 left and
            // 48000 to a bar this gives 3, which a countdownbarszero of 2 lowers to 2.
            int32_t step = left / std::max(1, s.countInBar.load()) + 1;
            if (app->GetMicValues().countdownbarszero > 0)
                step = std::min(step, app->GetMicValues().countdownbarszero);
            in.countInStep = step;
        }
        in.captureMs = static_cast<int32_t>(KxGetTickCount() - capture->GetStartTime());
        KxStatRecord record;
        KxFileSystem* files = KxFileSystem::ForContext(app->GetContext());
        const char* path = capture->GetPath();
        // When the file cannot be examined the size keeps its default.
        if (files && path && *path && files->Stat(path, &record) == 0)
            in.recordingBytes = static_cast<int64_t>(record.size);
    }
    in.gridMode = s.gridMode;
    in.mixListDelete = app->IsMixListDeleteMode();
    const mm_cellinfo* cell = app->GetCellInfo(column, row);
    in.kind = cell ? cell->kind : 0;
    in.playing = s.playing;
    if (cell && cell->vars.content.GetText())
        in.cellText = cell->vars.content.GetText();
    in.tool = s.tool;
    in.copySourceHeld = app->GetCopyStep() == 0;
    in.copiedKind = app->GetCopiedKind();
    in.panView = s.panMode;
    // Rows above the first track give a negative index, and a missing skin gives -1; both skip the
    // array access below.
    const int32_t track = s.skin ? row - s.skin->GetFirstTrackCellY() : -1;
    if (track >= 0 && track < s.trackCount && s.muteSolo)
        in.muteSolo = s.muteSolo[track].load();
    if (cell)
        in.trackSettings = cell->vars.rule.scaleRuleOn != 0 || cell->vars.rule.harmonyRuleOn != 0;
    return in;
}

void BrevlinDrawTickerText(KxGraphicsContext* ctx, KxFont* font, uint32_t colour, const char* text, int32_t chars,
                           int32_t x, int32_t y, int32_t width, int32_t height, KxTextMarquee& ticker)
{
    if (!ctx || !font || !text)
        return;
    const int32_t total = KxUtf8CharCount(text);
    // A count that is not positive or exceeds the text means the whole text.
    if (chars <= 0 || chars > total)
        chars = total;
    const int32_t textWidth = font->TextWidthN(text, chars);
    // A 120 pixel text in a width of 200 starts 40 pixels in. A text wider than the area starts at
    // its left edge instead of before it.
    const int32_t startX = std::max(x, x + (width - textWidth) / 2);
    // The text must be set before the visible part is asked for, which may begin further along
    // once the ticker has moved.
    ticker.SetText(text, chars);
    int32_t count = 0;
    const char* visible = ticker.GetVisibleText(&count);
    ctx->PushClipRect(x, y, width, height);
    ctx->DrawTextN(font, startX, y + (height - font->GetHeight()) / 2, visible, count, colour);
    ctx->PopClipRect();
    // Stepped after drawing, and told whether the part just drawn fits the width.
    ticker.Step(font->TextWidthN(visible, count) <= width);
}

namespace brevlin_hint
{
// Adapts the application to the message callback; the context must be the VosAppBrevlin pointer
// itself.
const char* AppMessage(void* context, int32_t number)
{
    return static_cast<VosAppBrevlin*>(context)->GetMessageText(number);
}
}  // namespace brevlin_hint

void BrevlinDrawHelpText(VosAppBrevlin* app, KxGraphicsContext* ctx, int32_t, int32_t x, int32_t y, int32_t width,
                         int32_t height)
{
    BrevlinSkin* skin = app ? app->GetMixerState().skin : nullptr;
    if (!ctx || !skin)
        return;
    const BrevlinHintInputs in = BrevlinHintInputsOf(app, -1, -1);
    int32_t length = 0;
    const std::string text = BrevlinChooseHintText(in, &brevlin_hint::AppMessage, app, &length);
    // The length counts bytes but drawing counts characters, so it is converted; 0 stands for the
    // whole text.
    const int32_t chars = length > 0 ? KxUtf8CharCountN(text.c_str(), length) : KxUtf8CharCount(text.c_str());
    const uint32_t colour =
        BrevlinDrawColour(static_cast<uint32_t>(skin->GetSkinValue("colours", "helptextc", 0xFFFFFF)));
    BrevlinDrawTickerText(ctx, app->GetHelpFont(), colour, text.c_str(), chars, x, y, width, height,
                          app->GetHintTicker());
}
