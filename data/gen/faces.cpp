// SPDX-License-Identifier: MIT
// The faces: five 50 x 50 pictures per character (neutral, best, behind,
// worst, beaten), built in layers from the character's traits: shoulders,
// hair behind, head, hair, eyes, brows, nose, mouth, beard, hat, one detail,
// and the marks of the mood. Around the character the picture is 0, so the
// black panels of the game show through.
#include <cmath>
#include <map>

#include "data/gen/gen.h"

namespace gen {

namespace {

// Draws each character in five moods on a 50 x 50 canvas and packs the pictures one after another
// as palette indexes. A Face fixes its colours and flags when it is built from the traits and the
// mood; draw then runs the layers from back to front on the shared canvas k, each painting over
// what came before, so the order of the calls decides what hides what. After the layers come the
// ink outline, the greying of a beaten face and the reduction to indexes. The palette must be set
// up first, since the shoulders already search it.
enum Mood { neutral = 0, best = 1, behind = 2, worst = 3, beaten = 4 };

// Also the colour of the outline that draw puts round the finished figure.
const Rgb ink{6, 4, 5};
const Rgb white{60, 60, 62};
const Rgb gold{60, 46, 8};
const Rgb tongue{44, 4, 16};  // a crimson that no skin shade comes near

// Gives dflt for an unknown word instead of failing, so a misspelt trait still draws a face.
Rgb lookup(const std::map<std::string, Rgb>& m, const std::string& k, Rgb dflt) {
    auto it = m.find(k);
    return it == m.end() ? dflt : it->second;
}

// The map is static and so built once, on the first call. The fallback is a shade close to peach.
Rgb skin_colour(const std::string& s) {
    static const std::map<std::string, Rgb> m = {
        {"pale", {63, 54, 46}},  {"fair", {63, 49, 39}},  {"peach", {62, 44, 33}}, {"ruddy", {60, 38, 28}},
        {"tan", {52, 34, 22}},   {"olive", {47, 35, 20}}, {"brown", {40, 24, 13}}, {"dark", {30, 17, 9}},
        {"ghost", {46, 46, 52}}, {"metal", {38, 42, 48}},
    };
    return lookup(m, s, Rgb{62, 46, 36});
}

Rgb hair_colour(const std::string& s) {
    static const std::map<std::string, Rgb> m = {
        {"black", {9, 8, 12}},  {"brown", {30, 17, 6}},  {"blond", {62, 50, 16}}, {"red", {56, 20, 6}},
        {"grey", {40, 40, 43}}, {"white", {59, 59, 61}}, {"green", {14, 46, 12}}, {"purple", {36, 12, 46}},
    };
    return lookup(m, s, Rgb{30, 17, 6});
}

Rgb iris_colour(const std::string& s) {
    static const std::map<std::string, Rgb> m = {
        {"blue", {8, 14, 34}},
        {"brown", {22, 12, 4}},
        {"green", {8, 36, 10}},
        {"red", {50, 4, 4}},
    };
    return lookup(m, s, Rgb{8, 14, 34});
}

// Skin, hair and clothes are shaded in steps of an eighth of the light: clean
// ramps of the palette instead of noise where two entries are nearly as close.
constexpr double bands = 8;
// For example 0.84 * 8 is 6.72, which rounds to 7 and gives 0.875.
double band(double f) { return std::round(f * bands) / bands; }

// One picture in the making. It is meant for a single draw, because the layers paint on k without
// wiping it first.
struct Face {
    // A reference, not a copy: the Character must outlive the Face.
    const Character& ch;
    Mood mood;
    Canvas k{50, 50};
    // Settled in the constructor and only read by the layers; the mood has already been worked
    // into skin.
    Rgb skin, hair, cloth;
    bool robot;
    bool human;  // grey, green or metal skins keep their own colours in every mood
    bool cries;  // the softer souls weep when things go worst; the rest rage

    Face(const Character& c, Mood m) : ch(c), mood(m) {
        skin = skin_colour(c.skin);
        hair = hair_colour(c.hair);
        // Pulls the character's colour three tenths of the way to a dark grey, so that pure red
        // {63, 0, 0} becomes a cloth of {50, 6, 7}.
        cloth = mix(Rgb{c.red, c.green, c.blue}, Rgb{20, 20, 24}, 0.3);
        robot = c.skin == "metal";
        human = c.skin != "metal" && c.skin != "ghost";
        cries = c.temper == "weeps";
        // The flags must be set before this line. Rage turns peach {62, 44, 33} into {62, 38, 28};
        // a weeping character keeps its normal skin.
        if (mood == worst && human && !cries) skin = mix(skin, Rgb{63, 16, 12}, 0.22);
        // Grey skin does not flush: it darkens, keeping its hue.
        if (mood == worst && !human && !robot && !cries) skin = scale(skin, 0.8);
    }

    // True in the worst mood alone; in the other moods the temper makes no difference to the eyes.
    bool weeping() const { return mood == worst && cries; }

    // A shade of the skin: human skin darkens towards red, the others keep
    // their hue.
    Rgb sk(double f) const { return human ? warm(skin, f) : scale(skin, f); }

    // Hair darkens warm unless it is grey or white.
    Rgb tint(Rgb c, double f) const {
        // Black is scaled evenly too. At 0.6 warm would turn {9, 8, 12} into {7, 5, 6}, a reddish
        // tone, where scale gives {5, 5, 7}.
        return ch.hair == "grey" || ch.hair == "white" || ch.hair == "black" ? scale(c, f) : warm(c, f);
    }

    // ---- the layers -----------------------------------------------------

    void shoulders() {
        Rgb c = cloth;
        if (ch.hat == "hood") c = Rgb{30, 20, 10};
        // Tested after the hood, so a character with both gets the collar's colour.
        if (ch.detail == "collar") c = Rgb{10, 8, 12};
        // The shoulders are lit from above, so the shading runs in arcs across
        // the chest instead of splitting it down the middle.
        for (int y = 44; y < 50; ++y)
            for (int x = 1; x < 49; ++x) {
                // The ellipse is centred below the picture, at row 57, so only its upper cap
                // shows: pixels 19 to 30 on row 44, widening to 6 to 43 on row 49.
                double u = (x + 0.5 - 25) / 23.0, w = (y + 0.5 - 57) / 13.0;
                double d2 = u * u + w * w;
                if (d2 > 1.0) continue;
                double z = std::sqrt(1.0 - d2);
                double diff =
                    std::max(0.0, (-0.25 * u - 0.8 * w + 0.55 * z) / std::sqrt(0.25 * 0.25 + 0.8 * 0.8 + 0.55 * 0.55));
                // The light factor lies between 0.55 and 1.15, which band turns into 0.5 to 1.125.
                k.set(x, y, scale(c, band(0.55 + 0.6 * diff)));
            }
        // Must stay here, while the clothes are all there is on the canvas. It snaps every drawn
        // pixel, so later it would also change the collar, the neck and the face.
        keep_hue(k);
        if (ch.detail == "collar") {
            // A tall red-lined collar that rises behind the head.
            fill_poly(k, {3, 49, 8, 28, 17, 40, 14, 49}, Rgb{44, 4, 8});
            // The mirror image of the left half: each x is 50 minus its partner.
            fill_poly(k, {47, 49, 42, 28, 33, 40, 36, 49}, Rgb{44, 4, 8});
        }
        // The neck, in the head's shadow at the top.
        fill_rect(k, 20, 36, 29, 46, sk(0.8));
        // Darkens the upper six rows of the neck just filled; the head later covers most of them.
        fill_rect(k, 20, 36, 29, 41, sk(0.66));
        if (ch.beard != "longbeard" && ch.detail != "collar" && ch.hat != "hood") {
            // A round neckline with a lighter hem.
            fill_ellipse(k, 24.5, 45, 6.5, 3.5, sk(0.8));
            // With ends at 45 and the control at 51 the hem hangs down to row 48 in the middle.
            curve(k, 17, 45, 24.5, 51, 32, 45, scale(c, 1.3), 1.2);
        }
    }

    // Drawn before the head, which then covers the middle of these shapes, so that hair shows only
    // round its edge.
    void hair_behind() {
        if (ch.hat == "hood") {
            // A peaked hood that falls to the shoulders as one cloak.
            const Rgb c{34, 23, 12};
            fill_poly(k, {25, -1, 14, 8, 36, 8}, scale(c, 1.08));
            shade_ellipse(k, 25, 26, 20, 23, c, 0.8, false, bands);
            fill_poly(k, {5, 30, 45, 30, 49, 50, 1, 50}, scale(c, 0.85));
            // A hood or helmet hides all hair, so the hairstyles below are passed over.
            return;
        }
        if (ch.hat == "helm") {
            shade_ellipse(k, 25, 24, 18, 21, Rgb{40, 42, 46});
            return;
        }
        if (ch.hairstyle == "long") {
            fill_ellipse(k, 25, 26, 18, 19, tint(hair, 0.8));
            fill_rect(k, 8, 26, 42, 44, tint(hair, 0.8));
        }
        if (ch.hairstyle == "pigtails") {
            shade_ellipse(k, 8, 31, 5, 8, hair, 0.8, true, bands);
            shade_ellipse(k, 42, 31, 5, 8, hair, 0.8, true, bands);
            // The ties come after the bunches, or the bunches would cover them.
            fill_ellipse(k, 10, 23, 2.5, 2, Rgb{58, 10, 30});
            fill_ellipse(k, 40, 23, 2.5, 2, Rgb{58, 10, 30});
        }
        if (ch.hairstyle == "curly") {
            for (int i = 0; i < 11; ++i) {
                // Runs from 0.95 to 2.05 times pi. As y grows downwards these angles are the upper
                // half of the circle, with i = 5 at the very top, at (25, 7).
                double a = 3.14159 * (0.95 + i * 0.11);
                shade_ellipse(k, 25 + 17 * std::cos(a), 25 + 18 * std::sin(a), 5, 5, hair, 0.8, true, bands);
            }
            shade_ellipse(k, 9, 34, 5, 6, hair, 0.8, true, bands);
            shade_ellipse(k, 41, 34, 5, 6, hair, 0.8, true, bands);
        }
        // Sits high enough for its top to stay clear above the cap of hair that hair_front adds.
        if (ch.hairstyle == "bun") shade_ellipse(k, 25, 5, 6.5, 5.5, hair, 0.8, true, bands);
    }

    void head() {
        if (robot) {
            fill_rect(k, 11, 9, 39, 40, skin);
            for (int y = 9; y <= 40; ++y)
                for (int x = 11; x <= 39; ++x) {
                    // Falls from 1.08 at the top left to about 0.56 at the bottom right. Rounded
                    // to eighths, that is 1.125 down to 0.5 in slanting steps.
                    double f = band(1.08 - 0.012 * (x - 11) - 0.006 * (y - 9));
                    k.set(x, y, scale(skin, f));
                }
            // Rounded corners, ear bolts and rivets.
            for (int i = 0; i < 2; ++i) {
                // 11 + 28 * i gives columns 11 and 39, the two sides of the box.
                k.clear(11 + 28 * i, 9);
                k.clear(11 + 28 * i, 40);
            }
            fill_rect(k, 8, 22, 10, 30, Rgb{28, 30, 36});
            fill_rect(k, 40, 22, 42, 30, Rgb{28, 30, 36});
            for (int x : {14, 36}) {
                k.set(x, 12, Rgb{56, 58, 60});
                k.set(x, 37, Rgb{20, 22, 26});
            }
            return;
        }
        // Ears are left out where a hood, helmet, turban or long hair would cover them. They go
        // down before the head, which then hides their inner halves.
        bool ears = ch.hat != "hood" && ch.hat != "helm" && ch.hairstyle != "long" && ch.hat != "turban";
        if (ears) {
            shade_ellipse(k, 11, 27, 3, 4, sk(0.92), 0.6, human, bands);
            shade_ellipse(k, 39, 27, 3, 4, sk(0.92), 0.6, human, bands);
        }
        // The screen shows a pixel 1.2 times as tall as wide: a head 30
        // pixels high is 36 there, 1.3 times its width, as a face is.
        double rx = 14, ry = 15;
        // Only the width changes; hair, hats and features keep their places, so all of them have
        // to suit a head from 26 to 30 pixels wide.
        if (ch.head == "wide") rx = 15;
        if (ch.head == "narrow") rx = 13;
        shade_ellipse(k, 25, 26, rx, ry, skin, 0.6, human, bands);
    }

    void hair_front() {
        // Also leaves out robots, whatever hairstyle their line names.
        if (ch.hat == "hood" || ch.hat == "helm" || robot) return;
        const std::string& s = ch.hairstyle;
        Rgb h = hair;
        if (s == "short" || s == "long" || s == "pigtails" || s == "bun" || s == "curly") {
            // A cap of hair over the top of the head, with a fringe.
            for (int y = 6; y < 20; ++y)
                for (int x = 9; x < 41; ++x) {
                    double u = (x + 0.5 - 25) / 15.5, v = (y + 0.5 - 21) / 14.0;
                    if (u * u + v * v > 1.0) continue;
                    // The lowest row the hair reaches in this column. It waves between 12.7 and
                    // 16.3 over the forehead and hangs three rows lower more than 9 pixels from
                    // the middle.
                    double fringe = 14.5 + 1.8 * std::sin(x * 1.3) + (std::fabs(x - 25) > 9 ? 3 : 0);
                    if (y > fringe) continue;
                    double f = band(1.12 - 0.03 * (y - 6) - 0.006 * (x - 9));
                    k.set(x, y, tint(h, f));
                }
            if (s == "long" || s == "pigtails") {
                // Strands beside the face, laid over the edge of the head. The right one is darker
                // because the light comes from the left.
                fill_rect(k, 10, 16, 12, 36, tint(h, 0.95));
                fill_rect(k, 38, 16, 40, 36, tint(h, 0.85));
            }
        }
        // Patches at the sides and three strands from one root at (25, 8); the crown stays bare.
        if (s == "tuft") {
            fill_rect(k, 10, 20, 12, 27, h);
            fill_rect(k, 38, 20, 40, 27, h);
            line(k, 25, 8, 23, 3, h, 1.5);
            line(k, 25, 8, 27, 2, h, 1.5);
            line(k, 25, 8, 30, 4, h, 1.5);
        }
        if (s == "sides") {
            fill_ellipse(k, 11, 22, 3.5, 6, h);
            fill_ellipse(k, 39, 22, 3.5, 6, h);
            // Three light pixels make the shine on the bare crown. For a factor above 1 warm hands
            // over to scale, so the skin just brightens.
            k.set(19, 11, sk(1.25));
            k.set(20, 11, sk(1.25));
            k.set(19, 12, sk(1.25));
        }
        if (s == "slick") {
            // The last three points shape the hairline, which dips to row 19 in the middle of the
            // forehead.
            fill_poly(k, {10, 22, 11, 12, 18, 7, 32, 7, 39, 12, 40, 22, 35, 14, 25, 19, 15, 14}, h);
            // A factor of 3 lifts black {9, 8, 12} to {27, 24, 36}, enough for a visible sheen;
            // light hair runs into the limit of 63.
            line(k, 15, 10, 22, 9, tint(h, 3.0), 1.0);
        }
        if (s == "bald") {
            k.set(19, 12, sk(1.3));
            k.set(20, 12, sk(1.3));
        }
    }

    void eye_whites(double ex, double ey, double rx, double ry) {
        // The dark ellipse is 0.7 pixels larger all round and comes first, so only a thin rim is
        // left around the white.
        fill_ellipse(k, ex, ey, rx + 0.7, ry + 0.7, sk(0.55));
        fill_ellipse(k, ex, ey, rx, ry, white);
    }

    // A robot takes the first branch and returns. For the others, beaten and weeping eyes skip the
    // rest of the loop, so they have no iris, lids or lashes, while glasses, monocle and bags come
    // after the loop and show in every mood.
    void eyes() {
        const double ey = 25;
        // The eye centres lie six pixels either side of the middle, x = 25; brows, rims and lashes
        // are placed by the same numbers.
        const double xs[2] = {19, 31};
        if (robot) {
            fill_rect(k, 13, 21, 37, 29, Rgb{8, 8, 12});
            // The lamps change colour with the mood: amber at rest, green when
            // winning, a flickering yellow when behind, red in a rage.
            Rgb glow = mood == worst    ? Rgb{63, 10, 4}
                       : mood == best   ? Rgb{20, 63, 16}
                       : mood == behind ? Rgb{63, 56, 10}
                                        : Rgb{63, 30, 6};
            for (double ex : xs) {
                bool left = ex < 25;
                if (mood == beaten) {
                    line(k, ex - 3, 22, ex + 3, 28, Rgb{30, 30, 30}, 1.3);
                    line(k, ex - 3, 28, ex + 3, 22, Rgb{30, 30, 30}, 1.3);
                } else if (mood == best) {
                    // The control point lies above the ends, so the lamp is an arch whose top is
                    // at row 24.
                    curve(k, ex - 4, 27.5, ex, 20.5, ex + 4, 27.5, glow, 2.0);
                } else if (mood == worst) {
                    // left swaps the two heights, so that on both eyes the end near the nose is
                    // the low one, a scowl.
                    line(k, ex - 4, left ? 22 : 27, ex + 4, left ? 27 : 22, glow, 2.2);
                } else if (mood == behind) {
                    // Small wide-open lamps, drooping at the outer corners.
                    fill_ellipse(k, ex, 25, 2.2, 2.6, glow);
                    k.set(int(ex) - 1, 24, Rgb{63, 63, 50});
                } else {
                    // The casts give columns 15 to 22 and 27 to 34, eight pixels for each lamp at
                    // equal distances from the edges of the panel.
                    fill_rect(k, int(ex - 3.5), 24, int(ex + 3.5), 26, glow);
                    fill_rect(k, int(ex - 3.5) + 1, 24, int(ex - 3.5) + 2, 24, Rgb{63, 56, 40});
                }
            }
            return;
        }
        double rx = 3.4, ry = 2.6;
        if (ch.eyes == "big") {
            rx = 4.0;
            ry = 3.4;
        }
        // Tested apart from the big eyes: the width stays 3.4 and only the height shrinks.
        if (ch.eyes == "narrow") ry = 1.7;
        for (int i = 0; i < 2; ++i) {
            double ex = xs[i];
            if (mood == beaten) {
                // X eyes.
                line(k, ex - 2.5, ey - 2.5, ex + 2.5, ey + 2.5, ink, 1.3);
                line(k, ex - 2.5, ey + 2.5, ex + 2.5, ey - 2.5, ink, 1.3);
                continue;
            }
            if (weeping()) {
                // Eyes screwed shut, sagging at the outer corners (an arch
                // would be the shut eyes of a laugh), tears running down.
                const double out = ex < 25 ? -1 : 1;
                line(k, ex - 3.5 * out, ey + 1.5, ex + 3 * out, ey - 0.5, ink, 1.3);
                curve(k, ex - 3.5, ey + 0.5, ex, ey + 2, ex + 3.5, ey + 0.5, ink, 1.0);
                const Rgb tear{36, 52, 63};
                // The tears start under the eye and spread outwards on both sides, one three rows
                // longer than the other. Nose, mouth and beard come later and may cover parts of
                // them.
                line(k, ex - 1.5, ey + 2, ex - 2.5, ey + 12, tear, 1.6);
                line(k, ex + 1.5, ey + 2, ex + 2.5, ey + 9, tear, 1.4);
                fill_ellipse(k, ex - 2.5, ey + 12.5, 1.4, 1.6, tear);
                continue;
            }
            // The opening for this mood. ry keeps the resting height, which the iris, lids and
            // lashes go on using.
            double rry = ry;
            // Ordinary eyes shrink from 2.6 to 2.0; the floor of 1.5 keeps narrow ones, which
            // would drop to 1.1, from closing.
            if (mood == best) rry = std::max(1.5, ry - 0.6);  // a laughing squint
            if (mood == worst) rry = ry + 0.3;
            if (mood == behind) rry = ry + 0.8;  // eyes wide with alarm
            eye_whites(ex, ey, rx, rry);
            // Both eyes shift by the same pixel to the left, so they look the same way instead of
            // squinting.
            double px = ex - (mood == behind ? 1.0 : 0.0);  // glancing aside
            Rgb iris = iris_colour(ch.iris);
            // A block of 2 x 2 pixels, columns 18 and 19 for the left eye at rest.
            fill_rect(k, int(px - 1), int(ey - 1), int(px), int(ey), iris);
            // Adds a third row to the iris. Narrow eyes have no room for it, and alarmed ones look
            // wider with a small iris.
            if (ry > 2 && mood != behind) {
                k.set(int(px - 1), int(ey + 1), iris);
                k.set(int(px), int(ey + 1), iris);
            }
            // The glint sits on the iris's upper right pixel, so it has to follow the iris.
            k.set(int(px), int(ey - 1), Rgb{58, 58, 60});
            if (ch.eyes == "sleepy") {
                // Heavy lids over the upper half.
                for (int y = int(ey - ry - 1); y <= int(ey); ++y)
                    for (int x = int(ex - rx - 1); x <= int(ex + rx + 1); ++x)
                        if (k.is_on(x, y)) {
                            // Uses the rim radii of eye_whites, so the lid ends where the resting
                            // eye does and does not spill over the cheek.
                            double u = (x + 0.5 - ex) / (rx + 0.7), v = (y + 0.5 - ey) / (ry + 0.7);
                            if (u * u + v * v <= 1.0) k.set(x, y, sk(0.85));
                        }
                line(k, ex - rx, ey + 0.3, ex + rx, ey + 0.3, sk(0.5));
            }
            if (ch.eyes == "lashes" || ch.eyes == "big") {
                // Points away from the nose, so both pairs of lashes sweep outwards.
                double side = i == 0 ? -1 : 1;
                line(k, ex + side * rx, ey - 1, ex + side * (rx + 2), ey - 3, ink);
                line(k, ex + side * (rx - 1.5), ey - ry, ex + side * (rx - 0.5), ey - ry - 2, ink);
            }
            if (ch.eyes == "lashes") {
                Rgb shadow = ch.detail == "lipstick" ? Rgb{30, 10, 40} : Rgb{40, 14, 44};
                // Follows the upper lid half a pixel above its resting height, arching over the
                // middle of the eye.
                curve(k, ex - rx, ey - ry - 0.5, ex, ey - ry - 2.5, ex + rx, ey - ry - 0.5, shadow, 1.2);
            }
        }
        if (ch.eyes == "glasses" || ch.eyes == "goldglasses") {
            const Rgb rim = ch.eyes == "goldglasses" ? gold : Rgb{12, 12, 16};
            for (double ex : xs) {
                // Forty points on a radius of 5 lie less than 0.8 pixels apart, so the ring has no
                // gaps.
                for (int a = 0; a < 40; ++a) {
                    double t = a * 2 * 3.14159 / 40;
                    k.set(int(std::floor(ex + 5.0 * std::cos(t))), int(std::floor(ey + 4.3 * std::sin(t))), rim);
                }
            }
            // The bridge spans the gap between the rims, which end at 24 and 26.
            line(k, 23.5, ey - 1, 26.5, ey - 1, rim);
        }
        if (ch.eyes == "monocle") {
            for (int a = 0; a < 40; ++a) {
                double t = a * 2 * 3.14159 / 40;
                k.set(int(std::floor(31 + 5.0 * std::cos(t))), int(std::floor(ey + 5.0 * std::sin(t))), gold);
            }
            // The cord of the monocle, hanging from its rim down to the chest.
            curve(k, 35, 28, 40, 36, 36, 46, gold);
        }
        if (ch.detail == "bags")
            for (double ex : xs) curve(k, ex - 3, ey + 3.5, ex, ey + 5, ex + 3, ey + 3.5, sk(0.7));
    }

    // Drawn after the hat, so no brim hides them: the brows carry most of a
    // mood at this size. A robot has steel brow plates instead.
    void brows() {
        // The colour is settled by a chain of tests in which a later match replaces an earlier
        // one; the robot's steel comes last and so wins. Without visible hair the brows take a
        // dark shade of the skin.
        Rgb b = ch.hairstyle == "bald" || ch.hat == "helm" || ch.hat == "hood" ? sk(0.4) : tint(hair, 0.6);
        if (ch.hair == "white" || ch.hair == "grey") b = scale(hair, 0.62);
        // On a dark face a grey or white brow shows lighter than the skin.
        if ((ch.hair == "white" || ch.hair == "grey") && (ch.skin == "dark" || ch.skin == "brown"))
            b = scale(hair, 1.1);
        // Turns {62, 50, 16} into {46, 28, 7}, a brown that stands out from fair skin better than
        // the hair colour would.
        if (ch.hair == "blond") b = warm(hair, 0.55);
        if (robot) b = Rgb{20, 22, 28};
        double w = ch.brows == "thick" || robot ? 2.4 : 1.9;
        for (int i = 0; i < 2; ++i) {
            double ex = i == 0 ? 19 : 31;
            double s = i == 0 ? 1 : -1;  // towards the nose
            // s mirrors the pair: the left brow runs from 14.5 in to 22.5 and the right one from
            // 35.5 in to 27.5, so the switch below needs only one set of heights.
            double outer = ex - s * 4.5, inner = ex + s * 3.5;
            switch (mood) {
                case neutral: curve(k, outer, 20.5, ex, 19.5, inner, 20.5, b, w); break;
                // Both ends rise and the control point goes up to 15, for a high arch.
                case best: curve(k, outer, 19, ex, 15, inner, 18, b, w); break;
                case behind:
                    // Worried: the inner ends pulled up hard, the outer ends down.
                    curve(k, outer, 21.5, ex - s * 0.5, 19.5, inner, 16, b, w);
                    break;
                // Rage drops the inner end from 17 to 22.5, while weeping lifts it to 16. The
                // inner end alone tells the two apart, so its height matters most.
                case worst:
                    if (cries)
                        curve(k, outer, 21.5, ex, 19.5, inner, 16, b, w);
                    else
                        line(k, outer, 17, inner, 22.5, b, w + 0.4);
                    break;
                case beaten: curve(k, outer, 20.5, ex, 18.5, inner, 20.5, b, w); break;
            }
        }
        // A helmet is left out because its nose guard already fills these columns.
        if (mood == behind && !robot && ch.hat != "helm") {
            // A worried crease between the brows.
            line(k, 24.5, 17, 24.5, 19, sk(0.6));
            line(k, 25.5, 17, 25.5, 19, sk(0.75));
        }
    }

    void nose() {
        if (robot) {
            fill_rect(k, 24, 30, 26, 31, Rgb{24, 26, 30});
            return;
        }
        if (ch.nose == "bulb") {
            // Mixes in about a third of red: peach {62, 44, 33} gives a nose of {62, 36, 28}. The
            // shading is plain rather than warm, and at full contrast, which makes the ball look
            // round.
            shade_ellipse(k, 25, 30, 3.2, 2.6, mix(skin, Rgb{63, 20, 20}, 0.35), 1.0, false, bands);
            return;
        }
        // On the middle of the face (pixels 24 and 25 straddle it): the
        // shadowed side of the bridge, then two nostrils under a lit tip.
        const Rgb d = sk(0.72);
        line(k, 25.5, 26, 25.5, 30, sk(0.84));
        k.set(24, 30, sk(1.12));
        k.set(23, 31, d);
        k.set(26, 31, d);
        k.set(24, 31, sk(0.86));
        k.set(25, 31, sk(0.86));
    }

    // A robot gets a speaker grille and returns before the switch. A long beard later covers
    // whatever is drawn here and brings a mouth of its own.
    void mouth() {
        const double my = 36.5;
        // Lipstick is tested first and so overrides the red that lashes or big eyes bring.
        Rgb lip = sk(0.5);
        if (ch.detail == "lipstick")
            lip = Rgb{40, 6, 40};
        else if (ch.eyes == "lashes" || ch.eyes == "big")
            lip = Rgb{52, 12, 18};
        if (robot) {
            const Rgb g{14, 14, 18}, lit{60, 40, 10};
            if (mood == neutral) {
                fill_rect(k, 17, 34, 33, 37, g);
                // Five lit bars two pixels wide, at 18, 21, 24, 27 and 30, with one dark column
                // between neighbours.
                for (int x = 18; x <= 32; x += 3) fill_rect(k, x, 35, x + 1, 36, lit);
            } else if (mood == best) {
                // A grille bent into a wide smile, every bar lit.
                for (int x = 15; x <= 35; ++x) {
                    double t = (x - 25) / 10.0;
                    // Row 35 in the middle and 32 at the ends, so the corners turn up.
                    int top = int(std::lround(33 + 3 * (1 - t * t) - 1)), bottom = top + 5;
                    for (int y = top; y <= bottom; ++y) k.set(x, y, g);
                    // Leaves every third column and both ends dark, which separates the bars and
                    // closes the grille.
                    if ((x - 15) % 3 != 2 && x > 15 && x < 35)
                        for (int y = top + 1; y < bottom; ++y) k.set(x, y, Rgb{63, 56, 20});
                }
            } else if (mood == behind) {
                // A trembling zigzag on the speaker.
                fill_rect(k, 16, 33, 34, 39, g);
                for (int x = 17; x <= 33; ++x) {
                    // Columns go in pairs: two at row 35, the next two at 37, and so on. The
                    // dimmer row below each thickens the trace.
                    int y = 36 + ((x / 2) % 2 == 0 ? -1 : 1);
                    k.set(x, y, Rgb{63, 56, 10});
                    k.set(x, y + 1, Rgb{44, 36, 6});
                }
            } else if (mood == worst) {
                // Bared steel teeth, turned down.
                for (int x = 15; x <= 35; ++x) {
                    double t = (x - 25) / 10.0;
                    // The opposite bend of the smile: row 34 in the middle and 37 at the ends.
                    int top = int(std::lround(34 + 3 * t * t)), bottom = top + 4;
                    for (int y = top; y <= bottom; ++y) k.set(x, y, g);
                    if (x % 2 == 0)
                        for (int y = top + 1; y < bottom; ++y) k.set(x, y, Rgb{63, 14, 6});
                }
            } else {
                // Beaten, the speaker is a bare dark slot with nothing lit.
                fill_rect(k, 17, 35, 33, 36, g);
            }
            return;
        }
        switch (mood) {
            // The corners stay at 36.5 and the middle sinks to 37.75, the slightest of smiles.
            case neutral: curve(k, 20, my, 25, my + 2.5, 30, my, lip, 1.3); break;
            case best: {
                // A wide open grin with teeth.
                std::vector<double> p;
                for (int i = 0; i <= 12; ++i) {
                    // Thirteen points along the lower half of an ellipse, from (16.5, 34.5) round
                    // to (33.5, 34.5). fill_poly joins the last to the first, which makes the flat
                    // upper edge.
                    double t = 3.14159 * i / 12;
                    p.push_back(25 - 8.5 * std::cos(t));
                    p.push_back(my - 2 + 6.0 * std::sin(t));
                }
                fill_poly(k, p, Rgb{28, 4, 6});
                // The casts cut 34.5 and 35.5 to rows 34 and 35, two rows of teeth just under the
                // lip.
                fill_rect(k, 18, int(my - 2), 32, int(my - 1), white);
                fill_ellipse(k, 25, my + 3, 3.5, 1.5, tongue);
                line(k, 16, my - 2.5, 34, my - 2.5, lip, 1.0);
                break;
            }
            case behind: {
                // An anxious grimace: clenched teeth bared in a wavering,
                // down-turned mouth.
                std::vector<double> p = {15.5, my + 3.5, 19, my - 1.5, 22,   my - 1,   25, my - 2,
                                         28,   my - 1,   31, my - 1.5, 34.5, my + 3.5, 31, my + 3,
                                         28,   my + 3.5, 25, my + 3,   22,   my + 3.5, 19, my + 3};
                fill_poly(k, p, Rgb{28, 4, 6});
                fill_rect(k, 19, int(my - 1), 30, int(my + 1), white);
                // One line across and four upright ones divide the white block into two clenched
                // rows of teeth.
                line(k, 18.5, my + 0.5, 31, my + 0.5, Rgb{34, 32, 36});
                for (int x = 20; x <= 29; x += 3) line(k, x, my - 1, x, my + 1, Rgb{34, 32, 36});
                break;
            }
            case worst:
                if (cries) {
                    // A sobbing mouth: a small open mouth under a heavy
                    // frown whose corners hang down. A round open mouth
                    // under shut eyes read as a laugh once the face was
                    // scaled down to the bracket's 20 x 20.
                    fill_ellipse(k, 25, my + 1.2, 3.0, 1.8, Rgb{28, 4, 6});
                    // The corners hang at 40.5 while the middle of the frown comes only to 36.75.
                    curve(k, 18.5, my + 4, 25, my - 3.5, 31.5, my + 4, Rgb{28, 4, 6}, 1.8);
                    // Leaves the switch, so the clenched teeth of the raging face are not drawn
                    // over the sob.
                    break;
                }
                // A frown with clenched teeth.
                fill_rect(k, 20, int(my), 30, int(my + 2), white);
                line(k, 20, my + 1, 30, my + 1, Rgb{30, 28, 30});
                // Marks on the upper row only; the line before this one already parts the upper
                // teeth from the lower.
                for (int x = 22; x <= 28; x += 2) k.set(x, int(my), Rgb{30, 28, 30});
                // Comes after the teeth, so the bent lip trims their square block into a frown.
                curve(k, 18, my + 3, 25, my - 2, 32, my + 3, lip, 1.2);
                break;
            case beaten:
                fill_ellipse(k, 25, my + 0.5, 2.5, 2.2, Rgb{20, 4, 6});
                curve(k, 19, my - 1, 21, my - 3, 23, my - 1, lip);
                break;
        }
    }

    void beard() {
        const std::string& b = ch.beard;
        // Blond hair gets a darker beard, since at full strength it lies close to fair skin.
        Rgb h = ch.hair == "blond" ? tint(hair, 0.8) : hair;
        if (b == "stubble") {
            for (int y = 31; y < 43; ++y)
                for (int x = 13; x < 38; ++x) {
                    // The pattern holds where x + y is a multiple of 4: one pixel in four on each
                    // row, moving along by one from row to row. Only pixels already drawn qualify,
                    // so no stubble lands beside the face.
                    if (!k.is_on(x, y) || ((x * 7 + y * 3) % 4) != 0) continue;
                    double u = (x + 0.5 - 25) / 14.0, v = (y + 0.5 - 25) / 17.0;
                    // Keeps to the outer ring of the ellipse, the line of the jaw, and leaves the
                    // cheeks bare.
                    if (u * u + v * v > 1.0 || u * u + v * v < 0.5) continue;
                    // Spares the mouth, which is already on the canvas by now.
                    if (y >= 34 && y <= 39 && x > 18 && x < 32) continue;
                    k.set(x, y, sk(0.7));
                }
        }
        // A goatee includes this moustache; its tuft on the chin follows further down.
        if (b == "moustache" || b == "goatee") {
            fill_poly(k, {19, 34.5, 22, 32, 25, 33, 28, 32, 31, 34.5, 28, 34, 25, 34.5, 22, 34}, h);
        }
        if (b == "curlstache") {
            // A waxed handlebar with curled tips.
            fill_poly(k, {25, 32.5, 21, 31,   17, 32,   14.5, 30,   13,   31.5, 15, 34.5, 20, 35.5,
                          25, 34.5, 30, 35.5, 35, 34.5, 37,   31.5, 35.5, 30,   33, 32,   29, 31},
                      h);
            // One extra pixel above each end makes the tips look curled.
            k.set(14, 29, h);
            k.set(36, 29, h);
        }
        if (b == "beard") {
            // A short full beard along the jaw, the mouth left clear.
            for (int y = 27; y < 44; ++y)
                for (int x = 10; x < 41; ++x) {
                    double u = (x + 0.5 - 25) / 14.5, v = (y + 0.5 - 25) / 18.0;
                    // Above row 33 only whiskers at least 11 pixels from the middle are left.
                    if (u * u + v * v > 1.0 || (y < 33 && std::fabs(x - 25) < 11)) continue;
                    if (y >= 34 && y <= 39 && std::fabs(x - 25) < 6) continue;
                    // Darkens by a hundredth per row and by a tenth on every third diagonal, which
                    // reads as strands.
                    k.set(x, y, tint(h, 1.0 - 0.01 * (y - 27) + ((x + y) % 3 == 0 ? -0.1 : 0)));
                }
        }
        if (b == "goatee") fill_poly(k, {22, 40, 28, 40, 27, 45, 25, 47, 23, 45}, h);
        // This beard covers the mouth drawn earlier, so each mood needs a mouth here as well. The
        // worst mood has just one, for weeping and raging alike.
        if (b == "longbeard") {
            std::vector<double> p = {12, 28, 17, 34, 21, 33, 25, 34, 29, 33, 33, 34, 38, 28,
                                     38, 38, 34, 47, 28, 50, 25, 51, 22, 50, 16, 47, 12, 38};
            fill_poly(k, p, tint(h, 0.95));
            // Six darker strands that draw together slightly towards the tip: 3.5 pixels apart at
            // the top and 3 at the bottom.
            for (int i = 0; i < 6; ++i) line(k, 16 + 3.5 * i, 39, 18 + 3 * i, 47, tint(h, 0.78));
            // The moustache goes on before the mouth, which then cuts into its lower edge.
            fill_poly(k, {18, 34, 25, 32.5, 32, 34, 25, 35.5}, tint(h, 1.05));
            // The mouth shows through the beard.
            if (mood == best) {
                // A wide grin: flat on top under a thin row of teeth, round
                // below, its corners pushed up into the moustache (a round
                // hole in the beard read as surprise). Dark and wide enough
                // to stay a smile at the bracket's 20 x 20, where white
                // teeth on the white beard were lost.
                std::vector<double> p;
                for (int i = 0; i <= 12; ++i) {
                    double t = 3.14159 * i / 12;
                    // Half an ellipse from 16 to 34, a little wider than the grin of a face
                    // without this beard.
                    p.push_back(25 - 9.0 * std::cos(t));
                    p.push_back(34.5 + 6.0 * std::sin(t));
                }
                fill_poly(k, p, Rgb{28, 4, 6});
                fill_rect(k, 19, 35, 31, 35, white);
                fill_ellipse(k, 25, 39.2, 2.5, 1.0, tongue);
                // Builds two small steps, two pixels thick, that climb outwards from each corner
                // of the mouth.
                for (int d = 0; d < 2; ++d) {
                    k.set(15 + d, 33 + d, Rgb{28, 4, 6});
                    k.set(35 - d, 33 + d, Rgb{28, 4, 6});
                    k.set(15 + d, 32 + d, Rgb{28, 4, 6});
                    k.set(35 - d, 32 + d, Rgb{28, 4, 6});
                }
            } else if (mood == worst) {
                curve(k, 21, 39, 25, 35.5, 29, 39, Rgb{20, 6, 6}, 1.4);
            } else if (mood == beaten) {
                fill_ellipse(k, 25, 38, 2, 2, Rgb{20, 4, 6});
            } else if (mood == behind) {
                fill_rect(k, 20, 36, 30, 39, Rgb{28, 4, 6});
                fill_rect(k, 21, 37, 29, 38, white);
                line(k, 21, 38, 29.5, 38, Rgb{34, 32, 36});
                k.set(20, 39, Rgb{28, 4, 6});
                k.set(30, 39, Rgb{28, 4, 6});
            } else {
                line(k, 22, 37.5, 28, 37.5, Rgb{20, 8, 8}, 1.2);
            }
        }
        // Independent of the mood: the same two teeth hang over whichever mouth has been drawn.
        if (b == "fangs") {
            fill_poly(k, {21.5, 37, 23.5, 37, 22.5, 40.5}, white);
            fill_poly(k, {26.5, 37, 28.5, 37, 27.5, 40.5}, white);
        }
    }

    // Runs after the whole face, so a brim simply covers the hair and forehead under it; the brows
    // follow later and stay visible. Most shapes are fixed in place and count on the head being
    // centred on x = 25.
    void hat() {
        const std::string& h = ch.hat;
        if (h == "nightcap") {
            Rgb c{20, 34, 60};
            // The outline leans to the right and ends in a tip at (47, 36), where the white ball
            // is set next.
            fill_poly(k, {10, 15, 40, 15, 44, 26, 47, 36, 41, 30, 33, 11, 25, 5, 15, 8}, c);
            for (int i = 0; i < 4; ++i) line(k, 18 + 6 * i, 7 + i, 26 + 5 * i, 14, Rgb{56, 56, 60}, 1.6);
            shade_ellipse(k, 46, 37, 3.5, 3.5, white);
            // The fur band follows the stripes and covers their lower ends.
            fill_rect(k, 9, 13, 41, 16, white);
            line(k, 9, 16, 41, 16, Rgb{40, 40, 46});
        }
        if (h == "aviator") {
            Rgb l{34, 20, 9};
            for (int y = 4; y < 17; ++y)
                for (int x = 9; x < 42; ++x) {
                    double u = (x + 0.5 - 25) / 16.0, v = (y + 0.5 - 21) / 16.0;
                    if (u * u + v * v <= 1.0) k.set(x, y, scale(l, band(1.15 - 0.02 * (y - 4) - 0.008 * (x - 9))));
                }
            // Flaps over both ears, down to row 33. The right one is a shade darker, as it lies
            // away from the light.
            fill_rect(k, 8, 18, 12, 33, scale(l, 0.9));
            fill_rect(k, 38, 18, 42, 33, scale(l, 0.8));
            line(k, 10, 12, 40, 12, scale(l, 0.6));
        }
        if (h == "strawhat") {
            const Rgb s{56, 44, 18}, weave{44, 32, 8};
            for (int y = 2; y <= 12; ++y)
                for (int x = 14; x <= 36; ++x) k.set(x, y, (x + 2 * y) % 4 == 0 ? weave : s);
            fill_rect(k, 14, 7, 36, 9, Rgb{48, 8, 8});
            // Almost as wide as the picture. It covers the foot of the crown, so it has to come
            // after it.
            fill_ellipse(k, 25, 12.5, 24, 3.6, s);
            for (int x = 3; x < 48; x += 3) k.set(x, 13, weave);
            line(k, 4, 14.5, 46, 14.5, weave);
        }
        if (h == "turban") {
            // Lightens the character's own colour by 15 percent, so the turban stands apart from
            // the clothes.
            Rgb t = mix(cloth, Rgb{63, 63, 63}, 0.15);
            shade_ellipse(k, 25, 9, 17, 7.5, t, 1.0, false, bands);
            curve(k, 10, 10, 25, 3, 40, 10, scale(t, 0.75), 1.2);
            curve(k, 9, 13.5, 25, 8, 41, 13.5, scale(t, 0.75), 1.2);
            shade_ellipse(k, 25, 12.5, 3.2, 3.2, Rgb{10, 56, 30});
            k.set(24, 11, white);
            // The feather rises from behind the stone to the upper edge of the picture.
            fill_poly(k, {23, 9.5, 27, 9.5, 25, 0}, gold);
        }
        if (h == "tophat") {
            Rgb b{9, 9, 13};
            fill_rect(k, 15, 0, 35, 11, b);
            fill_rect(k, 16, 0, 18, 10, Rgb{22, 22, 30});
            // Crosses the strip of sheen drawn just before, so the ribbon runs unbroken round the
            // hat.
            fill_rect(k, 15, 8, 35, 10, Rgb{46, 4, 10});
            fill_ellipse(k, 25, 12.5, 17, 2.6, b);
        }
        if (h == "helm") {
            // The face opening; the helmet lies behind it (drawn with the hair).
            Rgb m{44, 46, 50};
            for (int y = 2; y < 20; ++y)
                for (int x = 7; x < 44; ++x) {
                    double u = (x + 0.5 - 25) / 18.0, v = (y + 0.5 - 24) / 21.0;
                    if (u * u + v * v > 1.0) continue;
                    double f = 1.15 - 0.02 * (y - 2) - 0.008 * (x - 7);
                    // Leaves columns 15 to 35 free below row 15, so the eyes look out under the
                    // rim.
                    if (y > 15 && std::fabs(x - 25) < 11) continue;
                    k.set(x, y, scale(m, f));
                }
            fill_rect(k, 24, 12, 26, 23, Rgb{34, 36, 40});
            // Lights the left column of the nose guard to make it stand out from the face.
            fill_rect(k, 24, 12, 24, 23, Rgb{52, 54, 58});
            line(k, 25, 3, 25, 12, Rgb{60, 60, 62});
            // Points with a negative y lie above the picture, so only the foot of the plume, on
            // rows 0 and 1, falls inside it.
            fill_poly(k, {21, 2, 29, 2, 31, -6, 25, -3, 19, -6}, Rgb{52, 6, 10});  // a plume
        }
        if (h == "cap") {
            Rgb c = cloth;
            shade_ellipse(k, 25, 7.5, 17, 6.5, c, 1.0, false, bands);
            fill_rect(k, 9, 9, 41, 13, scale(c, 0.8));
            // Gold over the darker band, which still shows as an edge above and below.
            fill_rect(k, 9, 11, 41, 12, gold);
            fill_poly(k, {10, 13.5, 40, 13.5, 36, 16.5, 14, 16.5}, Rgb{8, 8, 10});
            line(k, 15, 14.5, 35, 14.5, Rgb{26, 26, 32});
            shade_ellipse(k, 25, 7.5, 3, 3, gold);
        }
        if (h == "wizard") {
            const Rgb w{14, 10, 46};
            // The crooked tip lies above the picture, so the hat seems to run out of the frame.
            fill_poly(k, {8, 14, 42, 14, 31, 4, 33, -3, 27, 1, 18, 5}, w);
            fill_ellipse(k, 25, 14, 19, 2.5, scale(w, 0.8));
            const Rgb star{63, 58, 20};
            const int st[][2] = {{20, 10}, {28, 7}, {33, 12}, {24, 4}};
            for (auto& s : st) {
                // Each star is a plus of five pixels round its centre.
                k.set(s[0], s[1], star);
                k.set(s[0] - 1, s[1], star);
                k.set(s[0] + 1, s[1], star);
                k.set(s[0], s[1] - 1, star);
                k.set(s[0], s[1] + 1, star);
            }
        }
        if (h == "hood") {
            Rgb c{34, 23, 12};
            for (int y = 0; y < 16; ++y)
                for (int x = 4; x < 46; ++x) {
                    double u = (x + 0.5 - 25) / 21.0, v = (y + 0.5 - 25) / 24.0;
                    // The opening for the face, centred on (25, 24). The shadow and the forehead
                    // shade below repeat the same ellipse and have to change along with it.
                    double iu = (x + 0.5 - 25) / 13.5, iv = (y + 0.5 - 24) / 14.0;
                    if (u * u + v * v <= 1.0 && iu * iu + iv * iv > 1.0) k.set(x, y, scale(c, band(1.1 - 0.02 * y)));
                }
            // The deep shadow inside the opening frames the face, and two
            // folds run down from the peak.
            for (int y = 8; y < 34; ++y)
                for (int x = 10; x < 41; ++x) {
                    double iu = (x + 0.5 - 25) / 13.5, iv = (y + 0.5 - 24) / 14.0;
                    double d = iu * iu + iv * iv;
                    // A ring about two pixels wide just outside the opening. The is_on test keeps
                    // it from painting on the empty background.
                    if (d > 1.0 && d < 1.35 && k.is_on(x, y)) k.set(x, y, Rgb{12, 7, 3});
                }
            line(k, 18, 3, 13, 14, scale(c, 0.7), 1.0);
            line(k, 32, 3, 37, 14, scale(c, 0.7), 1.0);
            line(k, 25, 0, 25, 6, scale(c, 1.3), 1.0);
            // The forehead lies in the hood's shade.
            for (int y = 9; y < 14; ++y)
                for (int x = 13; x < 38; ++x) {
                    double iu = (x + 0.5 - 25) / 13.5, iv = (y + 0.5 - 24) / 14.0;
                    // Repaints the forehead in one dark tone down to row 13, well above the eyes,
                    // which are already drawn.
                    if (iu * iu + iv * iv <= 1.0) k.set(x, y, sk(0.62));
                }
        }
        if (h == "crown") {
            fill_poly(k, {13, 12, 13, 2, 18, 7, 25, 0, 32, 7, 37, 2, 37, 12}, gold);
            // A darker band at the foot of the crown; the three stones and the glint have to
            // follow it.
            fill_rect(k, 13, 9, 37, 12, scale(gold, 0.8));
            shade_ellipse(k, 25, 10.5, 2, 1.6, Rgb{56, 4, 8});
            shade_ellipse(k, 18, 10.5, 1.5, 1.3, Rgb{6, 20, 56});
            shade_ellipse(k, 32, 10.5, 1.5, 1.3, Rgb{6, 44, 14});
            line(k, 14, 4, 14, 9, Rgb{63, 60, 40});
        }
        if (h == "tiara") {
            // A silver band along the hairline with three points, each set
            // with a blue stone; a dark edge keeps it off the blond hair.
            const Rgb edge{14, 14, 24}, silver{52, 54, 60}, shine{63, 63, 63}, stone{16, 40, 63};
            const std::vector<double> band_shape = {12, 12.5, 17,   9,  20,   8.5, 21.5, 4,   23.5, 8,
                                                    25, 1.5,  26.5, 8,  28.5, 4,   30,   8.5, 33,   9,
                                                    38, 12.5, 33,   11, 25,   10,  17,   11};
            std::vector<double> grown;
            for (size_t i = 0; i < band_shape.size(); i += 2) {
                double x = band_shape[i], y = band_shape[i + 1];
                // Stretches the shape about (25, 8) to get the dark edge: the left corner goes
                // from x = 12 to about 11 and the top point from 1.5 to about 0.2. Filling the
                // silver afterwards leaves just the rim.
                grown.push_back(25 + (x - 25) * 1.08);
                grown.push_back(8 + (y - 8) * 1.15 - 0.3);
            }
            fill_poly(k, grown, edge);
            fill_poly(k, band_shape, silver);
            line(k, 15, 10.5, 35, 10.5, scale(silver, 0.8));
            fill_ellipse(k, 25, 6.5, 1.6, 2.2, stone);
            fill_ellipse(k, 21.5, 8, 1.1, 1.3, stone);
            fill_ellipse(k, 28.5, 8, 1.1, 1.3, stone);
            // Glints on the three stones and on the middle point, set last so nothing covers them.
            k.set(24, 5, shine);
            k.set(21, 7, shine);
            k.set(28, 7, shine);
            k.set(25, 1, shine);
        }
    }

    // Comes after the hat and brows, so an ornament lies on top of both. The collar and the bags
    // under the eyes are not here: they belong to the shoulders and the eyes, where other layers
    // can still cover them.
    void detail() {
        const std::string& d = ch.detail;
        if (d == "flower") {
            for (int i = 0; i < 5; ++i) {
                // Petals 72 degrees apart on a circle of radius 3; the yellow centre then covers
                // their inner ends.
                double a = i * 2 * 3.14159 / 5 - 1.2;
                fill_ellipse(k, 37 + 3 * std::cos(a), 11 + 3 * std::sin(a), 2, 2, Rgb{63, 40, 52});
            }
            fill_ellipse(k, 37, 11, 1.6, 1.6, Rgb{63, 56, 8});
        }
        if (d == "plaster") {
            // Two crossed strips of sticking plaster on the bump, each with
            // a dark edge, pale against the skin, and a white pad where they cross.
            const Rgb edge{30, 18, 10}, strip{62, 58, 46}, pad{63, 63, 60}, hole{44, 36, 26};
            // Both dark strips come before both pale ones; otherwise the edge of the second would
            // cut across the first. The widths 4.2 and 2.4 leave a rim of 0.9 on each side.
            line(k, 28, 9, 38, 17, edge, 4.2);
            line(k, 28, 17, 38, 9, edge, 4.2);
            line(k, 28, 9, 38, 17, strip, 2.4);
            line(k, 28, 17, 38, 9, strip, 2.4);
            fill_rect(k, 32, 12, 34, 14, pad);
            k.set(29, 10, hole);
            k.set(37, 16, hole);
            k.set(29, 16, hole);
            k.set(37, 10, hole);
        }
        if (d == "earrings") {
            for (double x : {12.0, 38.0}) {
                for (int a = 0; a < 20; ++a) {
                    // The ring is a little taller than wide, and twenty points are enough to close
                    // it.
                    double t = a * 2 * 3.14159 / 20;
                    k.set(int(std::floor(x + 2.2 * std::cos(t))), int(std::floor(36 + 2.8 * std::sin(t))), gold);
                }
            }
        }
        if (d == "goggles") {
            // The strap goes first so that the lenses lie on top of it.
            line(k, 9, 12, 41, 12, Rgb{14, 10, 6}, 2.0);
            for (double x : {19.0, 31.0}) {
                shade_ellipse(k, x, 11.5, 4.8, 3.8, Rgb{40, 36, 30});
                shade_ellipse(k, x, 11.5, 3.4, 2.5, Rgb{20, 44, 58});
                k.set(int(x) - 1, 10, white);
            }
        }
        if (d == "straw") {
            // Starts at the corner of the mouth and slants down to the right.
            line(k, 29, 37, 40, 43, Rgb{60, 52, 20}, 1.4);
            k.set(40, 43, Rgb{44, 36, 10});
            k.set(41, 42, Rgb{60, 52, 20});
        }
        if (d == "clover") {
            // A four-leaf clover tucked in the curls: four round leaves on the
            // diagonals, parted by dark veins so the four read, a lit edge on
            // each, and a stem curling down.
            const Rgb edge{2, 16, 4}, leaf{18, 50, 14}, lit{40, 63, 30};
            const double cx = 39, cy = 10;
            curve(k, cx, cy, cx + 4, cy + 4, cx + 3, cy + 9, edge, 2.2);
            curve(k, cx, cy, cx + 4, cy + 4, cx + 3, cy + 9, leaf, 1.0);
            // All four dark rims are drawn in the first pass and the leaves in the second, so no
            // rim covers a neighbouring leaf.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < 4; ++i) {
                    // 0.785 is an eighth of a turn, which puts the leaves on the diagonals and
                    // leaves the upright and level lines free for the veins.
                    double a = i * 3.14159 / 2 + 0.785;
                    fill_ellipse(k, cx + 2.6 * std::cos(a), cy + 2.6 * std::sin(a), pass ? 2.1 : 2.9, pass ? 2.1 : 2.9,
                                 pass ? leaf : edge);
                }
            line(k, cx - 4.5, cy, cx + 4.5, cy, edge, 1.0);
            line(k, cx, cy - 4.5, cx, cy + 4.5, edge, 1.0);
            for (int i = 0; i < 4; ++i) {
                double a = i * 3.14159 / 2 + 0.785;
                k.set(int(std::floor(cx + 2.6 * std::cos(a) - 0.7)), int(std::floor(cy + 2.6 * std::sin(a) - 0.7)),
                      lit);
            }
        }
        if (d == "beautymark") k.set(31, 33, ink);
        if (d == "bowtie") {
            fill_poly(k, {25, 45, 18, 42, 18, 49, 25, 46}, Rgb{52, 6, 10});
            fill_poly(k, {25, 45, 32, 42, 32, 49, 25, 46}, Rgb{52, 6, 10});
            // The knot hides the place where the two wings meet.
            fill_rect(k, 24, 44, 26, 46, Rgb{36, 2, 6});
        }
        if (d == "scar") {
            line(k, 33, 28, 36, 34, Rgb{40, 14, 14});
            // Three short stitches, each one pixel further right and 1.8 lower than the last, so
            // they follow the slant of the scar.
            for (int i = 0; i < 3; ++i) line(k, 33 + i, 30 + 1.8 * i, 35.5 + i, 29.5 + 1.8 * i, Rgb{40, 14, 14});
        }
        if (d == "lipstick") k.set(31, 33, ink);  // and a beauty mark
        if (d == "antenna") {
            line(k, 25, 9, 25, 2, Rgb{30, 32, 36}, 1.2);
            // The lamp goes out when the robot is beaten.
            shade_ellipse(k, 25, 2.5, 2.2, 2.2, mood == beaten ? Rgb{30, 30, 30} : Rgb{63, 12, 8});
        }
        if (d == "necklace")
            for (int i = 0; i < 9; ++i) {
                // Nine beads from 0.15 to 0.85 times pi, which makes a hanging arc from x = 17 to
                // 33 with its lowest bead at row 47.
                double t = 3.14159 * (0.15 + 0.7 * i / 8.0);
                fill_ellipse(k, 25 - 9 * std::cos(t), 43 + 4 * std::sin(t), 1.1, 1.1, white);
            }
        if (d == "medals") {
            // Epaulettes on the shoulder line, fringed, and a row of ribbons.
            for (double sx : {1.0, -1.0}) {
                // Gives 9 and 41, one epaulette on each side.
                double cx = 25 - sx * 16;
                shade_ellipse(k, cx, 46.5, 5.5, 2.4, gold, 1.0, false, bands);
                // The remainder is zero for -4, 0 and 4 and not for -2 and 2, so light and dark
                // threads alternate.
                for (int i = -4; i <= 4; i += 2) line(k, cx + i, 48, cx + i, 50, scale(gold, i % 4 ? 0.7 : 0.95));
            }
            const Rgb ribbons[3] = {{50, 8, 8}, {8, 20, 50}, {10, 40, 10}};
            for (int i = 0; i < 3; ++i) {
                // Each ribbon is two pixels wide with one column free before the next, and its
                // gold medal hangs right below.
                fill_rect(k, 33 + 3 * i, 45, 34 + 3 * i, 46, ribbons[i]);
                fill_rect(k, 33 + 3 * i, 47, 34 + 3 * i, 48, gold);
            }
        }
    }

    void mood_marks() {
        // Only warm skins blush; on ghost or metal the red would look like paint.
        if (mood == best && human) {
            fill_ellipse(k, 15, 31, 2.6, 1.6, mix(skin, Rgb{63, 20, 30}, 0.35));
            fill_ellipse(k, 35, 31, 2.6, 1.6, mix(skin, Rgb{63, 20, 30}, 0.35));
        }
        if (mood == behind) {
            // A drop of sweat on the temple, below any brim, with a dark edge.
            const Rgb drop{40, 54, 63};
            // The whole dark drop is laid down first and a smaller pale one inside it, which
            // leaves the edge. Robots sweat as well, since only the mood is tested.
            fill_poly(k, {37, 15, 34.5, 21, 39.5, 21}, Rgb{10, 20, 40});
            fill_ellipse(k, 37, 21.5, 3, 3, Rgb{10, 20, 40});
            fill_poly(k, {37, 16.5, 35.5, 21, 38.5, 21}, drop);
            fill_ellipse(k, 37, 21.5, 2, 2, drop);
            k.set(36, 21, white);
        }
        // Limited to raging characters with a bare head or a crown; under any other hat the vein
        // is left out.
        if (mood == worst && !cries && (ch.hat == "none" || ch.hat == "crown")) {
            // An angry vein.
            Rgb v{50, 6, 6};
            line(k, 33, 14, 36, 14, v);
            line(k, 34.5, 12.5, 34.5, 15.5, v);
        }
    }

    // Has to follow the outline, so that the ink turns grey too and the stars get no rim. Fair
    // skin {63, 49, 39} has a grey of 52 and ends at 44.
    void grey_out() {
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if (k.is_on(x, y)) k.set(x, y, scale(grey_of(k.at(x, y)), 0.85));
        // Stars circling the head; the only colour left on a beaten face.
        const Rgb star{63, 60, 24};
        // The centres lie at least one pixel inside the picture, so each plus fits whole.
        const int st[][2] = {{6, 8}, {44, 6}, {40, 16}, {9, 18}};
        for (auto& s : st) {
            k.set(s[0], s[1], star);
            k.set(s[0] - 1, s[1], star);
            k.set(s[0] + 1, s[1], star);
            k.set(s[0], s[1] - 1, star);
            k.set(s[0], s[1] + 1, star);
        }
    }

    // Returns 2,500 indexes with the top row first. The head has to precede every feature on it,
    // the mouth the beard that may cover it, and the hat the brows that must show over its brim.
    std::vector<uint8_t> draw() {
        shoulders();
        hair_behind();
        head();
        hair_front();
        eyes();
        nose();
        mouth();
        beard();
        hat();
        brows();
        detail();
        mood_marks();
        // Waits until all layers are done, so the ink follows the outer edge of hats and ornaments
        // instead of running between them.
        outline(k, ink);
        if (mood == beaten) grey_out();
        return reduce(k);
    }
};

}  // namespace

// Returns 12,500 bytes: the picture of mood m starts at m * 2500, in the order of the Mood values,
// each with its bottom row first.
std::vector<uint8_t> make_faces(const Character& c) {
    std::vector<uint8_t> out;
    for (int m = 0; m < 5; ++m) {
        // A new Face for each mood, because the canvas and the skin colour both carry the marks of
        // the last one.
        Face f(c, Mood(m));
        std::vector<uint8_t> b = bottom_up(f.draw(), 50, 50);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace gen
