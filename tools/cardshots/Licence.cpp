/*
 * Makes up the contents of a driving licence or a vehicle licence, lists them as truth rows and
 * draws them as a laminated card. One call first draws the content from the holder generator, then
 * builds the rows from it and stores a closure that paints the same content when a scale is given.
 * Painting goes from the ground through title, labels and values to the seal, the laminate and the
 * final finish, and takes its variation from the look generator. Positions are kept in millimetres
 * and multiplied by the scale at the drawing calls, so the layout does not depend on resolution.
 */
#include "Licence.h"

#include "Numbers.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cardshots {

namespace {

struct Abbreviation
{
    const char* province;
    const char* letter;
};
// Keyed by the full name with its suffix, since the lookup compares whole strings: "河北省" gives
// "冀", while "河北" gives nothing.
const Abbreviation kAbbreviations[] = {
    {"北京市", "京"},          {"天津市", "津"}, {"河北省", "冀"},   {"山西省", "晋"}, {"内蒙古自治区", "蒙"},
    {"辽宁省", "辽"},          {"吉林省", "吉"}, {"黑龙江省", "黑"}, {"上海市", "沪"}, {"江苏省", "苏"},
    {"浙江省", "浙"},          {"安徽省", "皖"}, {"福建省", "闽"},   {"江西省", "赣"}, {"山东省", "鲁"},
    {"河南省", "豫"},          {"湖北省", "鄂"}, {"湖南省", "湘"},   {"广东省", "粤"}, {"广西壮族自治区", "桂"},
    {"海南省", "琼"},          {"重庆市", "渝"}, {"四川省", "川"},   {"贵州省", "贵"}, {"云南省", "云"},
    {"西藏自治区", "藏"},      {"陕西省", "陕"}, {"甘肃省", "甘"},   {"青海省", "青"}, {"宁夏回族自治区", "宁"},
    {"新疆维吾尔自治区", "新"}};

// The characters plates, VINs and engine numbers print: capitals without I and O (and Q in a VIN), digits.
const std::string kPlateLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
// Besides the VIN, this set feeds the made-up model prefixes, the model suffixes and the engine
// numbers, so a change here alters those as well.
const std::string kVinLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";

// Both bounds of Int are inclusive, hence the size minus one. The set must not be empty, or the
// range would run from 0 to -1.
char From(Rng& rng, const std::string& set)
{
    return set[static_cast<size_t>(rng.Int(0, static_cast<int>(set.size()) - 1))];
}

// Moves a date by whole years, keeping month and day so that birthdays and validity periods line
// up.
Date AddYears(const Date& d, int years)
{
    Date e{d.year + years, d.month, d.day};
    // 29 February exists in leap years alone: 2004-02-29 plus 18 years lands in 2022 and becomes
    // 2022-02-28.
    if (e.month == 2 && e.day == 29 && !IsLeapYear(e.year))
        e.day = 28;
    return e;
}

// Draws whole dates again until one falls on or after the given day. From 2024-11-20 with toYear
// 2024, a draw of 2024-03-05 is thrown away and 2024-12-01 is kept. A toYear before the starting
// year is raised to that year, so the range is not reversed.
Date NotBefore(Rng& rng, const Date& from, int toYear)
{
    for (;;) {
        const Date d = RandomDate(rng, from.year, std::max(from.year, toYear));
        if (d.year > from.year || d.month > from.month || (d.month == from.month && d.day >= from.day))
            return d;
    }
}

// The traffic police of the holder's city, as the round seal says it.
std::string SealOf(const Division& d)
{
    // A division without a city level takes the name of the province's own bureau; otherwise the
    // city would be missing from the middle of the text.
    if (d.city.empty())
        return d.province + "公安局交通管理局";
    return d.province + d.city + "公安局交通警察支队";
}

// Call it once per document and keep the result: the address, the seal and the citizen number or
// plate are derived from the same division and have to agree.
Division Place(Rng& rng, const EngineTables& tables)
{
    return PickDivision(rng, tables.divisions);
}

// The clear laminate over the paper: the paper's edge a millimetre or so in, a cooler margin, and a broad sheen
// running across.
void Laminate(Rng& rng, Sheet& sh)
{
    // One inset serves both corners, so the margin is equally wide on the four sides.
    const double inset = rng.Real(0.8, 1.8);
    const cv::Rect paper(sh.Pi(inset, inset), sh.Pi(sh.wMm - inset, sh.hMm - inset));
    // The mask starts full and has the paper's rectangle cut out, which leaves 255 on the margin
    // alone; the tint therefore does not reach the print.
    cv::Mat margin = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    margin.setTo(255);
    cv::rectangle(margin, paper, cv::Scalar(0), -1);
    BlendInk(sh.bgr, margin, Tint(rng, cv::Scalar(225, 225, 220), 10), rng.Real(0.4, 0.8));
    cv::rectangle(sh.bgr, paper, Tint(rng, cv::Scalar(170, 170, 165), 20), std::max(1, static_cast<int>(sh.s * 0.08)),
                  cv::LINE_AA);
    // The sheen is a Gaussian band: angle (in radians) turns it, at places its middle and width is
    // its spread, the last two as fractions of the card's width in pixels.
    const double angle = rng.Real(-0.9, 0.9), at = rng.Real(0.2, 0.8), width = rng.Real(0.08, 0.25);
    const double strength = rng.Real(8.0, 30.0);
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int y = 0; y < sh.bgr.rows; ++y) {
        auto* row = sh.bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < sh.bgr.cols; ++x) {
            // Distance from the middle of the band along its normal. Both x and y are divided by
            // the column count, so the band keeps its angle and width although the card is not
            // square.
            const double u = (x * ca + y * sa) / sh.bgr.cols - at;
            // Strength is the gain in grey levels at the middle. With strength 20 and width 0.1, a
            // pixel at u = 0.1 gains 20 * exp(-0.5), about 12.
            const double g = strength * std::exp(-u * u / (2 * width * width));
            // The same gain on the three channels lightens without adding a hue, and saturate_cast
            // stops at 255 where a plain cast could wrap bright paper round to dark.
            for (int k = 0; k < 3; ++k)
                row[x][k] = cv::saturate_cast<uchar>(row[x][k] + g);
        }
    }
}

// The licences' ground: warm paper with fine pale waves in two inks and a faint rosette.
Sheet LicenceSheet(Rng& rng, double s, cv::Scalar paper)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, paper, 8), Tint(rng, paper + cv::Scalar(4, 4, 4), 8), kLicenceWidthMm,
                        kLicenceHeightMm);
    SecurityBackground(rng, sh, {Tint(rng, cv::Scalar(200, 170, 220), 25), Tint(rng, cv::Scalar(215, 200, 160), 25)},
                       false);
    return sh;
}

// A bilingual label: the Chinese words centred a little above the row's centre, the English under them.
void BilingualLabel(Fonts& fonts, Sheet& sh, const TextStyle& chinese, const TextStyle& english, const std::string& zh,
                    const std::string& en, double xMm, double centreMm)
{
    // The em is in pixels, so dividing by the scale gives millimetres. For a 2.25 mm em the
    // Chinese starts 1.76 mm above the centre and the English 0.54 mm below it.
    const double top = centreMm - chinese.em / sh.s * 0.78;
    fonts.Draw(sh.bgr, chinese, zh, xMm * sh.s, top * sh.s);
    fonts.Draw(sh.bgr, english, en, xMm * sh.s, (top + chinese.em / sh.s * 1.02) * sh.s);
}

// The four styles one licence face is set in; em sizes are in pixels and already include the
// scale.
struct LicenceStyles
{
    TextStyle zh, en, value, digits;
};

// Starts from one common choice of label and value styles and changes size and face from there, so
// colour and the other settings carry over. The two strings must hold the characters about to be
// printed, as the choice of faces is given them to work with.
LicenceStyles PickLicenceStyles(Rng& rng, FaceSet& faces, const std::string& labels, const std::string& values,
                                double s)
{
    LicenceStyles st;
    const SideStyles base = ChooseStyles(rng, faces, labels, values, s, false);
    st.zh = base.label;
    st.zh.em = (2.25 + Jitter(rng, 0.12, 0.25)) * s;
    st.en = base.label;
    st.en.face = AnyFace(rng, faces.fonts, faces.latin, "Valid Period", faces.hei.front());
    st.en.em = (1.25 + Jitter(rng, 0.08, 0.15)) * s;
    st.en.embolden = 0.0;
    st.value = base.value;
    st.value.em = (2.9 + Jitter(rng, 0.12, 0.25)) * s;
    // Copied after the value's size is set, so digits and Chinese values match in size even when
    // the digits get a Latin face below.
    st.digits = st.value;
    if (rng.Chance(0.5))
        st.digits.face = AnyFace(rng, faces.fonts, faces.latin, "0123456789-", st.value.face);
    return st;
}

// Centres the two title lines on the sheet, moved by the dx and dy that the caller also applies to
// its rows, so title and rows shift together.
void Title(Rng& rng, FaceSet& faces, Sheet& sh, const std::string& zh, const std::string& en, double dx, double dy)
{
    TextStyle t;
    t.face = AnyFace(rng, faces.fonts, faces.hei, zh, faces.ming);
    t.em = (3.5 + Jitter(rng, 0.15, 0.3)) * sh.s;
    t.embolden = rng.Real(0.03, 0.1) * sh.s;
    t.color = Tint(rng, cv::Scalar(40, 35, 35), 12);
    const double spread = rng.Real(0.0, 0.35) * t.em;
    t.spacing = spread;
    // Measured once size, weight and spacing are settled, because the text is centred by its
    // width. A 50 mm title with dx 0.5 starts at 44 + 0.5 - 25 = 19.5 mm.
    const double w = faces.fonts.Width(t, zh) / sh.s;
    faces.fonts.Draw(sh.bgr, t, zh, (sh.wMm / 2 + dx - w / 2) * sh.s, (2.4 + dy + Jitter(rng, 0.2, 0.4)) * sh.s);
    // Keeps the colour of the Chinese line, while the wide spacing and the extra weight are reset
    // for the small Latin letters.
    TextStyle e = t;
    e.face = AnyFace(rng, faces.fonts, faces.latin, en, t.face);
    e.em = (1.7 + Jitter(rng, 0.08, 0.15)) * sh.s;
    e.spacing = 0.0;
    e.embolden = 0.0;
    const double ew = faces.fonts.Width(e, en) / sh.s;
    faces.fonts.Draw(sh.bgr, e, en, (sh.wMm / 2 + dx - ew / 2) * sh.s, (6.6 + dy + Jitter(rng, 0.15, 0.3)) * sh.s);
}

// Lays the page out as rows counted down from row0, with the portrait at the right. Without jitter
// the row centres are 12.8, 18.6, 24.4, 34.2, 40.0, 45.8 and 51.6 mm on a 60 mm card. The draws
// from rng follow one another, so adding or moving one changes the look of what comes after it for
// the same seed.
CardImage DrawDriving(Rng& rng, FaceSet& faces, const DrivingContent& c, double s)
{
    Sheet sh = LicenceSheet(rng, s, cv::Scalar(228, 236, 242));
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    Title(rng, faces, sh, "中华人民共和国机动车驾驶证", "Driving License of the People's Republic of China", dx, dy);

    // Besides the fields it lists the characters that dates and periods add ("至", "长期", "年",
    // digits and the dash), so that the face is chosen with them in view.
    const std::string values =
        c.number + c.name + c.sex + c.nationality + c.address + c.vehicleClass + "至长期年0123456789-";
    LicenceStyles st =
        PickLicenceStyles(rng, faces, "证号姓名性别国籍住址出生日期初次领证准驾车型有效期限起始", values, s);
    const double labelX = 4.2 + dx + Jitter(rng, 0.3, 0.6);
    const double valueX = labelX + 15.0 + Jitter(rng, 0.4, 0.9);
    const double pitch = 5.8 + Jitter(rng, 0.15, 0.3);
    const double row0 = 12.8 + dy + Jitter(rng, 0.3, 0.5);
    // Turns a row's centre into the top of its text by going up half an em, so values of different
    // sizes sit on the same centre.
    const auto top = [&](const TextStyle& t, double centre) { return centre - t.em / s * 0.5; };
    auto& fonts = faces.fonts;

    BilingualLabel(fonts, sh, st.zh, st.en, "证号", "License No.", labelX, row0);
    TextStyle number = st.digits;
    number.em *= 1.08;
    number.spacing = rng.Real(0.0, 0.12) * number.em;
    DrawFitted(fonts, sh, number, c.number, valueX, top(number, row0), 50.0);

    const double row1 = row0 + pitch;
    BilingualLabel(fonts, sh, st.zh, st.en, "姓名", "Name", labelX, row1);
    DrawFitted(fonts, sh, st.value, c.name, valueX, top(st.value, row1), 24.0);
    const double sexX = 45.5 + dx + Jitter(rng, 0.4, 0.8);
    BilingualLabel(fonts, sh, st.zh, st.en, "性别", "Sex", sexX, row1);
    fonts.Draw(sh.bgr, st.value, c.sex, (sexX + 7.2) * s, top(st.value, row1) * s);
    const double natX = 62.5 + dx + Jitter(rng, 0.4, 0.8);
    BilingualLabel(fonts, sh, st.zh, st.en, "国籍", "Nationality", natX, row1);
    fonts.Draw(sh.bgr, st.value, c.nationality, (natX + 13.0) * s, top(st.value, row1) * s);

    const double photoX = 63.0 + dx + Jitter(rng, 0.4, 0.8), photoY = row1 + 3.6 + Jitter(rng, 0.2, 0.4);
    const double row2 = row1 + pitch;
    BilingualLabel(fonts, sh, st.zh, st.en, "住址", "Address", labelX, row2);
    // The address must stop short of the photo. Without jitter it has 61.8 - 19.2 = 42.6 mm for a
    // line.
    const double addrRight = photoX - 1.2;
    const double linePitch = 4.0 + Jitter(rng, 0.1, 0.25);
    const auto lines = WrapLines(fonts, st.value, c.address, (addrRight - valueX) * s, 2);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawFitted(fonts, sh, st.value, lines[i], valueX, top(st.value, row2 + i * linePitch), addrRight - valueX);

    // Leaves room for a second address line whether or not the address needs it, so the rows below
    // do not move with its length.
    const double row3 = row2 + linePitch + pitch;
    const double dateX = valueX + 7.0 + Jitter(rng, 0.4, 0.8);
    BilingualLabel(fonts, sh, st.zh, st.en, "出生日期", "Date of Birth", labelX, row3);
    DrawFitted(fonts, sh, st.digits, DashDate(c.birth), dateX, top(st.digits, row3), 30.0);
    const double row4 = row3 + pitch;
    BilingualLabel(fonts, sh, st.zh, st.en, "初次领证日期", "Issue Date", labelX, row4);
    DrawFitted(fonts, sh, st.digits, DashDate(c.firstIssue), dateX, top(st.digits, row4), 30.0);
    const double row5 = row4 + pitch;
    BilingualLabel(fonts, sh, st.zh, st.en, "准驾车型", "Class", labelX, row5);
    DrawFitted(fonts, sh, st.digits, c.vehicleClass, dateX, top(st.digits, row5), 20.0);
    const double row6 = row5 + pitch;
    // The same flag picks the truth rows in DrivingLicence; both places have to change together,
    // or the rows would name fields the card does not show.
    if (c.startAndYears) {
        // The older print: the start of validity and its years side by side on the last row, under the photo.
        BilingualLabel(fonts, sh, st.zh, st.en, "有效起始日期", "Valid From", labelX, row6);
        DrawFitted(fonts, sh, st.digits, DashDate(c.validFrom), dateX, top(st.digits, row6), 24.0);
        const double yearsX = 57.0 + dx + Jitter(rng, 0.4, 0.8);
        BilingualLabel(fonts, sh, st.zh, st.en, "有效期限", "Valid For", yearsX, row6);
        DrawFitted(fonts, sh, st.value, std::to_string(c.years) + "年", yearsX + 11.0, top(st.value, row6), 12.0);
    } else {
        BilingualLabel(fonts, sh, st.zh, st.en, "有效期限", "Valid Period", labelX, row6);
        DrawFitted(fonts, sh, st.digits, c.PeriodText(), dateX, top(st.digits, row6), sh.wMm - dateX - 2.5);
    }
    Portrait(rng, sh, cv::Rect2d(photoX, photoY, 21.0 + Jitter(rng, 0.3, 0.6), 25.5 + Jitter(rng, 0.3, 0.5)));
    // Stamped after the text, so its ink lies over the lower left rows as a real seal's would.
    RoundSeal(rng, faces, sh, {labelX + 9.0 + Jitter(rng, 0.8, 1.5), row5 - 1.0 + Jitter(rng, 0.8, 1.5)},
              8.5 + Jitter(rng, 0.3, 0.6), c.seal);
    // Comes after everything printed, because the sheen has to brighten text, photo and seal along
    // with the paper.
    Laminate(rng, sh);
    return Finish(rng, sh, rng.Real(1.5, 3.0));
}

// Sets seven evenly spaced rows, some split into two columns. Without jitter they run from 13.2 to
// 49.2 mm, 6 mm apart. Unlike on the driving licence, the address gets a single line fitted to the
// full width.
CardImage DrawVehicle(Rng& rng, FaceSet& faces, const VehicleContent& c, double s)
{
    Sheet sh = LicenceSheet(rng, s, cv::Scalar(232, 238, 236));
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    Title(rng, faces, sh, "中华人民共和国机动车行驶证", "Vehicle License of the People's Republic of China", dx, dy);

    const std::string values =
        c.plate + c.vehicleType + c.owner + c.address + c.use + c.brandModel + c.vin + c.engine + "0123456789-";
    LicenceStyles st =
        PickLicenceStyles(rng, faces, "号牌码车辆类型所有人住址使用性质品牌型号识别代发动机注册日期证", values, s);
    const double labelX = 4.0 + dx + Jitter(rng, 0.3, 0.6);
    const double valueX = labelX + 15.5 + Jitter(rng, 0.4, 0.9);
    const double rightLabelX = 45.0 + dx + Jitter(rng, 0.4, 0.8);
    const double rightValueX = rightLabelX + 15.5 + Jitter(rng, 0.3, 0.6);
    const double pitch = 6.0 + Jitter(rng, 0.15, 0.3);
    const double row0 = 13.2 + dy + Jitter(rng, 0.3, 0.5);
    const double right = sh.wMm - 2.5;
    const auto top = [&](const TextStyle& t, double centre) { return centre - t.em / s * 0.5; };
    auto& fonts = faces.fonts;
    // Draws one label and its value. The room for the value is what lies between vx and maxRight:
    // a left column value has about 44 - 19.5 = 24.5 mm, a full row about 66 mm.
    const auto pair = [&](const char* zh, const char* en, const std::string& value, double x, double vx, double row,
                          double maxRight, const TextStyle& style) {
        BilingualLabel(fonts, sh, st.zh, st.en, zh, en, x, row);
        DrawFitted(fonts, sh, style, value, vx, top(style, row), maxRight - vx);
    };
    // The plate begins with a Chinese character, so it takes the value style and not the digits
    // style, whose face may have been picked for digits alone.
    pair("号牌号码", "Plate No.", c.plate, labelX, valueX, row0, rightLabelX - 1.0, st.value);
    pair("车辆类型", "Vehicle Type", c.vehicleType, rightLabelX, rightValueX, row0, right, st.value);
    pair("所有人", "Owner", c.owner, labelX, valueX, row0 + pitch, right, st.value);
    pair("住址", "Address", c.address, labelX, valueX, row0 + 2 * pitch, right, st.value);
    pair("使用性质", "Use Character", c.use, labelX, valueX, row0 + 3 * pitch, rightLabelX - 1.0, st.value);
    pair("品牌型号", "Model", c.brandModel, rightLabelX, rightValueX, row0 + 3 * pitch, right, st.value);
    // One spacing is drawn for both codes, so the VIN and the engine number look printed by the
    // same machine.
    TextStyle code = st.digits;
    code.spacing = rng.Real(0.0, 0.1) * code.em;
    pair("车辆识别代号", "VIN", c.vin, labelX, valueX, row0 + 4 * pitch, right, code);
    pair("发动机号码", "Engine No.", c.engine, labelX, valueX, row0 + 5 * pitch, right, code);
    pair("注册日期", "Register Date", DashDate(c.registered), labelX, valueX, row0 + 6 * pitch, rightLabelX - 1.0,
         st.digits);
    pair("发证日期", "Issue Date", DashDate(c.issued), rightLabelX, rightValueX, row0 + 6 * pitch, right, st.digits);
    RoundSeal(rng, faces, sh, {labelX + 6.5 + Jitter(rng, 0.8, 1.5), row0 + 5.6 * pitch + Jitter(rng, 0.8, 1.5)},
              8.5 + Jitter(rng, 0.3, 0.6), c.seal);
    Laminate(rng, sh);
    return Finish(rng, sh, rng.Real(1.5, 3.0));
}

} // namespace

// Searches the table from the top for an exact match. The empty result is a normal answer which
// the caller has to handle before building a plate.
std::string ProvinceAbbreviation(const std::string& province)
{
    for (const Abbreviation& a : kAbbreviations)
        if (province == a.province)
            return a.letter;
    return "";
}

// Used for the drawn text and for the truth rows alike, so the two cannot differ in form.
std::string DashDate(const Date& d)
{
    return std::to_string(d.year) + "-" + Two(d.month) + "-" + Two(d.day);
}

// Zero years means no end date. From 2012-02-29 with 6 years it gives "2012-02-29至2018-02-28", as
// AddYears moves the leap day.
std::string DrivingContent::PeriodText() const
{
    return DashDate(validFrom) + "至" + (years == 0 ? std::string("长期") : DashDate(AddYears(validFrom, years)));
}

// Draws the fields in order of dependence: division and sex first, then name, birth date and
// number, then the licence dates, which start from the birth date.
DrivingContent DrawDrivingContent(Rng& rng, const EngineTables& tables)
{
    DrivingContent c;
    const Division place = Place(rng, tables);
    const bool male = rng.Chance(0.6);
    c.sex = male ? "男" : "女";
    c.name = ChineseName(rng, male);
    c.nationality = "中国";
    c.birth = RandomDate(rng, 1950, 2003);
    c.address = place.province + place.city + place.county + HomeStreet(rng, place);
    // Built from the division, birth date and sex that the other rows print, so the number agrees
    // with them.
    c.number = CitizenNumber(rng, place.code, c.birth, male);
    // Not before the 18th birthday. The latest birth year is 2003, so that birthday falls in 2021
    // at the latest and leaves room up to 2024.
    c.firstIssue = NotBefore(rng, AddYears(c.birth, 18), 2024);
    // A first licence runs 6 years, the renewals 10 and then long-term.
    const int renewals = rng.Int(0, 2);
    c.validFrom = c.firstIssue;
    c.years = 6;
    // A renewal counts only if it starts by 2024. With two renewals, a first issue in 2000 goes to
    // 2006 (10 years) and 2016 (long-term); one in 2010 goes to 2016 and stops there, since the
    // next would start in 2026.
    for (int i = 0; i < renewals && AddYears(c.validFrom, c.years).year <= 2024; ++i) {
        c.validFrom = AddYears(c.validFrom, c.years);
        c.years = c.years == 6 ? 10 : 0;
        if (c.years == 0)
            break;
    }
    static const std::vector<std::pair<const char*, double>> classes = {
        {"C1", 0.55},  {"C2", 0.15}, {"B2", 0.08}, {"A2", 0.04},   {"A1", 0.03}, {"B1", 0.04},
        {"C1E", 0.03}, {"D", 0.03},  {"E", 0.02},  {"A1A2", 0.01}, {"C3", 0.01}, {"C1D", 0.01}};
    // Filled in the order of the table, so the index PickWeighted returns fits both lists. The
    // weights add up to 1.
    std::vector<double> w;
    for (const auto& k : classes)
        w.push_back(k.second);
    c.vehicleClass = classes[static_cast<size_t>(PickWeighted(rng, w))].first;
    // The older print states a number of years, which a long-term licence does not have, so years
    // of 0 rules it out.
    c.startAndYears = c.years != 0 && c.validFrom.year < 2013 && rng.Chance(0.7);
    c.seal = SealOf(place);
    return c;
}

// Takes plate, address and seal from one division, and ties the issue date and the VIN's model
// year to the registration date.
VehicleContent DrawVehicleContent(Rng& rng, const EngineTables& tables)
{
    VehicleContent c;
    const Division place = Place(rng, tables);
    // The plate: the province, the city's letter (A most often), five characters with at most two letters, or six
    // on a new-energy car (D or F first).
    std::string abbreviation = ProvinceAbbreviation(place.province);
    // The plate needs its first character, so a province the table does not know gets this one.
    if (abbreviation.empty())
        abbreviation = "冀";
    const char city = rng.Chance(0.5) ? 'A' : "BCDEFGHJK"[rng.Int(0, 8)];
    std::string tail;
    if (rng.Chance(0.1)) {
        tail = std::string(1, rng.Chance(0.7) ? 'D' : 'F') + DigitString(rng, 5);
    } else {
        tail = DigitString(rng, 5);
        // Two letters may fall on the same position, which leaves one: "48213" with letters at 1
        // and 3 becomes "4K2M3", with both at 1 "4M213".
        const int letters = rng.Int(0, 2);
        for (int i = 0; i < letters; ++i)
            tail[static_cast<size_t>(rng.Int(0, 4))] = From(rng, kPlateLetters);
    }
    c.plate = abbreviation + std::string(1, city) + tail;

    static const std::vector<std::string> fallbackTypes = {"小型轿车", "小型普通客车", "轻型厢式货车"};
    const auto& types = tables.vehicleTypes.empty() ? fallbackTypes : tables.vehicleTypes;
    // The second chance applies to the remaining 40 percent, so the shares are 60, 16 and 24
    // percent, the last drawn from the list.
    c.vehicleType = rng.Chance(0.6) ? "小型轿车" : rng.Chance(0.4) ? "小型普通客车" : Pick(rng, types);

    if (rng.Chance(0.15)) {
        static const std::vector<std::string> trades = {"物流", "运输", "汽车租赁", "建设", "商贸", "科技"};
        // A division without a city lends the company its province's name, so the owner still
        // begins with a place.
        const std::string town = place.city.empty() ? place.province : place.city;
        c.owner = town + PlaceName(rng, 2) + Pick(rng, trades) + "有限公司";
    } else {
        c.owner = ChineseName(rng, rng.Chance(0.6));
    }
    c.address = place.province + place.city + place.county + HomeStreet(rng, place);
    static const std::vector<std::pair<const char*, double>> uses = {
        {"非营运", 0.75}, {"营运", 0.06}, {"出租客运", 0.04}, {"公路客运", 0.03},
        {"货运", 0.06},   {"租赁", 0.04}, {"警用", 0.02}};
    std::vector<double> w;
    for (const auto& u : uses)
        w.push_back(u.second);
    c.use = uses[static_cast<size_t>(PickWeighted(rng, w))].first;

    // Brand and model: the brand of the list with its model prefix (or a made-up one), a series number and a
    // variant code.
    static const std::vector<std::string> fallbackBrands = {"大众汽车牌SVW", "丰田牌", "本田牌"};
    const std::string line = Pick(rng, tables.brands.empty() ? fallbackBrands : tables.brands);
    // A byte offset, since find works on bytes and the character takes several of them. "大众牌SVW"
    // splits into "大众牌" and "SVW"; a line without "牌" gets it added and has no prefix.
    const size_t pai = line.find("牌");
    const std::string brand = pai == std::string::npos ? line + "牌" : line.substr(0, pai + std::string("牌").size());
    std::string prefix = pai == std::string::npos ? "" : line.substr(pai + std::string("牌").size());
    if (prefix.empty())
        for (int i = rng.Int(2, 3); i > 0; --i)
            prefix += From(rng, kVinLetters);
    // Prefix, one digit from 1 to 7, three or four more digits, then up to three characters: "SVW"
    // + "7" + "183" + "HM" gives "SVW7183HM".
    std::string model = prefix + std::to_string(rng.Int(1, 7)) + DigitString(rng, rng.Int(3, 4));
    for (int i = rng.Int(0, 3); i > 0; --i)
        model += rng.Chance(0.7) ? From(rng, kVinLetters) : static_cast<char>('0' + rng.Int(0, 9));
    c.brandModel = brand + model;

    c.registered = RandomDate(rng, 2005, 2025);
    // Four in five keep the registration date; the others are issued on that day or later, so the
    // card does not show an issue before the registration.
    c.issued = rng.Chance(0.8) ? c.registered : NotBefore(rng, c.registered, 2025);
    // The VIN: a maker's code, five characters of the vehicle, the check digit, the model year (that of the
    // registration or the one before), the plant and six serial digits.
    static const std::vector<std::string> makers = {"LSV", "LFV", "LGB", "LVS", "LBV", "LHG", "LJD", "LSG", "LGW",
                                                    "LDC", "LVH", "LZW", "LNB", "LFM", "LGX", "LB3", "LS5", "LVG",
                                                    "LVV", "LFP", "LBE", "LEN", "LRW", "LSJ", "LMG", "LJ1"};
    std::string vin = Pick(rng, makers);
    for (int i = 0; i < 5; ++i)
        vin += rng.Chance(0.6) ? From(rng, kVinLetters) : static_cast<char>('0' + rng.Int(0, 9));
    // Holds index 8 for the check character, so that what follows lands on its proper place: year
    // at 9, plant at 10, serial at 11 to 16, 17 characters in total.
    vin += '0';
    // A car registered in 2005 may not go back to 2004; the floor keeps the model year within 2005
    // to 2025.
    const int modelYear = std::max(2005, c.registered.year - rng.Int(0, 1));
    vin += VinYearChar(modelYear);
    vin += rng.Chance(0.5) ? From(rng, kVinLetters) : static_cast<char>('0' + rng.Int(0, 9));
    vin += DigitString(rng, 6);
    // Has to come last, because the check character is computed from the finished VIN.
    vin[8] = VinCheckChar(vin);
    c.vin = vin;

    // The engine number: a type code and a serial, or digits only.
    switch (rng.Int(0, 3)) {
    case 0:
        // The leading std::string makes the plus signs join text; two chars added directly would
        // give an integer.
        c.engine = std::string(1, From(rng, kVinLetters)) + From(rng, kVinLetters) + From(rng, kVinLetters) +
                   DigitString(rng, 6);
        break;
    case 1:
        c.engine = DigitString(rng, rng.Int(7, 8));
        break;
    case 2:
        c.engine = std::string(1, From(rng, kVinLetters)) + DigitString(rng, 1) + From(rng, kVinLetters) +
                   From(rng, kVinLetters) + DigitString(rng, 7);
        break;
    default:
        c.engine = DigitString(rng, 2) + From(rng, kVinLetters) + DigitString(rng, 6);
        break;
    }
    c.seal = SealOf(place);
    return c;
}

// Content comes from holder and appearance from look, so however much the drawing consumes, the
// people and numbers that follow stay the same.
Document DrivingLicence(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    const DrivingContent c = DrawDrivingContent(holder, tables);
    Document d;
    d.rows = {{"证号", c.number},
              {"姓名", c.name},
              {"性别", c.sex},
              {"国籍", c.nationality},
              {"住址", c.address},
              {"出生日期", DashDate(c.birth)},
              {"初次领证日期", DashDate(c.firstIssue)},
              {"准驾车型", c.vehicleClass}};
    if (c.startAndYears) {
        d.rows.emplace_back("有效起始日期", DashDate(c.validFrom));
        d.rows.emplace_back("有效期限", std::to_string(c.years) + "年");
    } else {
        d.rows.emplace_back("有效期限", c.PeriodText());
    }
    // The content is copied into the closure, but look and faces are held by reference and must
    // outlive the Document. Drawing advances look, so a second call shows the same fields with
    // other jitter.
    d.draw = [c, &look, &faces](double s) { return DrawDriving(look, faces, c, s); };
    d.sizeMm = {kLicenceWidthMm, kLicenceHeightMm};
    d.folder = true;
    return d;
}

// Works like DrivingLicence with a fixed set of rows, as this page has a single layout. The
// closure again keeps references to look and faces, which must live as long as it may be called.
Document VehicleLicence(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    const VehicleContent c = DrawVehicleContent(holder, tables);
    Document d;
    d.rows = {{"号牌号码", c.plate},
              {"车辆类型", c.vehicleType},
              {"所有人", c.owner},
              {"住址", c.address},
              {"使用性质", c.use},
              {"品牌型号", c.brandModel},
              {"车辆识别代号", c.vin},
              {"发动机号码", c.engine},
              {"注册日期", DashDate(c.registered)},
              {"发证日期", DashDate(c.issued)}};
    d.draw = [c, &look, &faces](double s) { return DrawVehicle(look, faces, c, s); };
    d.sizeMm = {kLicenceWidthMm, kLicenceHeightMm};
    d.folder = true;
    return d;
}

} // namespace cardshots
