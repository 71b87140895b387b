/*
 * Ties each main type id to a function that draws one random document and records the values
 * printed on it. The identity card's sides and its number line are drawn here; the other rows
 * point to functions declared in the included type headers. A card's text is drawn once and feeds
 * both the picture and the field list, so the truth matches the photo. Callers check the
 * renderers' ok(), look up a row, call its draw function and pass the result to SavePhoto, which
 * picks the file format from the image that was filled.
 */
#include "RenderTypes.h"

#include "LicenceTypes.h"
#include "PassportTypes.h"
#include "PermitTypes.h"
#include "RegionalTypes.h"

#include "base/CommanfuncIDCard.h"

#include <fstream>

#ifdef IDCARD_RENDER_SCENE
#include "IdCardScene.h"
#endif

namespace idcardrender {

namespace {

// The number line as a camera frames the card: card paper of the card's size with the number alone, printed at the
// card's cap height across the lower part where the card prints it.
constexpr int kStripWidth = idcardgen::kCardWidth;
constexpr int kStripHeight = idcardgen::kCardHeight;
constexpr double kNumberCapHeight = 36;

// The card side photographed in a scene when the build has the scene photos and flat photos are not asked for,
// else the grey drawing shot flat.
void Photograph(Renderers& r, const idcardgen::CardText& card, bool front, std::mt19937& rng, RenderedDocument& d)
{
#ifdef IDCARD_RENDER_SCENE
    if (r.Scene() != nullptr && !r.Flat()) {
        // Fills only the JPEG bytes and leaves the grey photo empty, which is how SavePhoto tells
        // the two kinds apart.
        d.jpeg = idcardgen::PhotographInScene(front ? r.Scene()->Front(card, rng) : r.Scene()->Back(card, rng), rng);
        return;
    }
#endif
    d.photo = idcardgen::Shoot(front ? r.Card().Front(card) : r.Card().Back(card), false, rng);
}

RenderedDocument Front(Renderers& r, std::mt19937& rng)
{
    // Text and photo share one generator, so the text has to be drawn first, and an added or
    // reordered draw changes what a seed yields.
    const idcardgen::CardText card = r.Card().Draw(rng);
    RenderedDocument d;
    Photograph(r, card, true, rng, d);
    d.fields = {{L"姓名", card.name},  {L"性别", card.sex},     {L"民族", card.nation},
                {L"出生", card.birth}, {L"住址", card.address}, {L"公民身份号码", card.number}};
    return d;
}

// The back's period "2008.03.02-2028.03.02" (or "2018.05.07-长期") gives the issue date and the end of validity.
RenderedDocument Back(Renderers& r, std::mt19937& rng)
{
    const idcardgen::CardText card = r.Card().Draw(rng);
    RenderedDocument d;
    Photograph(r, card, false, rng, d);
    // For "2008.03.02-2028.03.02" the hyphen is at index 10, so the start is characters 0 to 9 and
    // the end begins at 11. Without a hyphen the whole text becomes the start and the end stays
    // empty; unchecked, npos + 1 would wrap to 0 and repeat the whole text as the end.
    const size_t dash = card.validity.find(L'-');
    const std::wstring from = card.validity.substr(0, dash);
    const std::wstring to = dash == std::wstring::npos ? std::wstring() : card.validity.substr(dash + 1);
    d.fields = {{L"签发机关", card.authority}, {L"有效期限", card.validity}, {L"签发日期", from}, {L"有效期至", to}};
    return d;
}

// Shot flat in scene builds too, whatever the flat setting. A full card text is drawn although
// only its number is used.
RenderedDocument NumberLine(Renderers& r, std::mt19937& rng)
{
    const idcardgen::CardText card = r.Card().Draw(rng);
    RenderedDocument d;
    d.photo = idcardgen::Shoot(r.NumberLine(card.number), false, rng);
    d.fields = {{L"公民身份号码", card.number}};
    return d;
}

} // namespace

// Load failures are reported through ok(), not here. Without IDCARD_RENDER_SCENE the scene pointer
// stays null, which Photograph tests before using it.
Renderers::Renderers(const std::string& engineDir)
    : m_engineDir(engineDir), m_card(engineDir), m_licence(engineDir),
#ifdef IDCARD_RENDER_SCENE
      m_scene(std::make_shared<idcardgen::SceneCardRenderer>()),
#endif
      m_numberFont(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("wqy-microhei.ttc")))
{
}

Renderers::~Renderers() = default;

bool Renderers::ok() const
{
#ifdef IDCARD_RENDER_SCENE
    // A scene renderer that is not ready fails the whole set, even when flat photos were
    // requested.
    if (m_scene != nullptr && !m_scene->ok())
        return false;
#endif
    return m_card.ok() && m_licence.ok() && m_numberFont->ok();
}

dictgen::GreyImage Renderers::NumberLine(const std::wstring& number)
{
    dictgen::GreyImage strip;
    strip.width = kStripWidth;
    strip.height = kStripHeight;
    strip.pixels.assign(static_cast<size_t>(kStripWidth) * kStripHeight, docpages::kPaper);
    // Copies one wide character to one code point, which suits the digits and Latin letters of a
    // number.
    const std::u32string text(number.begin(), number.end());
    // The position follows the card's size but the cap height is fixed, so a change of card size
    // moves the number without scaling it.
    docpages::PageRenderer::DrawText(strip, *m_numberFont, text, kStripWidth / 3, kStripHeight * 5 / 6,
                                     kNumberCapHeight, false);
    return strip;
}

const std::vector<DocumentType>& Types()
{
    // One row a line: the build reads the main ids of this table for its classification models.
    // clang-format off
    static const std::vector<DocumentType> types = {
        {2, "identity card front", &Front},
        {3, "identity card back", &Back},
        {1102, "identity-number line", &NumberLine},
        {13, "Chinese passport data page", &ChinesePassport},
        {31, "residence permit front", &permits::ResidenceFront},
        {31002, "residence permit back", &permits::ResidenceBack},
        {14, "travel permit, Hong Kong and Macau", &permits::HongKongMacau},
        {25, "travel permit, Taiwan", &permits::Taiwan},
        {kThaiIdCardMainId, "Thai identity card", &RenderThaiCard},
        {kHongKongIdCardMainId, "Hong Kong identity card", &RenderHongKongCard},
        {kMacauIdCardMainId, "Macau identity card", &RenderMacauCard},
        {kTaiwanIdCardMainId, "Taiwan identity card", &RenderTaiwanCard},
        {5, "driving licence", &DrivingLicence},
        {28, "driving licence second page", &DrivingLicenceSecondPage},
        {6, "vehicle licence", &VehicleLicence},
        {30, "vehicle licence second page", &VehicleLicenceSecondPage},
    };
    // clang-format on
    return types;
}

// The first matching row wins, so ids must stay unique. The pointer stays valid because the table
// is a static that is not changed after it is built.
const DocumentType* FindType(int mainId)
{
    for (const DocumentType& t : Types())
        if (t.mainId == mainId)
            return &t;
    return nullptr;
}

std::string SavePhoto(const RenderedDocument& document, const std::string& stem)
{
    // The extension is appended to the stem: "out/0007" becomes "out/0007.png", or "out/0007.jpg"
    // when JPEG bytes are present.
    if (document.jpeg.empty()) {
        const std::string path = stem + ".png";
        return docpages::SavePng(document.photo, path) ? path : std::string();
    }
    const std::string path = stem + ".jpg";
    std::ofstream jpeg(path, std::ios::binary);
    jpeg.write(reinterpret_cast<const char*>(document.jpeg.data()), static_cast<std::streamsize>(document.jpeg.size()));
    return jpeg ? path : std::string();
}

std::string Utf8(const std::wstring& text)
{
    return CCommanfuncIDCard::ws2s(text);
}

std::wstring Wide(const std::string& utf8)
{
    return CCommanfuncIDCard::s2ws(utf8);
}

} // namespace idcardrender
