/*
 * Wraps a document and the PlayingFile that plays it, so a test can set values, call Start and
 * look at the composer. Values meant for the start of the piece go in before Start.
 */
#pragma once
// A small in-memory document for runtime tests: set first values by parameter id,
// add instances, play it.
#include <memory>

#include "composer/runtime/Composer.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Piece.h"

class RuntimeTestDocument
{
public:
    RuntimeTestDocument() : doc(nullptr) {}
    ~RuntimeTestDocument() { Stop(); }

    Gemvane_File_ObjectInstance* First(int type) { return KxElementListGetAt(*doc.GetInstanceList(type), 0); }
    Gemvane_File_ObjectInstance* Add(int type, const char* name)
    {
        return doc.GetObjectOfType(type)->AddInstance(name, false, true);
    }
    void Set(Gemvane_File_ObjectInstance* instance, int id, const char* text)
    {
        instance->GetParameterInstanceById(id)->SetValue(text);
    }
    void SetPiece(int id, const char* text) { Set(First(kZnObjectPiece), id, text); }

    // A quiet piece: fixed tempo, no random ranges.
    void Steady(const char* tempo, const char* meter, const char* length, const char* units)
    {
        SetPiece(10, tempo);
        SetPiece(11, "0");
        SetPiece(14, meter);
        SetPiece(15, length);
        SetPiece(16, "0");
        SetPiece(17, "0");
        SetPiece(18, "0");
        SetPiece(324, units);
    }

    // Returns the composer, which belongs to the PlayingFile, so the pointer is good only until
    // Stop. Call Stop before starting again.
    Composer* Start()
    {
        playing = std::make_unique<PlayingFile>(&doc);
        doc.SetPlayingFile(playing.get());
        playing->Start(false, nullptr, nullptr);
        return playing->GetComposer();
    }
    // May be called at any time, also twice or without a Start. The document drops its pointer
    // before the PlayingFile is destroyed.
    void Stop()
    {
        if (!playing)
            return;
        playing->Stop(nullptr);
        doc.SetPlayingFile(nullptr);
        playing.reset();
    }

    Gemvane_File doc;
    std::unique_ptr<PlayingFile> playing;
};
