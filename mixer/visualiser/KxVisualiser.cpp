/*
 * Turns notes and touches into particles, and each frame moves and draws them, with the user's
 * message over them in message mode. A note goes through CreateParticle, which decides by the
 * settings and the time since the last word whether it becomes a drop, a word or nothing, and then
 * into a bounded list guarded by a mutex. Frames work on a referenced snapshot of that list, so
 * drawing does not hold the mutex. Words take the slowly drifting colour kept here. SetBlockFormat
 * sizes the buffer that GetMixCopy fills, so it has to come first.
 */
#include "mixer/visualiser/KxVisualiser.h"

#include <cstring>

#include <algorithm>

#include "base/StringResource.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxParticle.h"
#include "platform/KxPlatform.h"
#include "toolkit/adaptor/KxDrawableBitmap.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
// The close tile's cross: white, its arms across this share (in percent) of
// the tile's shorter side.
constexpr uint32_t kCloseGlyphColour = 0xFFFFFF;
constexpr int32_t kCloseGlyphPercent = 50;
}  // namespace

namespace kx_visualiser
{
// Indexes of the mix's visual values (global ids 16 to 22).
enum : int32_t
{
    kWithYours = 0,
    kDisplayMode = 1,
    kWordDisplay = 2,
    kWordsWithMessage = 3,
    kRandomise = 4,
    kMusicEvents = 5,
    kTapEvents = 6,
};

int32_t Setting(VosAppBrevlin* app, int32_t index)
{
    return app ? app->GetVisualSettings().values[index] : 0;
}

// One drift channel: a value past a bound is set to it and its step negated.
void BoundChannel(int32_t& value, int32_t& step, int32_t low, int32_t high)
{
    if (value > high)
    {
        value = high;
        step = -step;
    }
    else if (value < low)
    {
        value = low;
        step = -step;
    }
}
}  // namespace kx_visualiser

KxVisualiser::KxVisualiser(VosAppBrevlin* app, KxWidget* parent, int32_t waveformStyle)
    : KxWidget(app ? app->GetSurface() : nullptr),
      m_app(app),
      m_parentWidget(parent ? parent : app),
      m_waveformStyle(waveformStyle)
{
    m_random.SetSeed(0);
    const BrevlinMixerState* s = app ? &app->GetMixerState() : nullptr;
    if (s && s->strings)
        if (const char* words = s->strings->Lookup("bv_vis_words")) m_builtInWords.Assign(words);
    Construct();
    m_blockFormat = BrevlinBlockFormat{};

    const int32_t w = m_parentWidget ? m_parentWidget->GetWidth() : 0;
    const int32_t h = m_parentWidget ? m_parentWidget->GetHeight() : 0;
    if (m_parentWidget) m_parentWidget->AddChild(this, 0);
    SetBounds(0, 0, w, h);
    m_fullWindow = IsFullWindow();

    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    m_imageDivisor = kImageDivisor;
    // A parent too small for one pixel after the division, or no parent at all, gets no bitmaps,
    // and m_ready then ends up false.
    if (adaptor && w / kImageDivisor > 0 && h / kImageDivisor > 0)
        for (KxDrawableBitmap*& bitmap : m_feedback)
            bitmap = adaptor->CreateDrawableBitmap(w / kImageDivisor, h / kImageDivisor, false);

    m_drift[0] = static_cast<int32_t>(m_random.NextBelow(127)) + 127;
    m_drift[1] = static_cast<int32_t>(m_random.NextBelow(127)) + 40;
    m_drift[2] = static_cast<int32_t>(m_random.NextBelow(127)) + 40;
    // Each step lies in -4 to 5. A step of 0 is possible and leaves its channel still.
    for (int32_t& step : m_driftStep) step = 5 - static_cast<int32_t>(m_random.NextBelow(10));

    ResetLyrics();

    BrevlinSkin* skin = s ? s->skin : nullptr;
    if (adaptor) m_wordFont = adaptor->GetFont(2 * (skin ? skin->GetSkinValue("ui", "fontlist") : 0), true);

    if (skin)
    {
        m_iconX = skin->GetSkinValue("vis", "x");
        m_iconY = skin->GetSkinValue("vis", "y");
        m_iconW = skin->GetSkinValue("vis", "w");
        m_iconH = skin->GetSkinValue("vis", "h");
    }
    if (m_iconW > kMaxIconSize) m_iconW = kMaxIconSize;
    if (m_iconH > kMaxIconSize) m_iconH = kMaxIconSize;
    // Mirrors the left icon, so it needs the width already limited above: a widget 800 wide with x
    // 10 and icon width 40 gives 750.
    m_rightIconX = GetWidth() - m_iconX - m_iconW;

    m_painter.Bind(this);

    m_ready = m_feedback[0] && m_feedback[1] && m_wordFont;
}

KxVisualiser::~KxVisualiser()
{
    m_mutex.Lock();
    if (m_held) m_held->Release();
    m_held = nullptr;
    for (VisualNoteOnParticle* p : m_particles) p->Release();
    m_particles.clear();
    m_mutex.Unlock();
    if (KxWidget* parent = GetRealParent()) parent->RemoveChild(this);
    for (KxDrawableBitmap*& bitmap : m_feedback)
    {
        if (bitmap) bitmap->Release();
        bitmap = nullptr;
    }
    if (m_wordFont) m_wordFont->Release();
    m_wordFont = nullptr;
}

// The format is stored as given, but the buffer size is limited: a negative sample count makes an
// empty buffer, and GetMixCopy then returns null.
int32_t KxVisualiser::SetBlockFormat(const BrevlinBlockFormat& format)
{
    m_blockFormat = format;
    // The copy of a block is made here, not while the render thread waits.
    m_mixBlock.assign(static_cast<size_t>(std::clamp(format.samples, 0, kBrevlinMaxVisualiserBlockSamples)), 0);
    return 0;
}

// The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool KxVisualiser::IsFrameDue() const { return static_cast<uint32_t>(KxGetTickCount() - m_lastPaint) > kFrameMs; }

void KxVisualiser::Paint(KxGraphicsContext* ctx)
{
    m_lastPaint = KxGetTickCount();
    DrawFrame(ctx);
    // Stamped again so that the pause counts from the end of the drawing; a slow frame would
    // otherwise make the next one due at once.
    m_lastPaint = KxGetTickCount();
}

bool KxVisualiser::IsWordsOn() const
{
    using namespace kx_visualiser;
    // Word particles need the word display on. In message mode (display mode 1) they also need the
    // words-with-message setting, as the painter already shows the text there.
    return Setting(m_app, kWordDisplay) != 0
           && !(Setting(m_app, kDisplayMode) == 1 && Setting(m_app, kWordsWithMessage) == 0);
}

void KxVisualiser::OnNoteMessage(uint32_t parameter)
{
    // The note is in bits 8 to 15 and the velocity in the low byte: 0x3C64 is note 60, velocity
    // 100.
    const int32_t note = static_cast<int32_t>((parameter >> 8) & 0xFF);
    const int32_t velocity = static_cast<int32_t>(parameter & 0xFF);
    if (VisualNoteOnParticle* particle = CreateParticle(note, velocity, nullptr)) AddParticle(particle);
}

// Takes over the caller's reference. One particle comes in at a time, so dropping one oldest is
// enough to keep the limit; it is released after the unlock, so its destructor does not run under
// the mutex.
void KxVisualiser::AddParticle(VisualNoteOnParticle* particle)
{
    if (!particle) return;
    VisualNoteOnParticle* oldest = nullptr;
    m_mutex.Lock();
    m_particles.push_back(particle);
    if (static_cast<int32_t>(m_particles.size()) > kMaxParticles)
    {
        oldest = m_particles.front();
        m_particles.erase(m_particles.begin());
    }
    m_mutex.Unlock();
    if (oldest) oldest->Release();
}

int32_t KxVisualiser::GetParticleCount()
{
    m_mutex.Lock();
    const auto n = static_cast<int32_t>(m_particles.size());
    m_mutex.Unlock();
    return n;
}

std::vector<VisualNoteOnParticle*> KxVisualiser::GetParticles()
{
    m_mutex.Lock();
    std::vector<VisualNoteOnParticle*> copy = m_particles;
    m_mutex.Unlock();
    return copy;
}

void KxVisualiser::DrawParticlesAndWords(KxGraphicsContext* ctx, int32_t w, int32_t h)
{
    std::vector<VisualNoteOnParticle*> snapshot;
    std::vector<VisualNoteOnParticle*> gone;
    m_mutex.Lock();
    // Only the front of the list is cleared. A dead particle behind a living one waits its turn,
    // which does no harm to the picture because its Update and Draw do nothing.
    while (!m_particles.empty() && m_particles.front()->IsDead())
    {
        gone.push_back(m_particles.front());
        m_particles.erase(m_particles.begin());
    }
    snapshot.reserve(m_particles.size());
    for (VisualNoteOnParticle* p : m_particles)
    {
        // The extra reference keeps the particle alive if AddParticle pushes it out of the list
        // while this frame still draws it.
        p->AddRef();
        snapshot.push_back(p);
    }
    m_mutex.Unlock();
    for (VisualNoteOnParticle* p : gone) p->Release();

    for (VisualNoteOnParticle* p : snapshot)
    {
        p->Update(w, h);
        p->Draw(ctx, w, h);
    }
    if (m_held)
    {
        m_held->Update(w, h);
        m_held->Draw(ctx, w, h);
    }
    for (VisualNoteOnParticle* p : snapshot) p->Release();

    using namespace kx_visualiser;
    if (Setting(m_app, kWordDisplay) != 0 && Setting(m_app, kDisplayMode) == 1)
        m_painter.DrawMessage(ctx, m_app, w, h);
}

// The caller owns the one reference of the result; null means there is nothing to add. A touch
// always counts as time for a new word, while a note has to wait until kNewWordMs after the last
// one.
VisualNoteOnParticle* KxVisualiser::CreateParticle(int32_t note, int32_t velocity, const KxMouseEvent* touch)
{
    using namespace kx_visualiser;
    const bool wordsOn = IsWordsOn();
    const uint32_t now = KxGetTickCount();
    // Unsigned difference: the 32-bit tick wrap does not stop the words.
    const bool newWord = touch || static_cast<uint32_t>(now - m_lastWordTime) >= kNewWordMs;
    const bool music = Setting(m_app, kMusicEvents) != 0;
    const bool taps = Setting(m_app, kTapEvents) != 0;
    const bool rain = m_app && m_app->GetVisualSettings().particles.Equals("Rain");
    const int32_t tx = touch ? touch->localX : 0;
    const int32_t ty = touch ? touch->localY : 0;

    if (!wordsOn || !newWord)
    {
        if (!touch && !music) return nullptr;
        // A new word can be due here only when word particles are off, so this just moves the
        // message's current word on.
        if (newWord) m_painter.Advance();
        if (!taps || !rain) return nullptr;
        auto* drop = new VisualNoteOnParticle_Rain(this, note, velocity);
        if (touch) drop->SetPosition(tx, ty);
        return drop;
    }
    // With taps on, a touch can give two particles: the drop is added here and the word is
    // returned below. With taps off it only moves the message on.
    if (touch && taps)
    {
        if (rain)
        {
            auto* drop = new VisualNoteOnParticle_Rain(this, note, velocity);
            drop->SetPosition(tx, ty);
            AddParticle(drop);
        }
    }
    else if (touch)
    {
        m_painter.Advance();
        return nullptr;
    }
    if (!music && Setting(m_app, kWordsWithMessage) == 0) return nullptr;

    const uint32_t colour = GetDriftColour();
    // Read before Advance, or the painter's current word would be skipped.
    const KxString word = NextWord();
    m_painter.Advance();
    m_lastWordTime = KxGetTickCount();
    auto* particle = new VisualNoteOnParticle_LyricWord(this, note, velocity, m_wordFont, word.GetText(), colour);
    if (touch)
    {
        int32_t x = tx;
        int32_t y = ty;
        const int32_t ww = m_wordFont ? m_wordFont->TextWidth(word.GetText()) : 0;
        // Shifts the word sideways into the widget: at width 800, a word 200 wide touched at x 750
        // would end at 850, so x becomes 700.
        if (x - ww / 2 < 0) x = ww / 2;
        else if (x + ww / 2 > GetWidth()) x -= x + ww / 2 - GetWidth();
        // Allows for the fifteenth of the height by which the word's Draw raises the text. With
        // height 600, font height 40 and y 30, the top is 30 - 40 - 20 = -30, so y becomes 60.
        const int32_t top = y - GetHeight() / 15 - (m_wordFont ? m_wordFont->GetHeight() : 0) / 2;
        if (top < 0) y -= top;
        particle->SetPosition(x, y);
    }
    return particle;
}

KxString KxVisualiser::NextWord()
{
    using namespace kx_visualiser;
    // Words mode without randomising follows the painter's position; otherwise this class walks
    // its own word map.
    if (Setting(m_app, kDisplayMode) == 0 && Setting(m_app, kRandomise) == 0) return m_painter.GetCurrentWord();
    const WordMap& map = m_lyrics.GetWordMap();
    ++m_lyricWord;
    // After word 2 of a three-word line the index is 3, so it goes back to -1, the line moves on
    // and the increment below gives word 0. Past the last line the lyrics are generated afresh
    // from the current settings.
    if (m_lyricWord >= map.GetWordCount(m_lyricLine))
    {
        m_lyricWord = -1;
        ++m_lyricLine;
        if (m_lyricLine >= map.GetLineCount()) ResetLyrics();
        ++m_lyricWord;
    }
    return map.GetWord(m_lyricLine, m_lyricWord);
}

void KxVisualiser::ResetLyrics()
{
    using namespace kx_visualiser;
    const KxString custom = m_app ? m_app->GetVisualSettings().custom : KxString();
    KxString text;
    // The built-in words join in when the setting asks for them, and also when there is no custom
    // message, so that the generator still has words to work with.
    if (Setting(m_app, kWithYours) != 0 || custom.IsEmpty())
        m_lyrics.Generate(custom.GetText(), m_builtInWords.GetText(), "", text);
    else
        m_lyrics.Generate(custom.GetText(), "", "", text);
    m_lyricLine = 0;
    m_lyricWord = -1;
}

void KxVisualiser::StepDriftColour()
{
    // With a divisor of 2, a red of 253 and a step of 3 give 259; BoundChannel sets it to 255 and
    // turns the step to -3. Bounding right after the move keeps the channels in the range that
    // GetDriftColour packs.
    for (int32_t i = 0; i < 3; ++i) m_drift[i] += m_driftStep[i] * m_imageDivisor;
    // Red, blue, green in that order.
    kx_visualiser::BoundChannel(m_drift[0], m_driftStep[0], 0, 255);
    kx_visualiser::BoundChannel(m_drift[2], m_driftStep[2], 0, 255);
    kx_visualiser::BoundChannel(m_drift[1], m_driftStep[1], 0, 255);
}

void KxVisualiser::DriftColour() { StepDriftColour(); }

uint32_t KxVisualiser::GetDriftColour() const
{
    return PackRgb(uint32_t(m_drift[0]), uint32_t(m_drift[1]), uint32_t(m_drift[2]));
}

// Nothing is bounded here: until the next StepDriftColour, GetDriftColour packs these values as
// they are, so pass channels from 0 to 255.
void KxVisualiser::SetDriftColour(int32_t r, int32_t g, int32_t b, int32_t sr, int32_t sg, int32_t sb)
{
    m_drift[0] = r;
    m_drift[1] = g;
    m_drift[2] = b;
    m_driftStep[0] = sr;
    m_driftStep[1] = sg;
    m_driftStep[2] = sb;
}

void KxVisualiser::DrawIcons(KxGraphicsContext* ctx)
{
    if (!ctx || !m_fullWindow || !m_app) return;
    BrevlinSkin* skin = m_app->GetMixerState().skin;
    KxImage* tile = skin ? skin->GetImage(kCloseImage) : nullptr;
    if (!tile) return;
    const int32_t iw = tile->GetWidth(), ih = tile->GetHeight();
    // Both icons are the plain tile with a glyph over it: a cross on the left
    // (stop), three sliders on the right (the visual settings).
    for (const int32_t x : {m_iconX, m_rightIconX})
    {
        ctx->DrawImageFitted(tile, x, m_iconY, m_iconW, m_iconH, 1.0f, false);
        // A tile without a size would divide by zero below.
        if (iw <= 0 || ih <= 0) continue;
        const double scale = std::min(double(m_iconW) / iw, double(m_iconH) / ih);
        const int32_t w = int32_t(iw * scale), h = int32_t(ih * scale);
        // Half of the glyph's span, hence 200. A 100 × 50 tile in a 40 × 40 icon is drawn 40 × 20,
        // so half is 5 and the cross spans 10 of the 20.
        const int32_t half = std::min(w, h) * kCloseGlyphPercent / 200;
        const int32_t cx = x + m_iconW / 2, cy = m_iconY + m_iconH / 2;
        const int32_t thickness = std::max(2, half / 5);
        if (x == m_iconX)
        {
            ctx->DrawLine(cx - half, cy - half, kCloseGlyphColour, cx + half, cy + half, thickness);
            ctx->DrawLine(cx - half, cy + half, kCloseGlyphColour, cx + half, cy - half, thickness);
            continue;
        }
        const int32_t knob = std::max(4, half / 2);
        for (int32_t i = -1; i <= 1; ++i)
        {
            // The rows lie two thirds of half apart: with half at 15 they are at -10, 0 and 10
            // from the centre. The middle knob sits to the right, the outer two to the left.
            const int32_t y = cy + i * half * 2 / 3;
            ctx->DrawLine(cx - half, y, kCloseGlyphColour, cx + half, y, std::max(1, thickness / 2));
            const int32_t kx = cx + (i == 0 ? half / 2 : -half / 2);
            ctx->FillBox(kx - knob / 2, y - knob / 2, kCloseGlyphColour, knob, knob);
        }
    }
}

// The result points into a member buffer, so it holds only until the next GetMixCopy or
// SetBlockFormat call. The count is cleared first, so each null return leaves it at 0.
const int32_t* KxVisualiser::GetMixCopy(int32_t* count)
{
    if (count) *count = 0;
    if (!m_app) return nullptr;
    // The render thread creates, fills and frees the buffer under the sound
    // lock: its values are copied out under the lock too.
    m_app->Lock();
    const BrevlinMixerState& s = m_app->GetMixerState();
    // Never past either buffer, whatever the format record says.
    const int32_t n = std::min({m_blockFormat.samples, s.mixCopySamples, static_cast<int32_t>(m_mixBlock.size())});
    const bool copied = s.mixCopy && n > 0;
    if (copied) std::memcpy(m_mixBlock.data(), s.mixCopy, static_cast<size_t>(n) * sizeof(int32_t));
    m_app->Unlock();
    if (!copied) return nullptr;
    if (count) *count = n;
    return m_mixBlock.data();
}
