#pragma once
// The built-in simple document: one "Default" instance of each object type,
// as composer share text. Generated at build time from
// editor/window/GemvaneSimpleDocument.json.
extern const char kGemvaneSimpleDocument[];
extern const int kGemvaneSimpleDocumentLength;
// The length of the compact-JSON document inside it.
extern const int kGemvaneSimpleDocumentJsonLength;
