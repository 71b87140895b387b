/*
 * Paints the front and the back of the card, each on a new sheet: the background first, then text
 * and pictures over it, then Finish makes the returned image. Positions are worked out in
 * millimetres and multiplied by s, the pixels per millimetre, for direct calls to faces.fonts,
 * while type sizes are held in pixels. Several positions derive from earlier ones, such as the end
 * of the year or the photo's left edge, so the steps can't be freely reordered. Each draw also
 * moves the shared generator on, so adding one changes what follows for the same seed.
 */
#include "Card.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cardshots {

namespace {

// A pale wall with towers winding across the back.
void GreatWall(Rng& rng, Sheet& sh, const cv::Scalar& ink)
{
    // Wall and towers go into one 8-bit layer that is blended once at the end. A tower therefore
    // replaces the wall's 150 with its own 200 where they overlap, instead of inking the spot
    // twice.
    cv::Mat layer = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    const double base = rng.Real(26.0, 34.0), amp = rng.Real(2.0, 6.0), len = rng.Real(40.0, 90.0);
    const double ph = rng.Real(0.0, 2 * kPi);
    std::vector<cv::Point> outline;
    const double step = 1.2;
    int n = 0;
    // The upper edge runs left to right, two points per 1.2 mm step to make flat tops. The parity
    // of n puts them 1.6 or 1.0 mm above the centre line in turn, which gives battlements 0.6 mm
    // high.
    for (double x = 0.0; x <= kCardWidthMm + step; x += step, ++n) {
        const double y = base + amp * std::sin(2 * kPi * x / len + ph);
        const double top = y - (n % 2 == 0 ? 1.6 : 1.0);
        outline.push_back(sh.Pi(x, top));
        outline.push_back(sh.Pi(x + step, top));
    }
    // The lower edge is walked right to left so that the outline closes as a simple band; walked
    // left to right it would cross itself.
    for (double x = kCardWidthMm + step; x >= 0.0; x -= step)
        outline.push_back(sh.Pi(x, base + amp * std::sin(2 * kPi * x / len + ph) + 2.5));
    cv::fillPoly(layer, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(150), cv::LINE_AA);
    for (int t = 0; t < 4; ++t) {
        const double x = rng.Real(8.0, 78.0);
        // The same sine as the wall's centre line, so a tower stands on the wall wherever x falls.
        const double y = base + amp * std::sin(2 * kPi * x / len + ph);
        cv::rectangle(layer, sh.Pi(x - 1.8, y - 6.0), sh.Pi(x + 1.8, y + 2.0), cv::Scalar(200), -1, cv::LINE_AA);
    }
    BlendInk(sh.bgr, layer, ink, rng.Real(0.2, 0.35));
}

} // namespace

CardImage DrawFrontSide(Rng& rng, FaceSet& faces, const FrontContent& c, double s)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, cv::Scalar(236, 242, 228), 8), Tint(rng, cv::Scalar(230, 236, 246), 8));
    SecurityBackground(rng, sh,
                       {Tint(rng, cv::Scalar(200, 190, 120), 25), Tint(rng, cv::Scalar(190, 160, 230), 25),
                        Tint(rng, cv::Scalar(170, 215, 160), 25)},
                       false);

    // The strings gather the characters that the label and value styles will print, and
    // ChooseStyles gets them with the faces. Text added to this side in either style belongs here
    // too.
    const std::string labels = "姓名性别民族出生住址公民身份号码";
    const std::string values = c.name + c.sex + c.ethnic + "年月日" + c.Address() + "0123456789";
    SideStyles st = ChooseStyles(rng, faces, labels, values, s, true);

    // The layout: a column of labels on the left, the values beside them, rows a little over 5 mm apart.
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    // dx and dy shift the layout as a whole, while the further jitter moves single items. Without
    // jitter the four rows lie at 8.7, 14.2, 19.7 and 25.2 mm.
    const double labelX = 5.9 + dx + Jitter(rng, 0.3, 0.6);
    const double valueX = 16.4 + dx + Jitter(rng, 0.4, 1.0);
    const double pitch = 5.5 + Jitter(rng, 0.2, 0.4);
    const double row0 = 8.7 + dy + Jitter(rng, 0.3, 0.6);
    const double spread = rng.Real(0.3, 0.75);
    const double rowName = row0, rowSex = row0 + pitch, rowBirth = row0 + 2 * pitch, rowAddr = row0 + 3 * pitch;

    DrawLabel(faces.fonts, sh, st.label, "姓名", labelX, rowName, spread);
    DrawLabel(faces.fonts, sh, st.label, "性别", labelX, rowSex, spread);
    DrawLabel(faces.fonts, sh, st.label, "出生", labelX, rowBirth, spread);
    DrawLabel(faces.fonts, sh, st.label, "住址", labelX, rowAddr, spread);
    const double ethnicLabelX = valueX + 8.6 + Jitter(rng, 0.4, 1.0);
    DrawLabel(faces.fonts, sh, st.label, "民族", ethnicLabelX, rowSex, spread);

    // Rows are centre heights but text is placed by its top. The em is in pixels, so it is divided
    // by s before half of it is taken off in millimetres.
    const auto top = [&](double centre) { return centre - st.value.em / s * 0.5; };
    TextStyle name = st.value;
    name.spacing = rng.Chance(0.3) ? rng.Real(0.0, 0.15) * name.em : 0.0;
    DrawFitted(faces.fonts, sh, name, c.name, valueX, top(rowName), 32.0);
    faces.fonts.Draw(sh.bgr, st.value, c.sex, valueX * s, top(rowSex) * s);
    const double ethnicX = ethnicLabelX + 8.4 + Jitter(rng, 0.4, 1.0);
    DrawFitted(faces.fonts, sh, st.value, c.ethnic, ethnicX, top(rowSex), 50.0 - ethnicX);

    // Birth: year, 年, month, 月, day, 日 at places of their own, the numbers centred in their slots.
    TextStyle num = st.value;
    // Only the numbers of the date change to the other face, at 95% size; 年, 月 and 日 keep
    // st.value. The index 3 means faces.digits must hold at least four entries.
    if (rng.Chance(0.3) && faces.digits[2] >= 0) {
        num.face = faces.digits[rng.Chance(0.5) ? 2 : 3];
        num.em *= 0.95;
    }
    // Draw's result is used as the x in pixels where the text ended, so 年 follows the year's real
    // width in whichever face was picked.
    const double yearEnd =
        faces.fonts.Draw(sh.bgr, num, std::to_string(c.birth.year), valueX * s, top(rowBirth) * s) / s;
    const double gap = 1.0 + Jitter(rng, 0.3, 0.6);
    const double nianX = yearEnd + gap;
    faces.fonts.Draw(sh.bgr, st.value, "年", nianX * s, top(rowBirth) * s);
    const double slot = 5.0 + Jitter(rng, 0.3, 0.6);
    const double charW = st.value.em / s;
    // Centres a number in a slot and returns the slot's right end, where the next character goes.
    // In a 5.0 mm slot a number 2.0 mm wide starts 1.5 mm in, so one and two digits leave the
    // following character in the same place.
    const auto slotted = [&](int v, double from) {
        const std::string t = std::to_string(v);
        const double w = faces.fonts.Width(num, t) / s;
        faces.fonts.Draw(sh.bgr, num, t, (from + (slot - w) * 0.5) * s, top(rowBirth) * s);
        return from + slot;
    };
    const double yueX = slotted(c.birth.month, nianX + charW);
    faces.fonts.Draw(sh.bgr, st.value, "月", yueX * s, top(rowBirth) * s);
    const double riX = slotted(c.birth.day, yueX + charW);
    faces.fonts.Draw(sh.bgr, st.value, "日", riX * s, top(rowBirth) * s);

    // The address over up to three lines, wrapping short of the photo.
    const double photoX = 52.0 + Jitter(rng, 0.5, 1.2);
    // photoX is fixed before the address because the lines must end 1.5 to 3.0 mm left of it; the
    // portrait below uses the same value.
    const double addrRight = photoX - 1.5 - rng.Real(0.0, 1.5);
    const double linePitch = 4.4 + Jitter(rng, 0.15, 0.35);
    // WrapLines takes its width in pixels, DrawFitted in millimetres, hence the factor s here and
    // not below.
    const auto lines = WrapLines(faces.fonts, st.value, c.Address(), (addrRight - valueX) * s, 3);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawFitted(faces.fonts, sh, st.value, lines[i], valueX, top(rowAddr + i * linePitch), addrRight - valueX);

    // The number line at the bottom.
    const double numRow = 47.3 + dy * 0.5 + Jitter(rng, 0.4, 0.9);
    TextStyle numberLabel = st.label;
    numberLabel.spacing = rng.Real(0.0, 0.12) * numberLabel.em;
    // DrawLabel takes the spread as a share of the em, so the pixel spacing is divided back.
    DrawLabel(faces.fonts, sh, numberLabel, "公民身份号码", labelX, numRow, numberLabel.spacing / numberLabel.em);
    TextStyle digits = st.value;
    digits.face =
        ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, faces.ming);
    digits.em = (3.7 + Jitter(rng, 0.15, 0.35)) * s;
    digits.embolden = rng.Real(0.03, 0.09) * s;
    digits.color = ValueInk(rng);
    const double numX = 28.0 + dx * 0.5 + Jitter(rng, 0.5, 1.2);
    const double numWidth = 49.5 + Jitter(rng, 1.0, 2.0);
    // The spacing is zeroed before measuring so that Width gives the bare text. What is left of
    // the target width is shared among the 17 gaps of 18 characters: 495 px wanted and 325 px
    // natural give 10 px each. A number already too wide gets no spacing rather than a negative
    // one.
    digits.spacing = 0.0;
    const double natural = faces.fonts.Width(digits, c.number);
    digits.spacing = std::max(0.0, (numWidth * s - natural) / 17.0);
    faces.fonts.Draw(sh.bgr, digits, c.number, numX * s, (numRow - digits.em / s * 0.55) * s);

    const double photoW = 26.0 + Jitter(rng, 0.4, 0.8), photoH = 32.0 + Jitter(rng, 0.4, 0.8);
    Portrait(rng, sh, cv::Rect2d(photoX, 5.6 + dy * 0.5 + Jitter(rng, 0.4, 0.8), photoW, photoH));
    return Finish(rng, sh);
}

CardImage DrawBackSide(Rng& rng, FaceSet& faces, const BackContent& c, double s)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, cv::Scalar(232, 236, 240), 8), Tint(rng, cv::Scalar(222, 232, 244), 8));
    SecurityBackground(rng, sh, {Tint(rng, cv::Scalar(210, 180, 140), 25), Tint(rng, cv::Scalar(180, 170, 230), 25)},
                       true);
    // The wall is painted before the emblem and the text, so both lie over it.
    GreatWall(rng, sh, Tint(rng, cv::Scalar(170, 150, 140), 20));

    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    Emblem(rng, sh, {13.2 + dx + Jitter(rng, 0.4, 0.8), 13.6 + dy + Jitter(rng, 0.4, 0.8)},
           7.4 + Jitter(rng, 0.3, 0.6));

    // The title in two lines, each spread over the width right of the emblem.
    TextStyle title;
    // All faces of faces.hei weigh the same, and the list must not be empty because front() is
    // taken from it. The whole title is passed, as its second line may keep this face.
    title.face = ChooseFace(rng, faces.fonts, faces.hei, std::vector<double>(faces.hei.size(), 1.0),
                            "中华人民共和国居民身份证", faces.hei.front());
    title.color = Tint(rng, cv::Scalar(35, 30, 30), 12);
    title.embolden = rng.Real(0.05, 0.15) * s;
    const double titleX = 27.5 + dx + Jitter(rng, 0.5, 1.0);
    const double titleRight = 79.0 + dx + Jitter(rng, 0.5, 1.0);
    title.em = (4.6 + Jitter(rng, 0.2, 0.4)) * s;
    const std::string line1 = "中华人民共和国";
    title.spacing = 0.0;
    // Seven characters have six gaps, which take up the width the text leaves between titleX and
    // titleRight.
    title.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title, line1)) / 6.0);
    faces.fonts.Draw(sh.bgr, title, line1, titleX * s, (7.6 + dy + Jitter(rng, 0.3, 0.6)) * s);
    TextStyle title2 = title;
    title2.em = (7.0 + Jitter(rng, 0.3, 0.5)) * s;
    if (rng.Chance(0.5))
        title2.face = faces.ming;
    const std::string line2 = "居民身份证";
    // title2 is a copy and still carries the first line's spacing, which would be counted in the
    // measured width if it were not cleared. Its five characters have four gaps.
    title2.spacing = 0.0;
    title2.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title2, line2)) / 4.0);
    faces.fonts.Draw(sh.bgr, title2, line2, titleX * s, (16.0 + dy + Jitter(rng, 0.3, 0.6)) * s);

    const std::string values = c.authority + c.PeriodText();
    SideStyles st = ChooseStyles(rng, faces, "签发机关有效期限", values, s, false);
    const double labelX = 14.6 + dx + Jitter(rng, 0.4, 0.8);
    const double valueX = 29.0 + dx + Jitter(rng, 0.5, 1.0);
    const double rowAuth = 40.6 + dy + Jitter(rng, 0.4, 0.8);
    const double rowValid = rowAuth + 6.4 + Jitter(rng, 0.3, 0.6);
    const double spread = rng.Real(0.0, 0.3);
    DrawLabel(faces.fonts, sh, st.label, "签发机关", labelX, rowAuth, spread);
    DrawLabel(faces.fonts, sh, st.label, "有效期限", labelX, rowValid, spread);
    const auto top = [&](double centre) { return centre - st.value.em / s * 0.5; };
    DrawFitted(faces.fonts, sh, st.value, c.authority, valueX, top(rowAuth), 82.0 - valueX);
    TextStyle period = st.value;
    // The period is drawn in one call with one face, so a long-term card, whose text ends in 长期,
    // stays with the value face instead of a digit face.
    if (rng.Chance(0.25) && faces.digits[2] >= 0 && !c.longTerm)
        period.face = faces.digits[rng.Chance(0.5) ? 2 : 3];
    DrawFitted(faces.fonts, sh, period, c.PeriodText(), valueX, top(rowValid), 82.0 - valueX);
    return Finish(rng, sh);
}

} // namespace cardshots
