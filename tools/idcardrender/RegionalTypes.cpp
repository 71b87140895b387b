/*
 * Renders the Hong Kong, Macau, Taiwan and Thai cards as photographs with the expected text of
 * their fields. Each public render function passes an empty text to a shared helper, which fills
 * it, draws the page from it and photographs that, then lists the fields from the same text. Text,
 * page variation and photograph take their randomness from one rng in that order, so reordering
 * the steps changes what a seed produces.
 */
#include "RegionalTypes.h"

#include <map>
#include <memory>

#ifdef IDCARD_RENDER_SCENE
#include "IdCardScene.h"

#include <opencv2/imgproc.hpp>
#endif

namespace idcardrender {

namespace {

using Card = idcardgen::RegionalRenderer::Card;

// Draws a card of the kind from rng into text and photographs it as the identity card is photographed: in a phone
// scene when the build has the scene photos and flat photos are not asked for, else shot filling the frame.
RenderedDocument Shot(Renderers& r, Card card, std::mt19937& rng, idcardgen::RegionalText& text)
{
    RenderedDocument d;
    idcardgen::RegionalRenderer* regional = Regional(r);
    // The caller's text stays empty here and the document has no image, though the render
    // functions still list their field names.
    if (regional == nullptr)
        return d;
    text = regional->Draw(card, rng);
    const dictgen::GreyImage page = RegionalPage(*regional, card, text, rng);
#ifdef IDCARD_RENDER_SCENE
    if (r.Scene() != nullptr && !r.Flat()) {
        // The Mat only borrows the page's pixels, so page must outlive it; the conversion writes
        // to a separate canvas, leaving them untouched despite the const_cast.
        const cv::Mat grey(page.height, page.width, CV_8UC1, const_cast<uint8_t*>(page.pixels.data()));
        cv::Mat canvas;
        cv::cvtColor(grey, canvas, cv::COLOR_GRAY2BGR);
        d.jpeg = idcardgen::PhotographInScene(canvas, rng);
        return d;
    }
#endif
    d.photo = idcardgen::Shoot(page, false, rng);
    return d;
}

} // namespace

// Builds the renderer once per engine directory and keeps ownership, so callers must not delete
// the pointer. One that is not ok stays cached too: later calls give null again without reloading.
idcardgen::RegionalRenderer* Regional(Renderers& renderers)
{
    static std::map<std::string, std::unique_ptr<idcardgen::RegionalRenderer>> built;
    std::unique_ptr<idcardgen::RegionalRenderer>& r = built[renderers.EngineDir()];
    if (!r)
        r = std::make_unique<idcardgen::RegionalRenderer>(renderers.EngineDir());
    return r->ok() ? r.get() : nullptr;
}

dictgen::GreyImage RegionalPage(idcardgen::RegionalRenderer& regional, Card card, const idcardgen::RegionalText& text,
                                std::mt19937& rng)
{
    // Starts from the plain design and sets just these three; the print as a whole shifts more
    // than the single elements.
    idcardgen::Variation v;
    v.printJitter = 1.0;
    v.elementJitter = 0.5;
    v.pattern = true;
    return regional.Page(card, text, v, rng);
}

RenderedDocument RenderHongKongCard(Renderers& r, std::mt19937& rng)
{
    idcardgen::RegionalText t;
    RenderedDocument d = Shot(r, Card::HongKong, rng, t);
    d.fields = {{L"中文姓名", t.chineseName}, {L"英文姓名", t.latinName}, {L"電碼", t.codes},
                {L"出生日期", t.birth},       {L"性別", t.sex},           {L"符號", t.symbols},
                {L"簽發日期", t.issue},       {L"身份證號碼", t.number}};
    return d;
}

RenderedDocument RenderMacauCard(Renderers& r, std::mt19937& rng)
{
    idcardgen::RegionalText t;
    RenderedDocument d = Shot(r, Card::Macau, rng, t);
    d.fields = {{L"中文姓名", t.chineseName}, {L"葡文姓名", t.latinName}, {L"出生日期", t.birth}, {L"性別", t.sex},
                {L"簽發日期", t.issue},       {L"身份證編號", t.number}};
    return d;
}

RenderedDocument RenderTaiwanCard(Renderers& r, std::mt19937& rng)
{
    idcardgen::RegionalText t;
    RenderedDocument d = Shot(r, Card::Taiwan, rng, t);
    d.fields = {{L"姓名", t.chineseName},
                {L"出生年月日", t.birth},
                {L"性別", t.sex},
                {L"發證日期", t.issue},
                {L"統一編號", t.number}};
    return d;
}

RenderedDocument RenderThaiCard(Renderers& r, std::mt19937& rng)
{
    idcardgen::RegionalText t;
    RenderedDocument d = Shot(r, Card::Thailand, rng, t);
    // The truth follows the print, not the bare digits: 1234567890123 is listed as "1 2345 67890
    // 12 3", and the title joins the given name, as in "Mr. Somchai".
    d.fields = {{L"Identification Number", idcardgen::ThaiPrintedNumber(t.number)},
                {L"Name", t.title + L" " + t.givenName},
                {L"Last name", t.lastName},
                {L"Date of Birth", t.birth},
                {L"Date of Issue", t.issue},
                {L"Date of Expiry", t.expiry}};
    return d;
}

} // namespace idcardrender
