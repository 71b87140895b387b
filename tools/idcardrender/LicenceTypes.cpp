#include "LicenceTypes.h"

#ifdef IDCARD_RENDER_SCENE
#include "IdCardScene.h"

#include <opencv2/imgproc.hpp>
#endif

namespace idcardrender {

namespace {

// The identity card's varied drawing, with the values in the Song (Ming) print the licences fill in.
idcardgen::Variation Drawing()
{
    idcardgen::Variation v = idcardgen::VariedDrawing();
    v.valueFace = idcardgen::Variation::Ming;
    return v;
}

// The page photographed in a scene as the identity card is (a desk, a table, a cloth or a hand, in perspective),
// when the build has the scene photos and flat photos are not asked for; else the page shot filling the frame.
void Photograph(Renderers& r, const dictgen::GreyImage& page, std::mt19937& rng, RenderedDocument& d)
{
#ifdef IDCARD_RENDER_SCENE
    if (r.Scene() != nullptr && !r.Flat()) {
        const cv::Mat grey(page.height, page.width, CV_8UC1, const_cast<uint8_t*>(page.pixels.data()));
        cv::Mat bgr;
        cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
        d.jpeg = idcardgen::PhotographInScene(bgr, rng);
        return;
    }
#endif
    d.photo = idcardgen::Shoot(page, false, rng);
}

} // namespace

RenderedDocument DrivingLicence(Renderers& r, std::mt19937& rng)
{
    const idcardgen::DrivingLicenceText t = r.Licence().DrawDriving(rng);
    RenderedDocument d;
    Photograph(r, r.Licence().DrivingPage(t, Drawing(), rng), rng, d);
    d.fields = {{L"证号", t.number},
                {L"姓名", t.name},
                {L"性别", t.sex},
                {L"国籍", t.nationality},
                {L"住址", t.address},
                {L"出生日期", t.birth},
                {L"初次领证日期", t.firstIssue},
                {L"准驾车型", t.vehicleClass},
                {L"有效期限", t.validFrom + L"至" + t.validTo},
                {L"有效起始日期", t.validFrom},
                {L"有效期至", t.validTo}};
    return d;
}

RenderedDocument DrivingLicenceSecondPage(Renderers& r, std::mt19937& rng)
{
    const idcardgen::DrivingLicenceText t = r.Licence().DrawDriving(rng);
    RenderedDocument d;
    Photograph(r, r.Licence().DrivingSecondPage(t, Drawing(), rng), rng, d);
    d.fields = {{L"证号", t.number}, {L"姓名", t.name}, {L"档案编号", t.fileNumber}};
    return d;
}

RenderedDocument VehicleLicence(Renderers& r, std::mt19937& rng)
{
    const idcardgen::VehicleLicenceText t = r.Licence().DrawVehicle(rng);
    RenderedDocument d;
    Photograph(r, r.Licence().VehiclePage(t, Drawing(), rng), rng, d);
    d.fields = {{L"号牌号码", t.plate},   {L"车辆类型", t.vehicleType}, {L"所有人", t.owner},
                {L"住址", t.address},     {L"使用性质", t.use},         {L"品牌型号", t.brandModel},
                {L"车辆识别代号", t.vin}, {L"发动机号码", t.engine},    {L"注册日期", t.registered},
                {L"发证日期", t.issued}};
    return d;
}

RenderedDocument VehicleLicenceSecondPage(Renderers& r, std::mt19937& rng)
{
    const idcardgen::VehicleLicenceText t = r.Licence().DrawVehicle(rng);
    RenderedDocument d;
    Photograph(r, r.Licence().VehicleSecondPage(t, Drawing(), rng), rng, d);
    d.fields = {{L"号牌号码", t.plate},
                {L"档案编号", t.fileNumber},
                {L"核定载人数", t.passengers},
                {L"总质量", t.totalMass},
                {L"整备质量", t.curbMass}};
    return d;
}

} // namespace idcardrender
