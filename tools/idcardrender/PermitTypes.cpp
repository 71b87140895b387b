#include "PermitTypes.h"

#include "PermitGen.h"

#include <map>
#include <memory>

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

} // namespace

RenderedDocument ResidenceFront(Renderers& r, std::mt19937& rng)
{
    idcardgen::PermitRenderer& permits = Renderer(r);
    const idcardgen::PermitText t = permits.Draw(AnyRegion(rng), rng);
    RenderedDocument d;
    d.photo = idcardgen::Shoot(permits.ResidenceFront(t, idcardgen::VariedDrawing(), rng), false, rng);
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
    d.photo = idcardgen::Shoot(permits.ResidenceBack(t, idcardgen::VariedDrawing(), rng), false, rng);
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
    d.photo = idcardgen::Shoot(permits.HongKongMacauPermit(t, idcardgen::VariedDrawing(), rng), false, rng);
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
    d.photo = idcardgen::Shoot(permits.TaiwanPermit(t, idcardgen::VariedDrawing(), rng), false, rng);
    d.fields = {{L"姓名", t.travelName},         {L"英文姓名", t.latinName},
                {L"出生日期", t.travelBirth},    {L"性别", t.sex},
                {L"有效期限", t.travelValidity}, {L"签发机关", t.travelAuthority},
                {L"签发地点", t.issuePlace},     {L"换证次数", t.travelCount},
                {L"证件号码", t.travelNumber}};
    return d;
}

} // namespace idcardrender::permits
