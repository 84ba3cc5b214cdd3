// Reads a compact JSON document whole, in pieces whose sizes the first byte chooses,
// and as the member of a ZIP archive (inflated in pieces): each way must give the same
// result and the same document, instance by instance and value by value. The text
// check, fed the same pieces, refuses only a text the reader refuses too.
#include "base/KxMemoryBuffer.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/storedforms/Gemvane_JsonParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Every instance's name and every value of every parameter, in list order.
std::string Dump(Gemvane_File& doc)
{
    std::string out;
    TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            out += std::to_string(object->GetType()) + ":" + instance->GetName() + "\n";
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next()) {
                TKxElementListIterator<Gemvane_File_ParameterInstance> values(parameter->GetValues());
                while (Gemvane_File_ParameterInstance* value = values.Next())
                    out += " " + std::to_string(parameter->GetId()) + "=" + value->GetValueText() + "\n";
            }
        }
    }
    return out;
}

std::string ZipOf(const std::string& text)
{
    std::string zip;
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (!memory)
        return zip;
    KxMemoryBufferBase<unsigned char> content;
    content.Refer(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())), static_cast<int32_t>(text.size()));
    const char* names[] = {kGemvaneShareTextMember};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    if (KxZipWriteArchive(memory, "fuzz.zip", 1, names, contents)) {
        int32_t n = 0;
        char* bytes = memory->CopyContents(&n);
        if (bytes)
            zip.assign(bytes, static_cast<size_t>(n));
        KxFree(bytes);
    }
    memory->Release();
    return zip;
}

// The reader on a new document, fed the text in pieces of the given sizes (cycled).
std::string ReadInPieces(const std::string& text, const uint8_t* sizes, size_t count, bool* ok)
{
    Gemvane_File doc(nullptr);
    {
        Gemvane_JsonParser reader(&doc);
        size_t at = 0;
        for (size_t i = 0; at < text.size(); ++i) {
            const size_t piece = std::min<size_t>(count ? 1 + sizes[i % count] : text.size(), text.size() - at);
            if (!reader.Feed(text.data() + at, static_cast<int32_t>(piece)))
                break;
            at += piece;
        }
        reader.Finish();
        *ok = reader.IsOk();
    }
    return Dump(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    // The first byte: how many of the next bytes give piece sizes (0: one piece).
    const size_t count = std::min<size_t>(data[0] % 8, size - 1);
    const uint8_t* sizes = data + 1;
    std::string text(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
    if (text.compare(0, 5, "{\"n\":") != 0)
        text.insert(0, "{\"n\":");

    // The loader's callers pass NUL-terminated bytes (std::string keeps one).
    Gemvane_File whole(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
    const std::string zip = ZipOf(text);
    if (zip.empty())
        std::abort();
    Gemvane_File zipped(nullptr, zip.c_str(), static_cast<int32_t>(zip.size()));
    if (whole.GetLoadResult() != zipped.GetLoadResult() ||
        std::string(whole.GetLoadMessage()) != zipped.GetLoadMessage() || Dump(whole) != Dump(zipped))
        std::abort();

    bool onePieceOk = false;
    bool piecesOk = false;
    const std::string onePiece = ReadInPieces(text, sizes, 0, &onePieceOk);
    const std::string pieces = ReadInPieces(text, sizes, count, &piecesOk);
    if (onePieceOk != piecesOk || onePiece != pieces)
        std::abort();

    Gemvane_JsonTextCheck check;
    for (size_t at = 0, i = 0; at < text.size(); ++i) {
        const size_t piece = std::min<size_t>(count ? 1 + sizes[i % count] : text.size(), text.size() - at);
        if (!check.Feed(text.data() + at, piece))
            break;
        at += piece;
    }
    if (!check.Finish() && whole.GetLoadResult() == 0)
        std::abort();
    return 0;
}
