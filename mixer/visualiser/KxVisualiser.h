#pragma once
// KxVisualiser: the widget the mixer lays over its grid while a mix plays.
// It paints an animated background of one of five kinds (KxVisualiserKinds.h),
// a particle for every note-on of the mix and every touch, lyric words, and
// two icons in its top corners (close/menu on the left, settings on the
// right; a long press asks for a new mix or closes). Touching it plays a note
// of its own on the mix's MIDI output and pans the mix's tap tracks.
//
// Message thread, except OnAudioBlock (render thread, sound lock held by the
// caller). The particle list is guarded by the visualiser's mutex; a frame
// draws on a referenced snapshot of it.
//
// KxVisualiser.cpp: construction, pacing, notes, particles, colour drift.
// KxVisualiser_Input.cpp: icons, touch instrument, keys and wheel.
// KxVisualiser_Kinds.cpp: the kinds, the waveform and the feedback trail.
#include <cstdint>
#include <vector>

#include "base/KxMutex.h"
#include "base/KxRandom.h"
#include "base/KxString.h"
#include "mixer/app/BrevlinMixerState.h"
#include "mixer/lyrics/Chantrow.h"
#include "mixer/visualiser/KxLyricPainter.h"
#include "toolkit/core/KxWidget.h"

class KxDrawableBitmap;
class KxFont;
class KxImage;
class VisualNoteOnParticle;
class VosAppBrevlin;

// The widget messages of the visualiser.
constexpr int32_t kVisualiserIconCheck = 0x7FFF86E9;  // the 50 ms long-press poll
constexpr int32_t kVisualiserEscape = 0x7FFF831C;

class KxVisualiser : public KxWidget
{
public:
    static constexpr int32_t kMaxParticles = 30;
    static constexpr uint32_t kFrameMs = 39;        // a frame is due after more than this
    static constexpr uint32_t kLongPressMs = 501;
    static constexpr int32_t kIconPollMs = 50;
    static constexpr uint32_t kNewWordMs = 2000;
    static constexpr int32_t kMaxIconSize = 100;
    static constexpr int32_t kImageDivisor = 2;
    static constexpr int32_t kCloseImage = 19;
    // The alert id of the long press's "New mix?" question.
    static constexpr int32_t kNewMixAlert = 0x4E4D;

    // Constructs and shows the visualiser as a child of parent (the
    // application when null). IsReady tells whether its bitmaps and word
    // font could be made.
    KxVisualiser(VosAppBrevlin* app, KxWidget* parent, int32_t waveformStyle);
    // Under the mutex releases the held particle and the list; leaves the
    // parent; releases the bitmaps and the word font.
    ~KxVisualiser() override;

    const char* GetName() const override { return "KxVisualiser"; }
    // Stamps the paint time before and after DrawFrame.
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    bool OnMouseWheel(KxMouseEvent*) override { return true; }
    bool OnKey(KxKeyEvent* event) override;

    // ---- Own operations
    // Copies the mix's block format record; 0.
    virtual int32_t SetBlockFormat(const BrevlinBlockFormat& format);
    // Render thread, sound lock held: every block rendered while the mix plays; 0.
    virtual int32_t OnAudioBlock(const int32_t*, void*) { return 0; }
    // The background of the kind; every kind ends with particles and icons.
    virtual void DrawFrame(KxGraphicsContext*) {}
    // The next half-size trail image; answers the bitmap just drawn (null without bitmaps).
    virtual KxDrawableBitmap* RenderFeedbackFrame();
    // The particle of a note (touch null) or a touch; null when none applies.
    virtual VisualNoteOnParticle* CreateParticle(int32_t note, int32_t velocity, const KxMouseEvent* touch);

    // ---- Other operations
    bool IsReady() const { return m_ready; }
    // More than 39 ms since the last paint (unsigned ticks: the wrap is harmless).
    bool IsFrameDue() const;
    // A note posted by the application: note in bits 8-15, velocity in 0-7.
    void OnNoteMessage(uint32_t parameter);
    // Takes over the caller's reference; the oldest goes past 30.
    void AddParticle(VisualNoteOnParticle* particle);
    // The text of the next lyric word particle.
    KxString NextWord();
    void ResetLyrics();
    void DriftColour();
    void DrawParticlesAndWords(KxGraphicsContext* ctx, int32_t w, int32_t h);
    void DrawIcons(KxGraphicsContext* ctx);
    // The waveform of the mix copy buffer (count values) in style 0 linear or
    // 1 circular; nothing without values or narrower than 4 px.
    void DrawWaveform(KxGraphicsContext* ctx, int32_t w, int32_t h, uint32_t colour, const int32_t* buffer,
                      int32_t count);
    void DrawFeedback(KxGraphicsContext* ctx, int32_t w, int32_t h);
    // The application's last mix block, copied under the sound lock (the
    // render thread writes the buffer every block), and its length (values).
    const int32_t* GetMixCopy(int32_t* count);

    // ---- Settings of the mix, read when needed
    bool IsWordsOn() const;

    // ---- State for tests and the kinds
    KxFont* GetWordFont() const { return m_wordFont; }
    VosAppBrevlin* GetApp() const { return m_app; }
    KxWidget* GetParentWidget() const { return m_parentWidget; }
    bool IsFullWindowVisualiser() const { return m_fullWindow; }
    int32_t GetParticleCount();
    // The list (oldest first) as plain pointers, for tests.
    std::vector<VisualNoteOnParticle*> GetParticles();
    VisualNoteOnParticle* GetHeldParticle() const { return m_held; }
    KxDrawableBitmap* GetFeedbackBitmap(int32_t i) const { return m_feedback[i & 1]; }
    uint32_t GetDriftColour() const;
    void SetDriftColour(int32_t r, int32_t g, int32_t b, int32_t sr, int32_t sg, int32_t sb);
    int32_t GetHeldNote() const { return m_heldNote; }
    int32_t GetPressedIcon() const { return m_pressedIcon; }
    int32_t GetWaveformStyle() const { return m_waveformStyle; }
    KxRect GetLeftIcon() const { return {m_iconX, m_iconY, m_iconW, m_iconH}; }
    int32_t GetRightIconX() const { return m_rightIconX; }
    uint32_t GetLastPaintTime() const { return m_lastPaint; }
    const BrevlinBlockFormat& GetBlockFormat() const { return m_blockFormat; }
    const KxString& GetBuiltInWords() const { return m_builtInWords; }
    const Chantrow& GetLyricGenerator() const { return m_lyrics; }
    KxLyricPainter& GetPainter() { return m_painter; }

protected:
    // Bounds red, blue and green to 0..255 after adding step × divisor,
    // negating a step at a bound.
    void StepDriftColour();
    // Sends a channel message to the mix's MIDI output (sound lock held).
    void SendMidi(int32_t status, int32_t data1, int32_t data2);
    // Every tap track's pan to x × 127 / w (sound lock held).
    void PanTapTracks(int32_t x);
    // now: the time of the release that ends the press; 0 on the poll.
    void OnIconCheck(uint32_t now = 0);

    bool m_fullWindow = false;
    std::vector<VisualNoteOnParticle*> m_particles;
    VisualNoteOnParticle* m_held = nullptr;
    KxDrawableBitmap* m_feedback[2] = {};
    VosAppBrevlin* m_app;
    KxWidget* m_parentWidget;
    KxMutex m_mutex;
    KxRandom m_random;
    std::vector<int32_t> m_mixBlock;  // GetMixCopy's copy of the mix block
    BrevlinBlockFormat m_blockFormat{};
    bool m_feedbackToggle = false;
    int32_t m_drift[3] = {255, 255, 255};
    int32_t m_driftStep[3] = {1, 1, 1};
    int32_t m_imageDivisor = kImageDivisor;
    int32_t m_heldNote = -1;
    int32_t m_touchStartY = -1;
    int32_t m_waveformStyle;
    uint32_t m_lastWordTime = 0;
    KxFont* m_wordFont = nullptr;
    Chantrow m_lyrics;
    int32_t m_lyricLine = 0;
    int32_t m_lyricWord = -1;
    int32_t m_iconX = 0, m_iconY = 0, m_iconW = 0, m_iconH = 0;
    int32_t m_rightIconX = 0;
    int32_t m_pressedIcon = 0;
    uint32_t m_pressTime = 0;
    uint32_t m_lastPaint = 0;
    KxString m_builtInWords;
    KxLyricPainter m_painter;
    bool m_ready = false;
};
