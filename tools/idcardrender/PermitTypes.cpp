#include "PermitTypes.h"

#include "PermitGen.h"

#include <algorithm>
#include <map>
#include <memory>

#ifdef IDCARD_RENDER_SCENE
#include "IdCardScene.h"

#include <opencv2/core.hpp>
#endif

namespace idcardrender::permits {

namespace {

using idcardgen::PermitRegion;

// One permit renderer per engine directory, made on first use.
idcardgen::PermitRenderer& Renderer(Renderers& r)
{
    static std::map<std::string, std::unique_ptr<idcardgen::PermitRenderer>> renderers;
    auto& slot = renderers[r.EngineDir()];
    if (!slot)
        slot = std::make_unique<idcardgen::PermitRenderer>(r.EngineDir());
    return *slot;
}

PermitRegion AnyRegion(std::mt19937& rng)
{
    const PermitRegion regions[] = {PermitRegion::HongKong, PermitRegion::Macau, PermitRegion::Taiwan};
    return regions[rng() % 3];
}

#ifdef IDCARD_RENDER_SCENE
double Uniform(std::mt19937& rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}

// The print in colour: the grey paper (pattern and portrait) takes a pale tint, the labels and titles a coloured
// ink, the values a near-black one, each ink's darkness as its cover. `blueLabels` prints the labels in the
// identity card's blue, else in a dark blue-grey or brown.
cv::Mat Colour(const idcardgen::PermitLayers& l, bool blueLabels, std::mt19937& rng)
{
    const cv::Vec3d tint(Uniform(rng, 0.97, 1.06), Uniform(rng, 0.97, 1.05), Uniform(rng, 0.94, 1.04));
    const double blue = Uniform(rng, 140, 210);
    const cv::Vec3d labelInk = blueLabels ? cv::Vec3d(blue, blue * Uniform(rng, 0.55, 0.75), Uniform(rng, 10, 70))
                               : rng() % 2
                                   ? cv::Vec3d(Uniform(rng, 60, 110), Uniform(rng, 40, 80), Uniform(rng, 20, 60))
                                   : cv::Vec3d(Uniform(rng, 20, 50), Uniform(rng, 40, 70), Uniform(rng, 70, 110));
    const double black = Uniform(rng, 10, 50);
    const cv::Vec3d valueInk(black, black, black + Uniform(rng, 0, 10));
    cv::Mat canvas(l.paper.height, l.paper.width, CV_8UC3);
    for (int y = 0; y < canvas.rows; ++y) {
        cv::Vec3b* row = canvas.ptr<cv::Vec3b>(y);
        for (int x = 0; x < canvas.cols; ++x) {
            cv::Vec3d v;
            for (int c = 0; c < 3; ++c)
                v[c] = std::min(255.0, l.paper.at(x, y) * tint[c] * 1.04);
            for (const auto& [layer, ink] : {std::pair{&l.labels, labelInk}, std::pair{&l.values, valueInk}}) {
                const double a = 1.0 - layer->at(x, y) / 255.0;
                if (a > 0)
                    v = v * (1 - a) + ink * a;
            }
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uint8_t>(v[c]);
        }
    }
    return canvas;
}
#endif

// The page photographed as the identity card is: in colour in a scene when the build has the scene photos and flat
// photos are not asked for, else the grey page shot filling the frame.
template <typename DrawPage>
void Photograph(Renderers& r, const DrawPage& draw, bool blueLabels, std::mt19937& rng, RenderedDocument& d)
{
#ifdef IDCARD_RENDER_SCENE
    if (r.Scene() != nullptr && !r.Flat()) {
        idcardgen::PermitLayers layers;
        draw(&layers);
        d.jpeg = idcardgen::PhotographInScene(Colour(layers, blueLabels, rng), rng);
        return;
    }
#else
    (void)blueLabels;
#endif
    d.photo = idcardgen::Shoot(draw(nullptr), false, rng);
}

} // namespace

RenderedDocument ResidenceFront(Renderers& r, std::mt19937& rng)
{
    idcardgen::PermitRenderer& permits = Renderer(r);
    const idcardgen::PermitText t = permits.Draw(AnyRegion(rng), rng);
    RenderedDocument d;
    Photograph(
        r, [&](idcardgen::PermitLayers* l) { return permits.ResidenceFront(t, idcardgen::VariedDrawing(), rng, l); },
        true, rng, d);
    d.fields = {
        {L"姓名", t.name}, {L"性别", t.sex}, {L"出生", t.birth}, {L"住址", t.address}, {L"公民身份号码", t.number}};
    return d;
}

// The period "2019.03.02-2024.03.02" also gives the issue date and the end of validity, as on the card's back.
RenderedDocument ResidenceBack(Renderers& r, std::mt19937& rng)
{
    idcardgen::PermitRenderer& permits = Renderer(r);
    const idcardgen::PermitText t = permits.Draw(AnyRegion(rng), rng);
    RenderedDocument d;
    Photograph(
        r, [&](idcardgen::PermitLayers* l) { return permits.ResidenceBack(t, idcardgen::VariedDrawing(), rng, l); },
        true, rng, d);
    const size_t dash = t.validity.find(L'-');
    d.fields = {{L"签发机关", t.authority},
                {L"有效期限", t.validity},
                {L"通行证号码", t.passNumber},
                {L"签发次数", t.issueCount},
                {L"签发日期", t.validity.substr(0, dash)},
                {L"有效期至", t.validity.substr(dash + 1)}};
    return d;
}

RenderedDocument HongKongMacau(Renderers& r, std::mt19937& rng)
{
    idcardgen::PermitRenderer& permits = Renderer(r);
    const idcardgen::PermitText t = permits.Draw(rng() % 2 ? PermitRegion::HongKong : PermitRegion::Macau, rng);
    RenderedDocument d;
    Photograph(
        r,
        [&](idcardgen::PermitLayers* l) { return permits.HongKongMacauPermit(t, idcardgen::VariedDrawing(), rng, l); },
        false, rng, d);
    d.fields = {{L"姓名", t.travelName},         {L"英文姓名", t.latinName},
                {L"出生日期", t.travelBirth},    {L"性别", t.sex},
                {L"有效期限", t.travelValidity}, {L"签发机关", t.travelAuthority},
                {L"换证次数", t.travelCount},    {L"证件号码", t.travelNumber}};
    return d;
}

RenderedDocument Taiwan(Renderers& r, std::mt19937& rng)
{
    idcardgen::PermitRenderer& permits = Renderer(r);
    const idcardgen::PermitText t = permits.Draw(PermitRegion::Taiwan, rng);
    RenderedDocument d;
    Photograph(
        r, [&](idcardgen::PermitLayers* l) { return permits.TaiwanPermit(t, idcardgen::VariedDrawing(), rng, l); },
        false, rng, d);
    d.fields = {{L"姓名", t.travelName},         {L"英文姓名", t.latinName},
                {L"出生日期", t.travelBirth},    {L"性别", t.sex},
                {L"有效期限", t.travelValidity}, {L"签发机关", t.travelAuthority},
                {L"签发地点", t.issuePlace},     {L"换证次数", t.travelCount},
                {L"证件号码", t.travelNumber}};
    return d;
}

} // namespace idcardrender::permits
