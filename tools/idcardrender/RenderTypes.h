// Photographed documents of the engine's main types with the truth of their fields, for idcard-render and the field
// measure. One row of the type table per main type: what it draws and the names the engine gives its fields (the
// cellName of the template's output fields), so that a type is added by adding a row.
#pragma once

#include "IdCardGen.h"
#include "LicenceGen.h"

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace idcardgen {
class SceneCardRenderer;
}

namespace idcardrender {

// One photographed document and its fields, (name, printed value) in the template's output order. A colour photo
// comes as its JPEG file's bytes in `jpeg`; the grey `photo` is used when that is empty.
struct RenderedDocument
{
    dictgen::GreyImage photo;
    std::vector<uint8_t> jpeg;
    std::vector<std::pair<std::wstring, std::wstring>> fields;
};

// The renderers the types draw with, built once over the engine directory (with a trailing '/').
class Renderers
{
public:
    explicit Renderers(const std::string& engineDir);
    ~Renderers();
    bool ok() const;

    idcardgen::CardRenderer& Card() { return m_card; }
    // The engine directory the renderers were built over (with a trailing '/').
    const std::string& EngineDir() const { return m_engineDir; }
    idcardgen::LicenceRenderer& Licence() { return m_licence; }
    // The coloured card of the scene photos; null in a build without the phone-photo generator.
    idcardgen::SceneCardRenderer* Scene() { return m_scene.get(); }
    // Flat photos: the identity card's sides and the licences' pages drawn in grey and shot filling the frame, as
    // a camera guide frames them, instead of in a scene.
    void SetFlat(bool flat) { m_flat = flat; }
    bool Flat() const { return m_flat; }
    // The identity-number line as a strip of card paper: the 18 characters alone, in the card's face and size.
    dictgen::GreyImage NumberLine(const std::wstring& number);

private:
    std::string m_engineDir;
    idcardgen::CardRenderer m_card;
    idcardgen::LicenceRenderer m_licence;
    std::shared_ptr<idcardgen::SceneCardRenderer> m_scene; // shared: the type is complete only in scene builds
    std::unique_ptr<dictgen::GlyphRenderer> m_numberFont;
    bool m_flat = false;
};

struct DocumentType
{
    int mainId;
    const char* what;
    RenderedDocument (*draw)(Renderers& renderers, std::mt19937& rng);
};

// The types idcard-render draws; null when mainId is not among them.
const DocumentType* FindType(int mainId);
const std::vector<DocumentType>& Types();

// Writes a document's photo as STEM.jpg (a colour photo's bytes) or STEM.png (the grey photo); the file's path, or
// empty when it could not be written.
std::string SavePhoto(const RenderedDocument& document, const std::string& stem);

// Wide text as UTF-8 and back.
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

} // namespace idcardrender
