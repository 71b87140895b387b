/*
 * Builds random but self-consistent permits and pairs the text rows printed on each card with a
 * function that draws it at a given scale. DrawPermitHolder invents the person, the three builders
 * at the end format that person's values, and the Draw functions lay them out in millimetres on a
 * PermitSheet. The holder generator decides what a card says and the look generator how it
 * appears, so wording and appearance vary separately. The draw functions keep references to the
 * look generator and the faces, so both must outlive the returned Document.
 */
#include "Permit.h"

#include <algorithm>

namespace cardshots {

namespace {

// Moves 29 February to the 28th without asking whether the target year is a leap year, so the
// result exists in any year: 29 February 2020 plus 5 gives 28 February 2025.
Date YearsLater(const Date& d, int years)
{
    Date e{d.year + years, d.month, d.day};
    if (e.month == 2 && e.day == 29)
        e.day = 28;
    return e;
}

// Issue and expiry of a permit: 10 years for an adult, 5 under 18, issued 2013-2025 after the holder's birth.
void IssuePeriod(Rng& rng, const Date& birth, int fromYear, Date& issue, Date& expiry)
{
    // With births up to 2012, birth.year + 1 is at most 2013, so the range up to 2025 is never
    // empty for the starting years the builders pass.
    issue = RandomDate(rng, std::max(fromYear, birth.year + 1), 2025);
    // The leap day goes before the expiry is derived; otherwise the period would start on the 29th
    // and end on the 28th.
    if (issue.month == 2 && issue.day == 29)
        issue.day = 28;
    // Age here is the difference of calendar years, with month and day ignored: a birth in 2000
    // and an issue in 2018 count as 18 and give ten years.
    expiry = YearsLater(issue, issue.year - birth.year >= 18 ? 10 : 5);
}

// The builders store this text once and use it for both the truth rows and the drawing, so the two
// cannot differ.
std::string PeriodText(const Date& issue, const Date& expiry)
{
    return DotDate(issue) + "-" + DotDate(expiry);
}

// The permits' ground: pale paper under fine waves and a rosette in two inks of the document's own colours.
Sheet PermitSheet(Rng& rng, double s, cv::Scalar paper, const std::vector<cv::Scalar>& inks, bool rosette)
{
    // The second ground colour is the paper raised by 6 in three channels, for example 238, 240,
    // 232 to 244, 246, 238. The papers used here stay below 255 after the step.
    Sheet sh = NewSheet(rng, s, Tint(rng, paper, 8), Tint(rng, paper + cv::Scalar(6, 6, 6), 8));
    std::vector<cv::Scalar> tinted;
    for (const cv::Scalar& ink : inks)
        tinted.push_back(Tint(rng, ink, 25));
    // The pattern goes on before the callers draw any text, so that lettering lies over it.
    SecurityBackground(rng, sh, tinted, rosette);
    return sh;
}

// Turns a row's centre into the top of the em box, in millimetres. The em is in pixels, hence the
// division by s: an em of 56 at s = 20 is 2.8 mm, so a row centred on 13.8 starts at 12.4.
const auto kTop = [](const TextStyle& t, double centreMm, double s) { return centreMm - t.em / s * 0.5; };

// The residence permit's front: the identity card's fields without the ethnic group.
CardImage DrawResidenceFront(Rng& rng, FaceSet& faces, const PermitHolder& h, double s)
{
    Sheet sh = PermitSheet(rng, s, cv::Scalar(238, 240, 232),
                           {cv::Scalar(160, 200, 230), cv::Scalar(220, 190, 160), cv::Scalar(190, 220, 200)}, false);
    const std::string name = h.name.Simplified();
    // The value style is chosen against the characters this side prints with it: name, address,
    // sex, date marks, digits and the X a number can end in. A new kind of value needs its
    // characters added here.
    const std::string values = name + "男女年月日" + h.address + "0123456789X";
    SideStyles st = ChooseStyles(rng, faces, "姓名性别出生住址公民身份号码", values, s, true);
    auto& fonts = faces.fonts;
    // One offset moves the side as a whole, and the columns and rows add smaller ones of their
    // own. Fields therefore shift together instead of scattering.
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    const double labelX = 5.6 + dx + Jitter(rng, 0.3, 0.6);
    const double valueX = 16.0 + dx + Jitter(rng, 0.4, 1.0);
    const double pitch = 6.2 + Jitter(rng, 0.2, 0.4);
    const double row0 = 9.0 + dy + Jitter(rng, 0.3, 0.6);
    const double spread = rng.Real(0.3, 0.75);
    DrawLabel(fonts, sh, st.label, "姓名", labelX, row0, spread);
    DrawLabel(fonts, sh, st.label, "性别", labelX, row0 + pitch, spread);
    DrawLabel(fonts, sh, st.label, "出生", labelX, row0 + 2 * pitch, spread);
    DrawLabel(fonts, sh, st.label, "住址", labelX, row0 + 3 * pitch, spread);
    DrawFitted(fonts, sh, st.value, name, valueX, kTop(st.value, row0, s), 32.0);
    // fonts.Draw works in pixels while DrawFitted takes millimetres, so both coordinates are
    // multiplied by s here. A single character needs no width limit.
    fonts.Draw(sh.bgr, st.value, h.male ? "男" : "女", valueX * s, kTop(st.value, row0 + pitch, s) * s);
    // The birth date as one run with its characters, the numbers unpadded.
    const std::string birth =
        std::to_string(h.birth.year) + "年" + std::to_string(h.birth.month) + "月" + std::to_string(h.birth.day) + "日";
    // A copy, so that the random spacing of the date does not reach the address lines, which still
    // use st.value.
    TextStyle date = st.value;
    date.spacing = rng.Real(0.0, 0.2) * date.em;
    DrawFitted(fonts, sh, date, birth, valueX, kTop(date, row0 + 2 * pitch, s), 34.0);
    const double photoX = 54.0 + Jitter(rng, 0.5, 1.2);
    // The address column ends 1.5 to 3 mm left of the photo, so the photo's position must be
    // settled first.
    const double right = photoX - 1.5 - rng.Real(0.0, 1.5);
    const double linePitch = 4.4 + Jitter(rng, 0.15, 0.35);
    // The wrapping width is in pixels, as the font measures, while the drawing below takes the
    // same width in millimetres. Without jitter a third line is centred on 9.0 + 18.6 + 8.8 = 36.4
    // mm, well above the number's row at 47.5.
    const auto lines = WrapLines(fonts, st.value, h.address, (right - valueX) * s, 3);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawFitted(fonts, sh, st.value, lines[i], valueX, kTop(st.value, row0 + 3 * pitch + i * linePitch, s),
                   right - valueX);
    const double numRow = 47.5 + dy * 0.5 + Jitter(rng, 0.4, 0.9);
    DrawLabel(fonts, sh, st.label, "公民身份号码", labelX, numRow, rng.Real(0.0, 0.12));
    TextStyle digits = st.value;
    digits.face = ChooseFace(rng, fonts, faces.digits, Weights(faces.digits, kDigitWeights), h.number, faces.ming);
    digits.em = (3.6 + Jitter(rng, 0.15, 0.35)) * s;
    const double numX = 29.0 + dx * 0.5 + Jitter(rng, 0.5, 1.2);
    const double natural = fonts.Width(digits, h.number);
    // Eighteen characters have 17 gaps, which share what is missing to a width of about 48 mm: a
    // natural width of 31 mm gives (48 - 31) / 17 = 1 mm per gap. A number already wider gets 0,
    // never a negative spacing.
    digits.spacing = std::max(0.0, ((48.0 + Jitter(rng, 1.0, 2.0)) * s - natural) / 17.0);
    // The factor 0.55 instead of kTop's 0.5 lifts the digits by a twentieth of their em above the
    // row's centre, about 0.18 mm at 3.6 mm.
    fonts.Draw(sh.bgr, digits, h.number, numX * s, (numRow - digits.em / s * 0.55) * s);
    Portrait(rng, sh, cv::Rect2d(photoX, 6.0 + dy * 0.5, 25.0 + Jitter(rng, 0.4, 0.8), 31.0 + Jitter(rng, 0.4, 0.8)));
    return Finish(rng, sh);
}

std::string ResidenceTitle(Region r)
{
    return r == Region::Taiwan ? "台湾居民居住证" : "港澳居民居住证";
}

// The back's values as finished text. ResidencePermit fills them once, and both the truth rows and
// the drawing read them.
struct BackValues
{
    std::string authority, period, pass, issues;
};

CardImage DrawResidenceBack(Rng& rng, FaceSet& faces, const PermitHolder& h, const BackValues& v, double s)
{
    Sheet sh =
        PermitSheet(rng, s, cv::Scalar(236, 236, 240), {cv::Scalar(200, 170, 150), cv::Scalar(160, 190, 230)}, true);
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    Emblem(rng, sh, {12.5 + dx + Jitter(rng, 0.4, 0.8), 12.8 + dy + Jitter(rng, 0.4, 0.8)},
           6.8 + Jitter(rng, 0.3, 0.5));
    TextStyle title;
    const std::string line2 = ResidenceTitle(h.region);
    // The face is chosen against both title lines because title2 below is a copy that keeps it.
    title.face = AnyFace(rng, faces.fonts, faces.hei, "中华人民共和国" + line2, faces.ming);
    title.color = Tint(rng, cv::Scalar(40, 35, 35), 12);
    title.embolden = rng.Real(0.05, 0.12) * s;
    const double titleX = 25.5 + dx + Jitter(rng, 0.5, 1.0), titleRight = 80.0 + dx + Jitter(rng, 0.5, 1.0);
    title.em = (4.2 + Jitter(rng, 0.2, 0.3)) * s;
    // Seven characters have six gaps, which stretch the line from titleX to titleRight. Without
    // jitter that is 54.5 mm; seven square characters of 4.2 mm take 29.4, leaving about 4.2 mm
    // per gap.
    title.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title, "中华人民共和国")) / 6.0);
    faces.fonts.Draw(sh.bgr, title, "中华人民共和国", titleX * s, (6.5 + dy) * s);
    TextStyle title2 = title;
    title2.em = (5.6 + Jitter(rng, 0.2, 0.4)) * s;
    // The copy still carries the first line's spacing, which has to be cleared before Width
    // measures the larger text. Dividing by 6 fits because both residence titles also have seven
    // characters; a title of another length needs another divisor.
    title2.spacing = 0.0;
    title2.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title2, line2)) / 6.0);
    faces.fonts.Draw(sh.bgr, title2, line2, titleX * s, (13.2 + dy) * s);

    SideStyles st = ChooseStyles(rng, faces, "签发机关有效期限通行证号码签发次数",
                                 v.authority + v.period + v.pass + v.issues, s, false);
    const double labelX = 10.5 + dx + Jitter(rng, 0.4, 0.8);
    const double valueX = labelX + 17.5 + Jitter(rng, 0.4, 0.8);
    const double pitch = 5.6 + Jitter(rng, 0.2, 0.3);
    const double row0 = 30.5 + dy + Jitter(rng, 0.4, 0.8);
    const char* labels[] = {"签发机关", "有效期限", "通行证号码", "签发次数"};
    // Runs parallel to labels by index, so the two arrays must keep the same order. The pointers
    // refer to v, which outlives the loop.
    const std::string* values[] = {&v.authority, &v.period, &v.pass, &v.issues};
    for (int i = 0; i < 4; ++i) {
        // The label at index 2 has five characters where the others have four, so it is set
        // without extra spread to stay clear of the value column.
        DrawLabel(faces.fonts, sh, st.label, labels[i], labelX, row0 + i * pitch, i == 2 ? 0.0 : rng.Real(0.0, 0.3));
        TextStyle style = st.value;
        // The issuing office at index 0 is Chinese text and keeps the value face. The other values
        // can switch to a Latin face, each by its own draw, so one card may mix faces.
        if (i > 0 && rng.Chance(0.3))
            style.face = AnyFace(rng, faces.fonts, faces.latin, *values[i], st.value.face);
        DrawFitted(faces.fonts, sh, style, *values[i], valueX, kTop(style, row0 + i * pitch, s), 82.0 - valueX);
    }
    return Finish(rng, sh);
}

// The travel permits' fields right of the photo, as (label, value) on rows, a second pair sharing a row where the
// card prints two.
struct PermitRow
{
    // One or two label and value pairs on a line; a null label2 means there is no second pair. The
    // labels point to string literals, so rows can be copied into a draw function without the
    // pointers going stale.
    const char* label;
    std::string value;
    const char* label2 = nullptr;
    std::string value2{};
};

// A travel permit's truth: its two names, its rows in print order and its number.
TruthRows TravelPermitTruth(const std::string& name, const std::string& latinName, const std::vector<PermitRow>& rows,
                            const std::string& number)
{
    // The rows follow the order of printing, with the number last because it stands under the
    // photo.
    TruthRows truth = {{"姓名", name}, {"英文姓名", latinName}};
    for (const PermitRow& r : rows) {
        truth.emplace_back(r.label, r.value);
        if (r.label2 != nullptr)
            truth.emplace_back(r.label2, r.value2);
    }
    truth.emplace_back("证件号码", number);
    return truth;
}

// Lays out both travel permits from the top down, the running variable row carrying the position
// from line to line. Name, Latin name, rows and number must be the same ones given to
// TravelPermitTruth, or picture and truth drift apart.
CardImage DrawTravelPermit(Rng& rng, FaceSet& faces, const std::string& title, const std::string& english,
                           const std::string& name, const std::string& latin, const std::vector<PermitRow>& rows,
                           const std::string& number, cv::Scalar paper, const std::vector<cv::Scalar>& inks, double s)
{
    Sheet sh = PermitSheet(rng, s, paper, inks, true);
    auto& fonts = faces.fonts;
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    TextStyle t;
    t.face = AnyFace(rng, fonts, faces.hei, title, faces.ming);
    t.em = (3.7 + Jitter(rng, 0.15, 0.3)) * s;
    t.embolden = rng.Real(0.04, 0.1) * s;
    t.color = Tint(rng, cv::Scalar(70, 40, 30), 20);
    t.spacing = rng.Real(0.05, 0.3) * t.em;
    // Measured after em, weight and spacing are set, since they affect the width, and turned into
    // millimetres so that the title can be centred on the card.
    const double tw = fonts.Width(t, title) / s;
    fonts.Draw(sh.bgr, t, title, (kCardWidthMm / 2 + dx - tw / 2) * s, (2.6 + dy) * s);
    TextStyle e = t;
    e.face = AnyFace(rng, fonts, faces.latinBold, english, t.face);
    e.em = (1.45 + Jitter(rng, 0.06, 0.12)) * s;
    e.spacing = 0.0;
    e.embolden = 0.0;
    DrawFitted(fonts, sh, e, english, 4.0 + dx, 7.2 + dy, kCardWidthMm - 8.0);

    std::string values = name + latin + number;
    std::string labels = "姓名";
    for (const PermitRow& r : rows) {
        values += r.value + r.value2;
        // The null test comes first because building a std::string from a null pointer is
        // undefined.
        labels += r.label + std::string(r.label2 != nullptr ? r.label2 : "");
    }
    SideStyles st = ChooseStyles(rng, faces, labels, values, s, false);
    // These sizes replace the ones ChooseStyles set and must come before the copies big, roman and
    // digits, which scale or inherit them.
    st.label.em = (2.1 + Jitter(rng, 0.1, 0.2)) * s;
    st.value.em = (2.8 + Jitter(rng, 0.1, 0.2)) * s;
    const double photoX = 3.8 + dx + Jitter(rng, 0.3, 0.6), photoY = 11.5 + dy + Jitter(rng, 0.3, 0.6);
    const double photoW = 22.0 + Jitter(rng, 0.4, 0.8), photoH = 28.0 + Jitter(rng, 0.4, 0.8);
    // The columns hang on the photo. Without jitter it spans 3.8 to 25.8 mm, labels start at 28.4,
    // values at 38.9 and a second pair at 58.4.
    const double labelX = photoX + photoW + 2.6 + Jitter(rng, 0.3, 0.6);
    const double valueX = labelX + 10.5 + Jitter(rng, 0.3, 0.6);
    const double right = kCardWidthMm - 3.0;
    double row = 13.8 + dy + Jitter(rng, 0.3, 0.5);
    DrawLabel(fonts, sh, st.label, "姓名", labelX, row, 0.0);
    TextStyle big = st.value;
    big.em *= 1.18;
    DrawFitted(fonts, sh, big, name, valueX, kTop(big, row, s), right - valueX);
    row += 4.4 + Jitter(rng, 0.1, 0.2);
    // The Latin name sits below the Chinese one with no label of its own, although the truth calls
    // it 英文姓名.
    TextStyle roman = st.value;
    roman.face = AnyFace(rng, fonts, faces.latin, latin, st.value.face);
    roman.em *= 0.85;
    DrawFitted(fonts, sh, roman, latin, valueX, kTop(roman, row, s), right - valueX);
    const double pitch = 5.4 + Jitter(rng, 0.15, 0.3);
    TextStyle digits = st.value;
    // Decided once per card, so numbers and dates share one face through all rows.
    if (rng.Chance(0.5))
        digits.face = AnyFace(rng, fonts, faces.latin, "0123456789.-", st.value.face);
    // True for text made only of digits, dots and hyphens, such as \"05\", and also for an empty
    // string; \"男\" fails and keeps the Chinese face.
    const auto isDigits = [](const std::string& v) { return v.find_first_not_of("0123456789.-") == std::string::npos; };
    const double secondX = labelX + 30.0 + Jitter(rng, 0.4, 0.8);
    for (const PermitRow& r : rows) {
        // The step comes before the drawing because row still holds the Latin name's line. Without
        // jitter that is 18.2 mm, so four rows fall on 23.6, 29.0, 34.4 and 39.8.
        row += pitch;
        DrawLabel(fonts, sh, st.label, r.label, labelX, row, 0.0);
        const TextStyle& vs = isDigits(r.value) ? digits : st.value;
        // With a second pair on the line, the first value must end 1 mm before the second label,
        // which leaves 58.4 - 1 - 38.9 = 18.5 mm without jitter.
        DrawFitted(fonts, sh, vs, r.value, valueX, kTop(vs, row, s),
                   (r.label2 != nullptr ? secondX - 1.0 : right) - valueX);
        if (r.label2 != nullptr) {
            DrawLabel(fonts, sh, st.label, r.label2, secondX, row, 0.0);
            const double x2 = secondX + 10.5;
            const TextStyle& vs2 = isDigits(r.value2) ? digits : st.value;
            DrawFitted(fonts, sh, vs2, r.value2, x2, kTop(vs2, row, s), right - x2);
        }
    }
    Portrait(rng, sh, cv::Rect2d(photoX, photoY, photoW, photoH));
    // The number under the photo in OCR-B or a plain face, in a dark red.
    TextStyle n = st.value;
    n.face = ChooseFace(rng, fonts, faces.digits, Weights(faces.digits, kDigitWeights), number, faces.ming);
    n.em = (3.4 + Jitter(rng, 0.12, 0.25)) * s;
    n.color = Tint(rng, cv::Scalar(40, 30, 150), 20);
    n.spacing = rng.Real(0.02, 0.15) * n.em;
    // The 34 mm limit reaches past the photo into the label column. That works because, without
    // jitter, the fourth row ends near 41.2 mm and the number starts at 41.7; a fifth row could
    // run into it.
    DrawFitted(fonts, sh, n, number, photoX, photoY + photoH + 2.2 + Jitter(rng, 0.2, 0.4), 34.0);
    return Finish(rng, sh);
}

} // namespace

PermitHolder DrawPermitHolder(Rng& rng, const EngineTables& tables)
{
    PermitHolder h;
    const int r = rng.Int(0, 9);
    // Of the ten equally likely values, 0 to 4 give Hong Kong, 5 and 6 Macau, and 7 to 9 Taiwan.
    h.region = r < 5 ? Region::HongKong : r < 7 ? Region::Macau : Region::Taiwan;
    h.male = rng.Chance(0.5);
    h.name = DrawRegionalName(rng, h.male, tables.codeOf);
    h.birth = RandomDate(rng, 1945, 2012);
    h.place = PickDivision(rng, tables.divisions);
    h.address = h.place.province + h.place.city + h.place.county + HomeStreet(rng, h.place);
    const char* code = h.region == Region::HongKong ? "810000" : h.region == Region::Macau ? "820000" : "830000";
    // Region code, birth and sex go into the number, so they must be drawn before it and not
    // changed afterwards if the card prints it.
    h.number = CitizenNumber(rng, code, h.birth, h.male);
    const std::string digits = DigitString(rng, 8);
    h.passNumber = h.region == Region::HongKong ? "H" + digits : h.region == Region::Macau ? "M" + digits : digits;
    // Half the holders get 0, the rest 1 to 4. The travel permits print this count; the residence
    // permit draws its own.
    h.passIssues = rng.Chance(0.5) ? 0 : rng.Int(1, 4);
    return h;
}

// All draws from holder happen before back is looked at, so two generators in the same state yield
// the front and the back of one person's card. A new draw placed inside a branch would break that.
Document ResidencePermit(bool back, Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    const PermitHolder h = DrawPermitHolder(holder, tables);
    Date issue, expiry;
    IssuePeriod(holder, h.birth, 2018, issue, expiry);
    // Replaces the period by age from IssuePeriod, as this permit runs five years for everyone.
    // The issue is already off 29 February, so day and month carry over unchanged.
    expiry = YearsLater(issue, 5);
    BackValues v{AuthorityOf(h.place), PeriodText(issue, expiry), h.passNumber, Two(holder.Int(1, 3))};
    Document d;
    if (!back) {
        d.rows = {{"姓名", h.name.Simplified()},
                  {"性别", h.male ? "男" : "女"},
                  {"出生", std::to_string(h.birth.year) + "年" + std::to_string(h.birth.month) + "月" +
                               std::to_string(h.birth.day) + "日"},
                  {"住址", h.address},
                  {"公民身份号码", h.number}};
        // The holder is copied but look and faces are held by reference. Drawing advances look, so
        // a second call gives another variant of the same card.
        d.draw = [h, &look, &faces](double s) { return DrawResidenceFront(look, faces, h, s); };
    } else {
        d.rows = {{"签发机关", v.authority}, {"有效期限", v.period}, {"通行证号码", v.pass}, {"签发次数", v.issues}};
        d.draw = [h, v, &look, &faces](double s) { return DrawResidenceBack(look, faces, h, v, s); };
    }
    return d;
}

Document HongKongMacauPermit(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    PermitHolder h = DrawPermitHolder(holder, tables);
    // This permit has no Taiwan form, so such a holder becomes a Hong Kong one: 12345678 turns
    // into H12345678. The residence number keeps its old region code, which does not show because
    // this card does not print it.
    if (h.region == Region::Taiwan) {
        h.region = Region::HongKong;
        h.passNumber = "H" + h.passNumber;
    }
    Date issue, expiry;
    IssuePeriod(holder, h.birth, 2013, issue, expiry);
    const std::string issues = Two(h.passIssues);
    // The number: the letter and eight digits, or on the later cards ten, the last two the issue count.
    const std::string number = holder.Chance(0.5) ? h.passNumber : h.passNumber + issues;
    const std::vector<PermitRow> rows = {{"出生日期", DotDate(h.birth), "性别", h.male ? "男" : "女"},
                                         {"有效期限", PeriodText(issue, expiry)},
                                         {"签发机关", "公安部出入境管理局"},
                                         {"换证次数", issues}};
    Document d;
    d.rows = TravelPermitTruth(h.name.Simplified(), h.name.CantoneseUpper(), rows, number);
    d.draw = [h, rows, number, &look, &faces](double s) {
        return DrawTravelPermit(look, faces, "港澳居民来往内地通行证",
                                "MAINLAND TRAVEL PERMIT FOR HONG KONG AND MACAO RESIDENTS", h.name.Simplified(),
                                h.name.CantoneseUpper(), rows, number, cv::Scalar(240, 236, 226),
                                {cv::Scalar(230, 190, 150), cv::Scalar(200, 200, 230)}, s);
    };
    return d;
}

Document TaiwanPermit(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    PermitHolder h = DrawPermitHolder(holder, tables);
    // Keeps the last eight characters, so the region drawn does not matter: H12345678 and 12345678
    // both give 12345678. The pass number must have at least eight characters, or the offset wraps
    // around.
    const std::string number = h.passNumber.substr(h.passNumber.size() - 8);
    Date issue, expiry;
    IssuePeriod(holder, h.birth, 2015, issue, expiry);
    static const std::vector<std::string> places = {"福建", "厦门", "上海", "北京", "广东", "江苏", "浙江", "海南"};
    const std::vector<PermitRow> rows = {{"出生日期", DotDate(h.birth), "性别", h.male ? "男" : "女"},
                                         {"有效期限", PeriodText(issue, expiry)},
                                         {"签发机关", "公安部出入境管理局"},
                                         {"签发地点", Pick(holder, places), "换证次数", Two(h.passIssues)}};
    Document d;
    d.rows = TravelPermitTruth(h.name.Simplified(), h.name.WadeGiles(), rows, number);
    d.draw = [h, rows, number, &look, &faces](double s) {
        return DrawTravelPermit(look, faces, "台湾居民来往大陆通行证", "MAINLAND TRAVEL PERMIT FOR TAIWAN RESIDENTS",
                                h.name.Simplified(), h.name.WadeGiles(), rows, number, cv::Scalar(236, 240, 236),
                                {cv::Scalar(150, 200, 160), cv::Scalar(220, 190, 200)}, s);
    };
    return d;
}

} // namespace cardshots
