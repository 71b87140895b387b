/*
 * Draws both sides of an identity card in colour and passes a side through a simulated phone
 * photograph to JPEG bytes. Front and Back start from patterned paper, add the portrait or the
 * emblem, and render text into white grey-level layers that Ink then lays over the canvas, one
 * colour for each layer. Positions are given in millimetres and turned to pixels by Mm. The faces
 * are loaded once into Faces, and ok() must hold before a side is drawn. Randomness comes from the
 * caller's generator, so the order of the draws decides what a seed yields.
 */
#include "IdCardScene.h"

#include "PageText.h"
#include "PhonePhoto.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace idcardgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a new distribution on each call, so no state is kept between calls and the result depends
// on the generator alone.
double Uniform(std::mt19937& rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}

double Mm(double mm)
{
    return mm * kPixelsPerMm;
}

// Level 255 means no ink to Ink(), so an untouched layer leaves the canvas as it is. The size has
// to match the canvas, since Ink reads the layer at the canvas's coordinates.
dictgen::GreyImage WhiteLayer()
{
    dictgen::GreyImage layer;
    layer.width = kCardWidth;
    layer.height = kCardHeight;
    layer.pixels.assign(static_cast<size_t>(kCardWidth) * kCardHeight, 255);
    return layer;
}

// Draws the characters of a text one by one, each starting `pitch` pixels after the last one's start.
void DrawSpaced(dictgen::GreyImage& layer, dictgen::GlyphRenderer& font, const std::u32string& text, double x, double y,
                double cap, double pitch)
{
    // Rendering one character at a time puts the starts at an even pitch, independent of the
    // face's own advance widths.
    for (size_t i = 0; i < text.size(); ++i)
        docpages::PageRenderer::DrawText(layer, font, text.substr(i, 1), x + i * pitch, y, cap, false);
}

// Lays a layer's ink onto the canvas in a colour, the ink's darkness as its cover.
void Ink(cv::Mat& canvas, const dictgen::GreyImage& layer, const cv::Vec3d& colour)
{
    for (int y = 0; y < canvas.rows; ++y) {
        cv::Vec3b* row = canvas.ptr<cv::Vec3b>(y);
        for (int x = 0; x < canvas.cols; ++x) {
            // Cover grows with darkness: a layer level of 51 gives 0.8, so a canvas value of 240
            // under a colour of 40 becomes 240 * 0.2 + 40 * 0.8 = 80. Grey edge pixels of the
            // glyphs thus blend softly into the paper.
            const double a = 1.0 - layer.at(x, y) / 255.0;
            if (a <= 0)
                continue;
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uint8_t>(row[x][c] * (1 - a) + colour[c] * a);
        }
    }
}

// Pale paper with a security print: two families of fine wavy lines across the card and a rosette of wavy rings
// about a drawn centre, each in its own pale tint.
cv::Mat Guilloche(std::mt19937& rng)
{
    // Colours are in OpenCV's channel order, blue, green, red. The lower range for red's
    // counterpart is the last one, so the paper varies slightly in hue as well as in lightness.
    const cv::Vec3d paper(Uniform(rng, 236, 250), Uniform(rng, 234, 248), Uniform(rng, 226, 244));
    // The first two tints belong to the two line families, the third to the rosette.
    const cv::Vec3d tints[] = {{Uniform(rng, 200, 235), Uniform(rng, 180, 215), Uniform(rng, 140, 190)},
                               {Uniform(rng, 185, 220), Uniform(rng, 200, 230), Uniform(rng, 170, 210)},
                               {Uniform(rng, 190, 225), Uniform(rng, 170, 210), Uniform(rng, 200, 235)}};
    struct Family
    {
        double period, amplitude, wave, phase, depth;
    } families[2];
    // In order: period, amplitude and wavelength in pixels, phase in radians, and the largest
    // share of the tint that a line's centre takes on.
    for (Family& f : families)
        f = {Uniform(rng, 9, 22), Uniform(rng, 5, 18), Uniform(rng, 90, 300), Uniform(rng, 0, 2 * kPi),
             Uniform(rng, 0.25, 0.6)};
    const double cx = Mm(Uniform(rng, 25, 60)), cy = Mm(Uniform(rng, 18, 36)), ringPeriod = Uniform(rng, 10, 20);
    // The number of lobes must be whole: the angle jumps from pi to -pi on the left of the centre,
    // and only a whole number lets the rings meet there without a step.
    const double lobes = std::round(Uniform(rng, 8, 24)), lobeDepth = Uniform(rng, 4, 12),
                 rosetteDepth = Uniform(rng, 0.2, 0.5);
    const double gradient = Uniform(rng, -8, 8);
    cv::Mat canvas(kCardHeight, kCardWidth, CV_8UC3);
    for (int y = 0; y < kCardHeight; ++y) {
        cv::Vec3b* row = canvas.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kCardWidth; ++x) {
            // The gradient is the difference from edge to edge, so a draw of 8 adds 4 levels at
            // the right and takes 4 off at the left.
            cv::Vec3d v = paper + cv::Vec3d::all(gradient * (static_cast<double>(x) / kCardWidth - 0.5));
            for (int k = 0; k < 2; ++k) {
                const Family& f = families[k];
                // The first family runs across the card, the second down it.
                const double along = k == 0 ? y : x, across = k == 0 ? x : y;
                const double t = (along + f.amplitude * std::sin(across * 2 * kPi / f.wave + f.phase)) / f.period;
                const double d = std::abs(t - std::round(t)) * f.period;
                // Moves the colour towards the tint by a share that falls linearly to nothing at
                // 1.3 pixels from the curve. The share is at most 0.6, so the colour cannot
                // overshoot the tint, and crossing lines blend one after the other.
                if (d < 1.3)
                    v += (tints[k] - v) * (f.depth * (1.3 - d) / 1.3);
            }
            const double r = std::hypot(x - cx, y - cy), theta = std::atan2(y - cy, x - cx);
            // The wave shifts the radius by up to lobeDepth pixels before it is split into rings,
            // which bends each ring into the same number of lobes.
            const double t = (r + lobeDepth * std::sin(lobes * theta)) / ringPeriod;
            const double d = std::abs(t - std::round(t)) * ringPeriod;
            // The rosette ends 30 millimetres from its centre; beyond that only the line families
            // remain.
            if (d < 1.2 && r < Mm(30))
                v += (tints[2] - v) * (rosetteDepth * (1.2 - d) / 1.2);
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uint8_t>(v[c]);
        }
    }
    return canvas;
}

// Shifts each channel by a draw of its own, so the hue changes along with the brightness. The
// arguments are in blue, green, red order.
cv::Scalar Jittered(std::mt19937& rng, double b, double g, double r, double spread)
{
    return cv::Scalar(b + Uniform(rng, -spread, spread), g + Uniform(rng, -spread, spread),
                      r + Uniform(rng, -spread, spread));
}

// The holder's portrait in the box (pixels): a pale ground, shoulders in a dark garment, the face and the hair.
void Portrait(cv::Mat& canvas, cv::Rect box, std::mt19937& rng)
{
    // A view into the canvas and not a copy, so the blend below writes straight to the card and
    // leaves 35 per cent of the security print showing through. The box has to lie inside the
    // canvas; the one Front passes does, even at the largest print shift.
    cv::Mat ground(canvas, box);
    cv::Mat pale(box.size(), CV_8UC3, Jittered(rng, 238, 236, 232, 10));
    cv::addWeighted(ground, 0.35, pale, 0.65, 0, ground);
    const cv::Point centre(box.x + box.width / 2 + static_cast<int>(Uniform(rng, -8, 8)),
                           box.y + static_cast<int>(box.height * Uniform(rng, 0.40, 0.46)));
    // OpenCV's ellipse takes half axes, so the face is twice headW wide, or 40 to 50 per cent of
    // the box.
    const int headW = static_cast<int>(box.width * Uniform(rng, 0.2, 0.25)), headH = headW * 13 / 10;
    // The figure is drawn on a copy with the box's size, which cuts the shoulders off at its
    // edges. `off` turns card coordinates into coordinates within that copy.
    cv::Mat portrait = canvas(box).clone();
    const cv::Point off(-box.x, -box.y);
    // The order is from back to front: shoulders, neck, face, hair. Each shape covers part of the
    // one before, so the face hides the top of the neck and the hair hides the forehead. Angles
    // 180 to 360 give the upper half of an ellipse, as y points down.
    cv::ellipse(portrait, cv::Point(centre.x, box.y + box.height) + off,
                cv::Size(box.width * 45 / 100, box.height * 28 / 100), 0, 180, 360, Jittered(rng, 60, 55, 50, 30),
                cv::FILLED, cv::LINE_AA);
    cv::rectangle(portrait,
                  cv::Rect(centre.x - headW / 3 + off.x, centre.y + headH * 7 / 10 + off.y, headW * 2 / 3, headH / 2),
                  Jittered(rng, 150, 170, 200, 20), cv::FILLED);
    const cv::Scalar skin = Jittered(rng, 150, 180, 215, 20);
    cv::ellipse(portrait, centre + off, cv::Size(headW, headH), 0, 0, 360, skin, cv::FILLED, cv::LINE_AA);
    // Centred a third of the head's height above the face and a tenth wider than it, so the hair
    // overhangs at the sides.
    cv::ellipse(portrait, centre + off - cv::Point(0, headH / 3), cv::Size(headW * 11 / 10, headH * 8 / 10), 0, 180,
                360, Jittered(rng, 35, 35, 40, 15), cv::FILLED, cv::LINE_AA);
    // The target has the same size and type as the copy, so the pixels land in the canvas itself.
    portrait.copyTo(canvas(box));
}

// A national emblem's shape in the box: a red disc with a golden rim, the great star and four small ones above a
// gate, and the rim's wheat ears as a golden ring.
void Emblem(cv::Mat& canvas, cv::Point centre, int radius, std::mt19937& rng)
{
    // Drawn once here, so that rim, stars and gate share one gold.
    const cv::Scalar red = Jittered(rng, 45, 40, 200, 20), gold = Jittered(rng, 40, 190, 230, 20);
    cv::circle(canvas, centre, radius, gold, cv::FILLED, cv::LINE_AA);
    // Covers the gold disc but for its outer fifth, which is left as the rim. Drawn the other way
    // round, the gold would hide the red.
    cv::circle(canvas, centre, radius * 80 / 100, red, cv::FILLED, cv::LINE_AA);
    const auto star = [&](cv::Point c, int r) {
        std::vector<cv::Point> p;
        for (int k = 0; k < 10; ++k) {
            // Ten corners 36 degrees apart alternate between the outer radius and 0.4 of it.
            // Starting at -90 degrees points the first tip upwards.
            const double a = -kPi / 2 + k * kPi / 5, rr = k % 2 == 0 ? r : r * 0.4;
            p.emplace_back(c.x + static_cast<int>(rr * std::cos(a)), c.y + static_cast<int>(rr * std::sin(a)));
        }
        cv::fillPoly(canvas, std::vector<std::vector<cv::Point>>{p}, gold, cv::LINE_AA);
    };
    star(centre - cv::Point(0, radius * 35 / 100), radius / 4);
    for (int k = 0; k < 4; ++k) {
        // The four angles are 171, 207, 243 and 279 degrees. With y pointing down they fan out
        // from the left to just past the top, and the whole group is raised by a third of the
        // radius.
        const double a = kPi * (0.95 + 0.2 * k);
        star(centre + cv::Point(static_cast<int>(radius * 0.45 * std::cos(a)),
                                static_cast<int>(radius * 0.45 * std::sin(a)) - radius / 3),
             radius / 10);
    }
    // The far corners of the gate lie about 0.62 of the radius from the centre, so it stays within
    // the red disc.
    cv::rectangle(canvas, cv::Rect(centre.x - radius * 45 / 100, centre.y + radius / 10, radius * 9 / 10, radius / 3),
                  gold, cv::FILLED);
}

} // namespace

// Owns the loaded faces and chooses among them. Faces that fail to load are left out, so the lists
// may be shorter than the names below. The order of each list matters, because Label and Digit
// favour its front. The choosers take a modulo by the list's size and therefore need a list that
// is not empty.
struct SceneCardRenderer::Faces
{
    std::vector<std::unique_ptr<dictgen::GlyphRenderer>> hanzi, digits;

    Faces()
    {
        // The two sans faces come first because Label prefers the first two entries.
        for (const char* name : {"wqy-microhei.ttc", "wqy-zenhei.ttc", "uming.ttc", "gkai00mp.ttf"}) {
            auto f = std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont(name));
            if (f->ok())
                hanzi.push_back(std::move(f));
        }
        // OCR-B leads the list because Digit prefers entry 0; if it fails to load, the next face
        // that loads takes that place.
        for (const std::string& path :
             {dictgen::OcrBFont(), dictgen::FindFont("DejaVuSans.ttf"), dictgen::FindFont("DejaVuSansMono.ttf")}) {
            auto f = std::make_unique<dictgen::GlyphRenderer>(path);
            if (f->ok())
                digits.push_back(std::move(f));
        }
    }
    // Label faces are mostly the heavy sans of the design; values take any of the four.
    dictgen::GlyphRenderer& Label(std::mt19937& rng) const
    {
        // One draw in four picks among all faces, the others among the first two. With four faces
        // loaded, each of the first two comes up in 3/8 + 1/16 = 7/16 of the draws and each of the
        // others in 1/16.
        return *hanzi[rng() % 4 == 0 ? rng() % hanzi.size() : rng() % std::min<size_t>(2, hanzi.size())];
    }
    dictgen::GlyphRenderer& Value(std::mt19937& rng) const { return *hanzi[rng() % hanzi.size()]; }
    // OCR-B for half the cards.
    dictgen::GlyphRenderer& Digit(std::mt19937& rng) const
    {
        return *digits[rng() % 2 == 0 ? 0 : rng() % digits.size()];
    }
};

SceneCardRenderer::SceneCardRenderer() : m_faces(std::make_unique<Faces>()) {}

// Defined here, where Faces is a complete type, as the smart pointer needs that to delete it.
SceneCardRenderer::~SceneCardRenderer() = default;

// One face in each list is enough to draw; with an empty list the choosers would divide by zero.
bool SceneCardRenderer::ok() const
{
    return !m_faces->hanzi.empty() && !m_faces->digits.empty();
}

// Paper and portrait go straight onto the canvas, text goes into two layers, and the layers are
// inked at the end. Needs ok() and a birth date in the form that CardRenderer::Draw writes.
cv::Mat SceneCardRenderer::Front(const CardText& card, std::mt19937& rng)
{
    cv::Mat canvas = Guilloche(rng);
    dictgen::GlyphRenderer& labelFace = m_faces->Label(rng);
    dictgen::GlyphRenderer& valueFace = m_faces->Value(rng);
    dictgen::GlyphRenderer& digitFace = m_faces->Digit(rng);
    // Separate layers let labels and values have different ink colours, though DrawText works in
    // grey.
    dictgen::GreyImage labels = WhiteLayer(), values = WhiteLayer();
    // The print as a whole, then each element, a millimetre or two off the layout.
    const double px = Uniform(rng, -1.5, 1.5), py = Uniform(rng, -1.2, 1.2);
    // Each call draws a new jitter, so two calls with the same argument give different places.
    // Where several texts must line up, the result is kept in a variable and reused. An element
    // can end up 1.5 + 0.6 = 2.1 millimetres off across the card and 1.2 + 0.5 = 1.7 down it.
    const auto X = [&](double mm) { return Mm(mm + px + Uniform(rng, -0.6, 0.6)); };
    const auto Y = [&](double mm) { return Mm(mm + py + Uniform(rng, -0.5, 0.5)); };
    // Cap heights are measured on the face's "H"; an ideograph stands about 1.3 of them: labels of about 2.6 mm,
    // values of about 3.2 mm, the name a little larger.
    const double labelCap = Mm(Uniform(rng, 1.8, 2.2)), valueCap = Mm(Uniform(rng, 2.3, 2.7));
    // valueX is a column in millimetres shared by the values; each of them still gets its own
    // jitter when it passes through X.
    const double labelPitch = Mm(Uniform(rng, 3.6, 4.6)), valueX = Uniform(rng, 15.0, 17.0);
    const double rowName = 6.5, rowSex = 13.3, rowBirth = 20.0, rowAddress = 26.8;

    // Moves with the print as a whole but has no jitter of its own.
    Portrait(canvas,
             cv::Rect(static_cast<int>(Mm(54 + px)), static_cast<int>(Mm(5 + py)), static_cast<int>(Mm(25)),
                      static_cast<int>(Mm(33))),
             rng);

    DrawSpaced(labels, labelFace, U"姓名", X(5), Y(rowName), labelCap, labelPitch);
    DrawSpaced(labels, labelFace, U"性别", X(5), Y(rowSex), labelCap, labelPitch);
    DrawSpaced(labels, labelFace, U"民族", X(28), Y(rowSex), labelCap, labelPitch);
    DrawSpaced(labels, labelFace, U"出生", X(5), Y(rowBirth), labelCap, labelPitch);
    DrawSpaced(labels, labelFace, U"住址", X(5), Y(rowAddress), labelCap, labelPitch);
    // This label is set tighter than the others, at 1.15 to 1.35 cap heights from character to
    // character, because it has six characters where they have two.
    DrawSpaced(labels, labelFace, U"公民身份号码", X(5), Y(45.5), labelCap, labelCap * Uniform(rng, 1.15, 1.35));

    docpages::PageRenderer::DrawText(values, valueFace, U32(card.name), X(valueX), Y(rowName - 0.3), valueCap * 1.12,
                                     false);
    docpages::PageRenderer::DrawText(values, valueFace, U32(card.sex), X(valueX), Y(rowSex - 0.2), valueCap, false);
    docpages::PageRenderer::DrawText(values, valueFace, U32(card.nation), X(37.5), Y(rowSex - 0.2), valueCap, false);

    // "1956 年 7 月 31 日": the numbers in their slots, the characters after them at fixed places.
    const size_t yearEnd = card.birth.find(L'年'), monthEnd = card.birth.find(L'月');
    // For "1956年7月5日" yearEnd is 4 and monthEnd is 6, so the month is one character from position
    // 5 and the day is 9 - 6 - 2 = 1 character from position 7. The 2 stands for the month sign
    // and the closing day sign. Both signs have to be present for these lengths to hold.
    const std::u32string year = U32(card.birth.substr(0, yearEnd)),
                         month = U32(card.birth.substr(yearEnd + 1, monthEnd - yearEnd - 1)),
                         day = U32(card.birth.substr(monthEnd + 1, card.birth.size() - monthEnd - 2));
    // Fixed once for the whole date, so that its parts stand on one line and follow on from one
    // another.
    const double by = Y(rowBirth - 0.2), bx = X(valueX), digitCap = valueCap * 0.95;
    // Wide enough for two digits, so the signs after month and day stay put whether the number has
    // one digit or two.
    const double slot = InkWidth(valueFace, U"00", digitCap) + Mm(Uniform(rng, 0.2, 0.8));
    docpages::PageRenderer::DrawText(values, valueFace, year, bx, by, digitCap, false);
    const double nian = bx + InkWidth(valueFace, year, digitCap) + Mm(1.0);
    docpages::PageRenderer::DrawText(values, valueFace, U"年", nian, by, valueCap, false);
    // Allows one cap height for the sign and a millimetre after it, in place of measuring the
    // sign.
    const double monthSlot = nian + valueCap + Mm(1.0);
    // Right-aligned in the slot: "7" ends where "12" would end.
    docpages::PageRenderer::DrawText(values, valueFace, month, monthSlot + slot - InkWidth(valueFace, month, digitCap),
                                     by, digitCap, false);
    const double yue = monthSlot + slot + Mm(1.0);
    docpages::PageRenderer::DrawText(values, valueFace, U"月", yue, by, valueCap, false);
    const double daySlot = yue + valueCap + Mm(1.0);
    docpages::PageRenderer::DrawText(values, valueFace, day, daySlot + slot - InkWidth(valueFace, day, digitCap), by,
                                     digitCap, false);
    docpages::PageRenderer::DrawText(values, valueFace, U"日", daySlot + slot + Mm(1.0), by, valueCap, false);

    // The address in lines of up to eleven characters, left of the portrait.
    const std::u32string address = U32(card.address);
    // Ten or eleven characters to a line, so the wrap falls at different places from card to card.
    const size_t perLine = 10 + rng() % 2;
    const double lineGap = Mm(Uniform(rng, 4.4, 5.0)), ax = X(valueX), ay = Y(rowAddress - 0.2);
    // With 10 to a line, 25 characters give lines of 10, 10 and 5, while 35 give 10, 10 and 15, as
    // the third line takes the rest.
    for (size_t i = 0, line = 0; i < address.size() && line < 3; i += perLine, ++line) {
        const std::u32string part = address.substr(i, line == 2 ? std::u32string::npos : perLine);
        const double width = InkWidth(valueFace, part, valueCap);
        const double room = Mm(53) - ax;
        // A line too wide for the space left of the 53 millimetre mark is drawn to exactly that
        // width, which makes it smaller; the others keep the common cap height.
        if (width > room)
            docpages::PageRenderer::DrawText(values, valueFace, part, ax, ay + line * lineGap, room, true);
        else
            docpages::PageRenderer::DrawText(values, valueFace, part, ax, ay + line * lineGap, valueCap, false);
    }

    // The number spread at the bottom, every digit centred in its cell.
    const std::u32string number = U32(card.number);
    const double numberCap = Mm(Uniform(rng, 2.9, 3.4)), nx = X(Uniform(rng, 27.0, 29.0)), ny = Y(45.2);
    // The cells share the space up to 80.5 millimetres: a start at 28 and 18 characters give 52.5
    // / 18, about 2.9 millimetres each. The pitch follows from the count, so the number ends at
    // the same place whatever its length.
    const double cell = (Mm(80.5) - nx) / number.size();
    for (size_t i = 0; i < number.size(); ++i) {
        const std::u32string c = number.substr(i, 1);
        const double w = InkWidth(digitFace, c, numberCap);
        // Half of the cell's spare width goes on each side, so a narrow "1" stands in the middle
        // of its cell.
        docpages::PageRenderer::DrawText(values, digitFace, c, nx + i * cell + (cell - w) / 2, ny, numberCap, false);
    }

    const double blue = Uniform(rng, 150, 210);
    // In blue, green, red order: green is tied to the blue draw at 0.55 to 0.75 of it and red
    // stays low, so the labels remain bluish however light they come out.
    Ink(canvas, labels, cv::Vec3d(blue, blue * Uniform(rng, 0.55, 0.75), Uniform(rng, 10, 70)));
    const double black = Uniform(rng, 10, 50);
    // Laid on after the labels, so the dark value ink prevails where the two overlap.
    Ink(canvas, values, cv::Vec3d(black, black, black + Uniform(rng, 0, 10)));
    return canvas;
}

// Follows the same steps as Front, with the emblem in the portrait's place and a third layer for
// the titles. Needs ok().
cv::Mat SceneCardRenderer::Back(const CardText& card, std::mt19937& rng)
{
    cv::Mat canvas = Guilloche(rng);
    // Title and label faces are drawn separately, so they may differ on one card.
    dictgen::GlyphRenderer& titleFace = m_faces->Label(rng);
    dictgen::GlyphRenderer& labelFace = m_faces->Label(rng);
    dictgen::GlyphRenderer& valueFace = m_faces->Value(rng);
    const double px = Uniform(rng, -1.5, 1.5), py = Uniform(rng, -1.2, 1.2);
    const auto X = [&](double mm) { return Mm(mm + px + Uniform(rng, -0.6, 0.6)); };
    const auto Y = [&](double mm) { return Mm(mm + py + Uniform(rng, -0.5, 0.5)); };

    // The centre follows the print's shift only, and the radius varies by half a millimetre either
    // way about 8.
    Emblem(canvas, cv::Point(static_cast<int>(Mm(12.5 + px)), static_cast<int>(Mm(13 + py))),
           static_cast<int>(Mm(Uniform(rng, 7.5, 8.5))), rng);

    dictgen::GreyImage titles = WhiteLayer(), labels = WhiteLayer(), values = WhiteLayer();
    const double smallCap = Mm(Uniform(rng, 3.6, 4.2)), bigCap = Mm(Uniform(rng, 6.2, 7.0));
    // Pitches here are multiples of the cap height, so the spacing grows with the size of the
    // letters.
    DrawSpaced(titles, titleFace, U"中华人民共和国", X(29), Y(7.5), smallCap, smallCap * Uniform(rng, 1.5, 1.7));
    DrawSpaced(titles, titleFace, U"居民身份证", X(26), Y(16.5), bigCap, bigCap * Uniform(rng, 1.45, 1.6));

    const double labelCap = Mm(Uniform(rng, 1.8, 2.2)), valueCap = Mm(Uniform(rng, 2.3, 2.7));
    const double labelPitch = labelCap * Uniform(rng, 1.3, 1.55), valueX = Uniform(rng, 30.0, 32.0);
    DrawSpaced(labels, labelFace, U"签发机关", X(14.5), Y(38), labelCap, labelPitch);
    DrawSpaced(labels, labelFace, U"有效期限", X(14.5), Y(45.5), labelCap, labelPitch);
    const std::u32string authority = U32(card.authority), validity = U32(card.validity);
    // The start is kept in a variable because the room to the 82 millimetre mark must be measured
    // from the very place where the authority is drawn.
    const double vx = X(valueX), room = Mm(82) - vx;
    if (InkWidth(valueFace, authority, valueCap) > room)
        docpages::PageRenderer::DrawText(values, valueFace, authority, vx, Y(37.8), room, true);
    else
        docpages::PageRenderer::DrawText(values, valueFace, authority, vx, Y(37.8), valueCap, false);
    // Calls X again, so the two values may start up to 1.2 millimetres apart.
    docpages::PageRenderer::DrawText(values, valueFace, validity, X(valueX), Y(45.3), valueCap, false);

    const double title = Uniform(rng, 20, 60);
    Ink(canvas, titles, cv::Vec3d(title, title, title));
    const double blue = Uniform(rng, 150, 210);
    Ink(canvas, labels, cv::Vec3d(blue, blue * Uniform(rng, 0.55, 0.75), Uniform(rng, 10, 70)));
    const double black = Uniform(rng, 10, 50);
    Ink(canvas, values, cv::Vec3d(black, black, black));
    return canvas;
}

// Returns the photograph as JPEG bytes. `scene` may be null; otherwise it receives the description
// that came with the photograph. The limits on perspective and turn come from `view`, while the
// photo size and the three shares are fixed here.
std::vector<uint8_t> PhotographInScene(const cv::Mat& canvas, std::mt19937& rng, std::string* scene,
                                       const SceneView& view)
{
    cardgen::PhoneRanges ranges;
    ranges.photo = cv::Size(1600, 1200);
    ranges.maxPerspectiveDegrees = view.maxPerspective;
    ranges.maxTurnDegrees = view.maxTurn;
    ranges.quarterTurnShare = 0.0;
    ranges.pairShare = 0.0;
    ranges.emptyShare = 0.0;
    const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto({{canvas, "card"}}, ranges, rng);
    if (scene != nullptr)
        *scene = photo.scene;
    std::vector<uint8_t> jpeg;
    // Quality lies between 55 and 94 and is drawn after the photograph is made, so it has no
    // influence on the scene.
    const int quality = 55 + static_cast<int>(rng() % 40);
    cv::imencode(".jpg", photo.bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
    return jpeg;
}

} // namespace idcardgen
