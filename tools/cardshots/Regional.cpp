/*
 * Builds random identity cards of Hong Kong, Macau, Taiwan and Thailand, each as a list of the
 * texts printed and a function that draws them. A Card function draws the person from the holder
 * generator, formats the values into a small struct and copies that struct into the draw function,
 * which takes layout and colour variation from the look generator. Truth and picture read the same
 * struct and the same date helpers, so a change of format reaches both. Positions are in
 * millimetres and become pixels through the scale s. The look generator and the faces are kept by
 * reference and must outlive the Document.
 */
#include "Regional.h"

#include "Names.h"
#include "Numbers.h"

#include <algorithm>

namespace cardshots {

namespace {

// "01-01-1990"
std::string DayMonthYear(const Date& d)
{
    // Day and month take two places each, so the year starts at index 6. Callers rely on this when
    // they shorten it with erase(6, 2): 01-01-1990 becomes 01-01-90.
    return Two(d.day) + "-" + Two(d.month) + "-" + std::to_string(d.year);
}

// Two ground colours and the inks are varied a little per card, and the pattern is laid down
// before any text. Unlike the permits' sheet, this one has no switch for the last
// SecurityBackground argument.
Sheet RegionalSheet(Rng& rng, double s, cv::Scalar top, cv::Scalar middle, const std::vector<cv::Scalar>& inks)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, top, 8), Tint(rng, middle, 8));
    std::vector<cv::Scalar> tinted;
    for (const cv::Scalar& ink : inks)
        tinted.push_back(Tint(rng, ink, 25));
    SecurityBackground(rng, sh, tinted, true);
    return sh;
}

// Sizes and weights come in millimetres and are stored in pixels: 3.2 mm at s = 20 gives an em of
// 64. Spacing keeps its default, so callers that want some set it afterwards.
TextStyle Style(int face, double emMm, double s, cv::Scalar color, double embolden = 0.0)
{
    TextStyle t;
    t.face = face;
    t.em = emMm * s;
    t.color = color;
    t.embolden = embolden * s;
    return t;
}

// Draws text with the em box's centre on centreMm, condensed to maxWidthMm; returns the pen's end.
double At(FaceSet& faces, Sheet& sh, const TextStyle& t, const std::string& text, double x, double centre,
          double maxWidth = 80.0)
{
    // The em is divided by the sheet's own scale, so a style must be made with the same s as the
    // sheet or the text leaves its row. The returned end is in millimetres too and can serve
    // directly as the next text's start.
    return DrawFitted(faces.fonts, sh, t, text, x, centre - t.em / sh.s * 0.5, maxWidth);
}

// What one card prints, apart from the dates and the name, which are formatted when drawn. The
// draw function keeps a copy, so it does not depend on the builder's locals.
struct HongKong
{
    RegionalName name;
    bool male = true;
    Date birth, issue;
    std::string codes, symbols, firstRegistered, number;
};

// Fills the left side from top to bottom on fixed rows that share dy, then places the photo and
// the number at the right. The value returned by At chains texts whose widths vary with the face.
CardImage DrawHongKong(Rng& rng, FaceSet& faces, const HongKong& c, double s)
{
    Sheet sh = RegionalSheet(rng, s, cv::Scalar(235, 225, 240), cv::Scalar(240, 238, 230),
                             {cv::Scalar(220, 170, 200), cv::Scalar(150, 200, 220), cv::Scalar(200, 210, 160)});
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    const std::string zh = c.name.Traditional();
    // One face prints the name and the Chinese labels, so it is chosen against both together.
    const int trad =
        AnyFace(rng, faces.fonts, faces.traditional, zh + "香港永久性居民身份證出生日期簽發男女", faces.ming);
    const int latin = AnyFace(rng, faces.fonts, faces.latin, "HONG KONG", faces.ming);
    // Each choice hands the next a fallback: bold falls back to latin, and latin to ming.
    const int bold = AnyFace(rng, faces.fonts, faces.latinBold, "HONG KONG", latin);
    const cv::Scalar ink = ValueInk(rng), labelInk = Tint(rng, cv::Scalar(90, 60, 60), 20);
    const double x = 4.5 + dx + Jitter(rng, 0.3, 0.6);
    At(faces, sh, Style(trad, 3.2 + Jitter(rng, 0.1, 0.2), s, labelInk, 0.05), "香港永久性居民身份證", x, 4.6 + dy);
    At(faces, sh, Style(bold, 1.9 + Jitter(rng, 0.08, 0.15), s, labelInk), "HONG KONG PERMANENT IDENTITY CARD", x,
       8.4 + dy, 52.0);
    At(faces, sh, Style(trad, 4.3 + Jitter(rng, 0.15, 0.3), s, ink, 0.06), zh, x, 14.0 + dy, 40.0);
    At(faces, sh, Style(bold, 2.7 + Jitter(rng, 0.1, 0.2), s, ink), c.name.CantoneseTitle(), x, 19.4 + dy, 46.0);
    // A negative entry marks a face that is not there, so the Latin face stands in for it.
    TextStyle digits = Style(faces.digits[1] >= 0 ? faces.digits[1] : latin, 2.5 + Jitter(rng, 0.1, 0.2), s, ink);
    if (rng.Chance(0.5))
        digits.face = latin;
    At(faces, sh, digits, c.codes, x, 23.8 + dy, 40.0);
    const TextStyle small = Style(trad, 1.8 + Jitter(rng, 0.08, 0.15), s, labelInk);
    const TextStyle smallLatin = Style(latin, 1.5 + Jitter(rng, 0.06, 0.12), s, labelInk);
    // The English label starts 1 mm after the Chinese one ends, wherever the chosen face puts that
    // end.
    double end = At(faces, sh, small, "出生日期", x, 28.4 + dy);
    At(faces, sh, smallLatin, "Date of Birth", end + 1.0, 28.4 + dy);
    TextStyle value = Style(latin, 2.8 + Jitter(rng, 0.1, 0.2), s, ink, 0.02);
    end = At(faces, sh, value, DayMonthYear(c.birth), x, 32.0 + dy);
    const TextStyle sexZh = Style(trad, 2.8 + Jitter(rng, 0.1, 0.2), s, ink);
    // Date, sex character and letter form one chain on a single row, so a wider date pushes the
    // others right instead of touching them.
    end = At(faces, sh, sexZh, c.male ? "男" : "女", end + 4.0 + Jitter(rng, 0.4, 0.8), 32.0 + dy);
    At(faces, sh, value, c.male ? "M" : "F", end + 0.8, 32.0 + dy);
    At(faces, sh, value, c.symbols, x, 37.0 + dy);
    end = At(faces, sh, small, "簽發日期", x, 41.6 + dy);
    At(faces, sh, smallLatin, "Date of Issue", end + 1.0, 41.6 + dy);
    end = At(faces, sh, value, c.firstRegistered, x, 45.4 + dy);
    // The year loses its first two digits here exactly as in HongKongCard's truth row; the two
    // must change together.
    At(faces, sh, value, DayMonthYear(c.issue).erase(6, 2), end + 2.5, 45.4 + dy);
    const double photoX = 55.5 + dx + Jitter(rng, 0.4, 0.8);
    Portrait(rng, sh, cv::Rect2d(photoX, 11.0 + dy, 25.0 + Jitter(rng, 0.4, 0.8), 31.0 + Jitter(rng, 0.4, 0.8)));
    TextStyle number =
        Style(ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, latin),
              3.6 + Jitter(rng, 0.12, 0.25), s, ink, 0.03);
    // Centred 5.5 mm below the photo's nominal lower edge of 42 mm and condensed to 30 mm.
    At(faces, sh, number, c.number, photoX - 1.0 + Jitter(rng, 0.4, 0.8), 47.5 + dy, 30.0);
    return Finish(rng, sh);
}

struct Macau
{
    RegionalName name;
    bool male = true;
    Date birth;
    std::string number;
};

CardImage DrawMacau(Rng& rng, FaceSet& faces, const Macau& c, double s)
{
    Sheet sh = RegionalSheet(rng, s, cv::Scalar(225, 238, 240), cv::Scalar(240, 236, 232),
                             {cv::Scalar(160, 210, 170), cv::Scalar(200, 180, 150)});
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    const std::string zh = c.name.Traditional();
    // The sample text joins the name with the title and label characters, since this face sets
    // them all.
    const int trad = AnyFace(rng, faces.fonts, faces.traditional,
                             zh + "澳門特別行政區永久性居民身份證姓名出生日期性別編號", faces.ming);
    // The sample includes an accented letter because the Portuguese labels go beyond plain ASCII,
    // as in \"N.º do BIR\".
    const int latin = AnyFace(rng, faces.fonts, faces.latin, "DA REGIÃO", faces.ming);
    const cv::Scalar ink = ValueInk(rng), labelInk = Tint(rng, cv::Scalar(80, 70, 40), 20);
    const double x = 4.2 + dx + Jitter(rng, 0.3, 0.6);
    At(faces, sh, Style(trad, 2.9 + Jitter(rng, 0.1, 0.2), s, labelInk, 0.05), "澳門特別行政區永久性居民身份證", x,
       4.4 + dy, 60.0);
    At(faces, sh, Style(latin, 1.55 + Jitter(rng, 0.06, 0.12), s, labelInk),
       "BILHETE DE IDENTIDADE DE RESIDENTE PERMANENTE", x, 7.9 + dy, 62.0);
    const TextStyle small = Style(trad, 1.8 + Jitter(rng, 0.08, 0.15), s, labelInk);
    const TextStyle smallLatin = Style(latin, 1.45 + Jitter(rng, 0.06, 0.12), s, labelInk);
    // Sets a Chinese label and, 0.8 mm after its end, a slash with the Portuguese one. It captures
    // the two small styles by reference, so they must be declared before it.
    const auto label = [&](const char* a, const char* b, double lx, double row) {
        const double end = At(faces, sh, small, a, lx, row);
        At(faces, sh, smallLatin, std::string("/ ") + b, end + 0.8, row);
    };
    label("姓名", "Nome", x, 12.4 + dy);
    At(faces, sh, Style(trad, 3.8 + Jitter(rng, 0.12, 0.25), s, ink, 0.05), zh, x, 16.4 + dy, 40.0);
    // Without jitter the limit of 48 mm ends the name at 52.2, short of the photo at 57.
    At(faces, sh, Style(latin, 2.6 + Jitter(rng, 0.1, 0.2), s, ink, 0.02), c.name.CantoneseUpper(), x, 21.2 + dy, 48.0);
    label("出生日期", "Data de nascimento", x, 26.0 + dy);
    const TextStyle value = Style(latin, 2.8 + Jitter(rng, 0.1, 0.2), s, ink, 0.02);
    At(faces, sh, value, DayMonthYear(c.birth), x, 29.8 + dy);
    // A fixed column instead of a chained position, so that the label and the value below it start
    // at the same x.
    const double sexX = 33.0 + dx + Jitter(rng, 0.4, 0.8);
    label("性別", "Sexo", sexX, 26.0 + dy);
    const double end = At(faces, sh, Style(trad, 2.8, s, ink), c.male ? "男" : "女", sexX, 29.8 + dy);
    At(faces, sh, value, c.male ? "M" : "F", end + 0.8, 29.8 + dy);
    label("身份證編號", "N.º do BIR", x, 40.5 + dy);
    TextStyle number =
        Style(ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, latin),
              4.0 + Jitter(rng, 0.12, 0.25), s, ink, 0.04);
    At(faces, sh, number, c.number, x, 45.5 + dy, 40.0);
    Portrait(rng, sh,
             cv::Rect2d(57.0 + dx + Jitter(rng, 0.4, 0.8), 11.5 + dy, 24.5 + Jitter(rng, 0.4, 0.8),
                        31.0 + Jitter(rng, 0.4, 0.8)));
    return Finish(rng, sh);
}

// The office is stored without brackets; the drawing adds them together with the word for the kind
// of issue.
struct Taiwan
{
    RegionalName name;
    bool male = true;
    Date birth, issue;
    std::string office, number;
};

std::string RepublicDate(const Date& d)
{
    // Years count from 1912 as year 1, so 1990 is written 民國79年. Month and day are not padded, and
    // the truth rows use this same text.
    return "民國" + std::to_string(RepublicYear(d.year)) + "年" + std::to_string(d.month) + "月" +
           std::to_string(d.day) + "日";
}

CardImage DrawTaiwan(Rng& rng, FaceSet& faces, const Taiwan& c, double s)
{
    Sheet sh = RegionalSheet(rng, s, cv::Scalar(230, 236, 242), cv::Scalar(238, 232, 236),
                             {cv::Scalar(200, 160, 200), cv::Scalar(150, 190, 230), cv::Scalar(160, 210, 190)});
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    const std::string zh = c.name.Traditional();
    // Labels and values may share one face, so the sample holds both, along with the office, the
    // digits and the brackets.
    const std::string all =
        zh + "中華民國國民身分證姓名出生年月日性別發證日期統一編號男女換發" + c.office + "0123456789()";
    const int trad = AnyFace(rng, faces.fonts, faces.traditional, all, faces.ming);
    // Half the cards set labels and values in one face. The others draw again for the labels,
    // which may still land on the same face.
    const int labelFace = rng.Chance(0.5) ? trad : AnyFace(rng, faces.fonts, faces.traditional, all, trad);
    const cv::Scalar ink = ValueInk(rng), labelInk = Tint(rng, cv::Scalar(70, 60, 50), 20);
    const double x = 4.4 + dx + Jitter(rng, 0.3, 0.6);
    TextStyle title = Style(labelFace, 4.0 + Jitter(rng, 0.12, 0.25), s, labelInk, 0.08);
    title.spacing = rng.Real(0.1, 0.4) * title.em;
    At(faces, sh, title, "中華民國國民身分證", x + 2.0, 5.0 + dy, 52.0);
    const TextStyle label = Style(labelFace, 2.3 + Jitter(rng, 0.1, 0.2), s, labelInk, 0.02);
    const TextStyle value = Style(trad, 3.1 + Jitter(rng, 0.1, 0.2), s, ink, 0.05);
    const double valueX = x + 13.5 + Jitter(rng, 0.3, 0.6);
    const double pitch = 7.0 + Jitter(rng, 0.2, 0.4);
    const double row0 = 14.0 + dy;
    TextStyle spread = label;
    // Used for the two-character labels only. The five characters of 出生年月日 already take about 11.5
    // of the 13.5 mm before the values, so the longer labels stay tight.
    spread.spacing = rng.Real(0.5, 1.2) * spread.em;
    At(faces, sh, spread, "姓名", x, row0);
    TextStyle big = value;
    // The name is 1.35 times the value size, about 4.2 mm from 3.1. The scaling comes before the
    // spacing, which is a share of the larger em.
    big.em *= 1.35;
    big.spacing = rng.Real(0.1, 0.4) * big.em;
    At(faces, sh, big, zh, valueX, row0, 34.0);
    At(faces, sh, label, "出生年月日", x, row0 + pitch);
    At(faces, sh, value, RepublicDate(c.birth), valueX, row0 + pitch, 38.0);
    At(faces, sh, spread, "性別", x, row0 + 2 * pitch);
    At(faces, sh, value, c.male ? "男" : "女", valueX, row0 + 2 * pitch);
    At(faces, sh, label, "發證日期", x, row0 + 3 * pitch);
    const double end = At(faces, sh, value, RepublicDate(c.issue), valueX, row0 + 3 * pitch, 30.0);
    TextStyle note = value;
    note.em *= 0.8;
    // The note starts 1 mm after the date and is limited to 52 - end, so it stops by 53 mm, before
    // the photo near 55. The date's own 30 mm limit ends it at about 47.9, which keeps this width
    // positive.
    At(faces, sh, note, "(" + c.office + ")換發", end + 1.0, row0 + 3 * pitch, 52.0 - end);
    const double photoX = 55.0 + dx + Jitter(rng, 0.4, 0.8);
    Portrait(rng, sh, cv::Rect2d(photoX, 9.5 + dy, 25.5 + Jitter(rng, 0.4, 0.8), 31.5 + Jitter(rng, 0.4, 0.8)));
    const double numRow = 47.2 + dy + Jitter(rng, 0.2, 0.4);
    // The label starts 12.5 mm left of the photo and the number follows its measured end. The
    // width given to the number then leaves 1.8 mm to the card's edge.
    const double numEnd = At(faces, sh, label, "統一編號", photoX - 12.5, numRow);
    TextStyle number =
        Style(ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, trad),
              3.7 + Jitter(rng, 0.12, 0.25), s, Tint(rng, cv::Scalar(40, 40, 190), 20), 0.04);
    At(faces, sh, number, c.number, numEnd + 1.2, numRow, kCardWidthMm - numEnd - 3.0);
    return Finish(rng, sh);
}

// A name in Thai script with its romanised form, kept as a pair so that one pick gives both. The
// pointers refer to string literals, so copies stay valid for the life of the program.
struct ThaiName
{
    const char* thai;
    const char* latin;
};

const std::vector<ThaiName> kThaiMale = {{"สมชาย", "Somchai"},   {"สมศักดิ์", "Somsak"},   {"ประเสริฐ", "Prasert"},
                                         {"วิชัย", "Wichai"},      {"สุรชัย", "Surachai"},  {"อนันต์", "Anan"},
                                         {"ธนากร", "Thanakorn"}, {"กิตติ", "Kitti"},      {"ณัฐพล", "Natthaphon"},
                                         {"ชัยวัฒน์", "Chaiwat"},   {"สมพงษ์", "Somphong"}, {"บุญมี", "Bunmi"}};
const std::vector<ThaiName> kThaiFemale = {{"สมศรี", "Somsri"},   {"สุดา", "Suda"},        {"มาลี", "Mali"},
                                           {"วันดี", "Wandi"},     {"นภา", "Napha"},       {"กมลา", "Kamala"},
                                           {"ศิริพร", "Siriphon"}, {"พรทิพย์", "Phonthip"},  {"อรุณี", "Aruni"},
                                           {"ปราณี", "Prani"},    {"สุภาพร", "Suphaphon"}, {"นงลักษณ์", "Nongluck"}};
// Shared by men and women; only the given names are split by sex.
const std::vector<ThaiName> kThaiSurnames = {
    {"ใจดี", "Jaidee"},      {"สุขใจ", "Sukjai"},         {"ศรีสุข", "Srisuk"},        {"แก้วมณี", "Kaewmanee"},
    {"บุญมา", "Boonma"},     {"ทองดี", "Thongdee"},       {"รัตนพันธ์", "Rattanaphan"}, {"วงศ์ใหญ่", "Wongyai"},
    {"สายทอง", "Saithong"}, {"มีสุข", "Meesuk"},          {"พึ่งบุญ", "Phuengboon"},    {"จันทร์เพ็ญ", "Chanpen"},
    {"ศรีวงศ์", "Sriwong"},   {"ประเสริฐสุข", "Prasertsuk"}};

// Names and titles are held in both scripts. The number already contains the spaces that are
// printed, and the truth row takes it in that form.
struct Thai
{
    std::string titleThai, titleLatin;
    ThaiName given, surname;
    Date birth, issue, expiry;
    std::string number; // "1 2345 67890 12 1"
    std::string ThaiFullName() const { return titleThai + " " + given.thai + " " + surname.thai; }
    // Leaves out the surname because the card prints it on a line of its own, whereas ThaiFullName
    // joins all three parts.
    std::string LatinName() const { return titleLatin + " " + given.latin; }
};

CardImage DrawThai(Rng& rng, FaceSet& faces, const Thai& c, double s)
{
    Sheet sh = RegionalSheet(rng, s, cv::Scalar(240, 228, 215), cv::Scalar(236, 236, 240),
                             {cv::Scalar(210, 170, 140), cv::Scalar(200, 160, 210), cv::Scalar(150, 210, 220)});
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.0);
    // The value face must suit the holder's name, so the name is part of the sample; the label
    // face below is chosen against the heading alone and falls back to this one.
    const int thai = AnyFace(rng, faces.fonts, faces.thai, "บัตรประจำตัวประชาชน" + c.ThaiFullName(), faces.ming);
    const int thaiLabel = AnyFace(rng, faces.fonts, faces.thai, "บัตรประจำตัวประชาชน", thai);
    const int latin = AnyFace(rng, faces.fonts, faces.latin, "Thai National ID Card", faces.ming);
    const int bold = AnyFace(rng, faces.fonts, faces.latinBold, "Thai National ID Card", latin);
    const cv::Scalar ink = ValueInk(rng), labelInk = Tint(rng, cv::Scalar(110, 60, 30), 20);
    // The emblem's place at the top left: a gold disc.
    const cv::Point2d emblem(8.0 + dx, 7.0 + dy);
    Star(sh, emblem, 3.2, 0.0, Tint(rng, cv::Scalar(40, 160, 210), 15));
    const double x = 16.0 + dx + Jitter(rng, 0.3, 0.6);
    const double end = At(faces, sh, Style(thaiLabel, 3.3 + Jitter(rng, 0.1, 0.2), s, labelInk, 0.04),
                          "บัตรประจำตัวประชาชน", x, 4.4 + dy, 34.0);
    // Starts 2 mm after the Thai heading and is limited to end at 84 mm. The heading's own 34 mm
    // limit ends it near 50, so room is left.
    At(faces, sh, Style(bold, 2.3 + Jitter(rng, 0.08, 0.15), s, labelInk), "Thai National ID Card", end + 2.0, 4.4 + dy,
       84.0 - end - 2.0);
    const TextStyle labelThai = Style(thaiLabel, 2.1 + Jitter(rng, 0.08, 0.15), s, labelInk);
    const TextStyle labelLatin = Style(latin, 1.7 + Jitter(rng, 0.08, 0.15), s, labelInk);
    const TextStyle tiny = Style(latin, 1.35 + Jitter(rng, 0.05, 0.1), s, labelInk);
    const double idEnd = At(faces, sh, labelThai, "เลขประจำตัวประชาชน", x, 9.6 + dy, 22.0);
    At(faces, sh, tiny, "Identification Number", x, 12.2 + dy, 22.0);
    TextStyle number =
        Style(ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, latin),
              3.9 + Jitter(rng, 0.12, 0.25), s, ink, 0.05);
    // The number starts after the Thai label or 21 mm past x, whichever is further right, which
    // keeps it clear of the English label beneath. Without jitter it starts at 39 to 40 mm and
    // ends by 84.
    At(faces, sh, number, c.number, std::max(idEnd, x + 21.0) + 2.0 + Jitter(rng, 0.3, 0.6), 10.6 + dy, 44.0);
    const double valueX = x + 14.5 + Jitter(rng, 0.3, 0.6);
    const TextStyle valueThai = Style(thai, 3.4 + Jitter(rng, 0.1, 0.2), s, ink, 0.03);
    const TextStyle valueLatin = Style(bold, 2.8 + Jitter(rng, 0.1, 0.2), s, ink);
    // Starts 2 mm further left than the other labels and is held to 16 mm, so it ends at x + 14,
    // just before the values.
    At(faces, sh, labelThai, "ชื่อตัวและชื่อสกุล", x - 2.0, 17.4 + dy, 16.0);
    At(faces, sh, valueThai, c.ThaiFullName(), valueX, 17.2 + dy, 46.0);
    At(faces, sh, labelLatin, "Name", x, 22.4 + dy);
    At(faces, sh, valueLatin, c.LatinName(), valueX, 22.4 + dy, 46.0);
    At(faces, sh, labelLatin, "Last name", x, 26.8 + dy);
    At(faces, sh, valueLatin, c.surname.latin, valueX, 26.8 + dy, 46.0);
    At(faces, sh, labelThai, "เกิดวันที่", x, 31.6 + dy);
    // The 30 mm limit on both birth dates ends them near 60.5, before the photo at 62.
    At(faces, sh, Style(thai, 3.0, s, ink, 0.03), ThaiDate(c.birth), valueX, 31.6 + dy, 30.0);
    At(faces, sh, labelLatin, "Date of Birth", x, 35.8 + dy);
    At(faces, sh, valueLatin, EnglishDate(c.birth), valueX, 35.8 + dy, 30.0);
    // The dates of issue and expiry at the foot: each value over its label, Thai above English.
    TextStyle footLabel = labelThai;
    footLabel.em = 1.7 * s;
    // Draws one column of the foot, four lines deep. At offsets 0 and 30 and 24 mm wide, the
    // columns span 4.5 to 28.5 and 34.5 to 58.5 mm, so they touch neither each other nor the
    // photo.
    const auto dated = [&](const Date& d, const char* thaiText, const char* latinText, double dxMm) {
        const double bx = 4.5 + dx + dxMm;
        At(faces, sh, Style(thai, 2.6, s, ink, 0.02), ThaiDate(d), bx, 42.4 + dy, 24.0);
        At(faces, sh, footLabel, thaiText, bx, 45.4 + dy, 24.0);
        At(faces, sh, Style(latin, 2.3, s, ink), EnglishDate(d), bx, 48.4 + dy, 24.0);
        At(faces, sh, tiny, latinText, bx, 51.0 + dy, 24.0);
    };
    dated(c.issue, "วันออกบัตร", "Date of Issue", 0.0);
    dated(c.expiry, "วันบัตรหมดอายุ", "Date of Expiry", 30.0 + Jitter(rng, 0.4, 0.8));
    Portrait(rng, sh,
             cv::Rect2d(62.0 + dx + Jitter(rng, 0.3, 0.6), 26.5 + dy, 20.5 + Jitter(rng, 0.3, 0.6),
                        24.5 + Jitter(rng, 0.3, 0.6)));
    return Finish(rng, sh);
}

} // namespace

std::string ThaiDate(const Date& d)
{
    // Indexed by month - 1, so the month must lie in 1 to 12; nothing checks it. The year is given
    // in the Buddhist era, 543 ahead: 1990 becomes 2533.
    static const char* months[12] = {"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.",
                                     "ก.ค.", "ส.ค.", "ก.ย.", "ต.ค.",  "พ.ย.", "ธ.ค."};
    return std::to_string(d.day) + " " + months[d.month - 1] + " " + std::to_string(BuddhistYear(d.year));
}

std::string EnglishDate(const Date& d)
{
    // The same month range applies as in ThaiDate, but the year stays Gregorian, so the two texts
    // of one date differ by 543. May is not shortened and has no dot.
    static const char* months[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                                     "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
    return std::to_string(d.day) + " " + months[d.month - 1] + " " + std::to_string(d.year);
}

Document HongKongCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    HongKong c;
    c.male = holder.Chance(0.5);
    c.name = DrawRegionalName(holder, c.male, tables.codeOf);
    c.codes = c.name.Codes(tables.codeOf);
    c.birth = RandomDate(holder, 1940, 2012);
    // Holders are at least in the year they turn 11: a birth in 2012 gives an issue from 2023. The
    // latest birth year keeps the range within 2025.
    c.issue = RandomDate(holder, std::max(2018, c.birth.year + 11), 2025);
    const bool adult = c.issue.year - c.birth.year >= 18;
    // Z is listed three times among six entries, which makes it the most frequent.
    static const std::vector<std::string> births = {"Z", "Z", "Z", "O", "X", "W"};
    // An adult gets three stars and a younger holder one, for example ***AZ and *AZ. Adult means
    // 18 by calendar years at the issue.
    c.symbols = std::string(adult ? "***" : "*") + "A" + Pick(holder, births);
    // The upper limit is the issue year, which is at least birth.year + 11 by the line that drew
    // it, so the range is never empty.
    Date first = RandomDate(holder, std::max(1980, c.birth.year + 11), c.issue.year);
    // Comparing months matters only within the same year. A first registration in November 2020
    // with an issue in March 2020 becomes March; the day is not printed and can stay.
    if (first.year == c.issue.year)
        first.month = std::min(first.month, c.issue.month); // registered no later than the card's issue
    c.firstRegistered = "(" + Two(first.month) + "-" + Two(first.year % 100) + ")";
    static const std::string letters = "ACDEGHKMPRVYZ";
    // Int includes both ends, hence the size less one. The result is made a string because the
    // rarer prefixes below have two letters.
    std::string prefix(1, letters[static_cast<size_t>(holder.Int(0, static_cast<int>(letters.size()) - 1))]);
    if (holder.Chance(0.03))
        prefix = holder.Chance(0.5) ? "XA" : "WX";
    const std::string body = prefix + DigitString(holder, 6);
    // The check character is computed over prefix and digits together, so it must come after the
    // prefix is final. It is added in brackets.
    c.number = body + "(" + HongKongCheckChar(body) + ")";
    Document d;
    d.rows = {{"姓名", c.name.Traditional()},
              {"Name", c.name.CantoneseTitle()},
              {"電碼", c.codes},
              {"出生日期", DayMonthYear(c.birth)},
              {"性別", std::string(c.male ? "男 M" : "女 F")},
              {"符號", c.symbols},
              {"簽發日期", DayMonthYear(c.issue).erase(6, 2)},
              {"身份證號碼", c.number}};
    d.draw = [c, &look, &faces](double s) { return DrawHongKong(look, faces, c, s); };
    return d;
}

Document MacauCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    Macau c;
    c.male = holder.Chance(0.5);
    c.name = DrawRegionalName(holder, c.male, tables.codeOf);
    c.birth = RandomDate(holder, 1940, 2012);
    static const std::string firsts = "1157";
    // The first digit is 1 in half the cases and 5 or 7 in a quarter each, since the 1 stands
    // twice in the list. The digit in brackets is drawn like the others, not computed from them.
    c.number = std::string(1, firsts[static_cast<size_t>(holder.Int(0, 3))]) + DigitString(holder, 6) + "(" +
               DigitString(holder, 1) + ")";
    Document d;
    d.rows = {{"姓名", c.name.Traditional()},
              {"Nome", c.name.CantoneseUpper()},
              {"出生日期", DayMonthYear(c.birth)},
              {"性別", std::string(c.male ? "男 M" : "女 F")},
              {"身份證編號", c.number}};
    d.draw = [c, &look, &faces](double s) { return DrawMacau(look, faces, c, s); };
    return d;
}

Document TaiwanCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables&)
{
    Taiwan c;
    c.male = holder.Chance(0.5);
    // An empty table is enough here, as this card prints no character codes.
    c.name = DrawRegionalName(holder, c.male, {});
    c.birth = RandomDate(holder, 1940, 2010);
    // The youngest holders, born in 2010, get an issue year of 2024 or 2025, so the range holds up
    // to the last birth year.
    c.issue = RandomDate(holder, std::max(2005, c.birth.year + 14), 2025);
    // The letter of the place of first registration with the office that issued the card there.
    static const std::vector<std::pair<char, const char*>> places = {
        {'A', "北市"}, {'F', "新北市"}, {'H', "桃市"}, {'B', "中市"}, {'D', "南市"}, {'E', "高市"},
        {'C', "基市"}, {'O', "竹市"},   {'I', "嘉市"}, {'G', "宜縣"}, {'U', "花縣"}, {'T', "屏縣"}};
    // Letter and office are picked as one pair, so the number's first character always matches the
    // office in the note.
    const auto& place = Pick(holder, places);
    c.office = place.second;
    // Letter, 1 for a man or 2 for a woman, and seven digits make nine characters; the check
    // character on the next line is the tenth.
    const std::string body = std::string(1, place.first) + (c.male ? "1" : "2") + DigitString(holder, 7);
    c.number = body + TaiwanCheckChar(body);
    Document d;
    d.rows = {{"姓名", c.name.Traditional()},
              {"出生年月日", RepublicDate(c.birth)},
              {"性別", c.male ? "男" : "女"},
              {"發證日期", RepublicDate(c.issue)},
              {"統一編號", c.number}};
    d.draw = [c, &look, &faces](double s) { return DrawTaiwan(look, faces, c, s); };
    return d;
}

Document ThaiCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables&)
{
    Thai c;
    const bool male = holder.Chance(0.5);
    c.birth = RandomDate(holder, 1950, 2012);
    // The chance is drawn only for women born before 1995, so the number of draws taken from
    // holder depends on the person.
    const bool married = !male && c.birth.year < 1995 && holder.Chance(0.5);
    c.titleThai = male ? "นาย" : married ? "นาง" : "นางสาว";
    c.titleLatin = male ? "Mr." : married ? "Mrs." : "Miss";
    c.given = Pick(holder, male ? kThaiMale : kThaiFemale);
    c.surname = Pick(holder, kThaiSurnames);
    // The youngest, born in 2012, get an issue from 2019 on, in the year they turn seven or later.
    c.issue = RandomDate(holder, std::max(2012, c.birth.year + 7), 2025);
    // A card runs to the holder's birthday eight or nine years after its issue.
    c.expiry = Date{c.issue.year + 8 + holder.Int(0, 1), c.birth.month, c.birth.day};
    // The birthday is kept where it exists: someone born on 29 February 1996 keeps the 29th in
    // 2028, but gets the 28th in 2029.
    if (c.expiry.month == 2 && c.expiry.day == 29 && !IsLeapYear(c.expiry.year))
        c.expiry.day = 28;
    const std::string first =
        (c.birth.year >= 1984 ? "1" : "3") + std::to_string(holder.Int(1, 9)) + DigitString(holder, 10);
    const std::string all = first + ThaiCheckChar(first);
    // Splits the 13 digits into groups of 1, 4, 5, 2 and 1: 1234567890121 becomes 1 2345 67890 12
    // 1. The offsets count on exactly 13 characters.
    c.number = all.substr(0, 1) + " " + all.substr(1, 4) + " " + all.substr(5, 5) + " " + all.substr(10, 2) + " " +
               all.substr(12, 1);
    Document d;
    d.rows = {{"เลขประจำตัวประชาชน", c.number},
              {"ชื่อตัวและชื่อสกุล", c.ThaiFullName()},
              {"Name", c.LatinName()},
              {"Last name", c.surname.latin},
              {"เกิดวันที่", ThaiDate(c.birth)},
              {"Date of Birth", EnglishDate(c.birth)},
              {"วันออกบัตร", ThaiDate(c.issue)},
              {"Date of Issue", EnglishDate(c.issue)},
              {"วันบัตรหมดอายุ", ThaiDate(c.expiry)},
              {"Date of Expiry", EnglishDate(c.expiry)}};
    // The struct is copied while look and faces stay references; each call advances look, so
    // repeated calls vary the picture but not the text.
    d.draw = [c, &look, &faces](double s) { return DrawThai(look, faces, c, s); };
    return d;
}

} // namespace cardshots
