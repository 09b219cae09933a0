/*
 * Finds the value of a curve or gradient at a given moment and converts both kinds to and from
 * scene-file JSON. Evaluation goes from the mode switch down to the key lists, which share one
 * template, so numbers and colours follow the same rules at the ends and between keys. Reading
 * picks the mode from the shape of the JSON value and sorts the keys, which the search through
 * them needs. Keys filled in by code must already be in order of t.
 */
#include "platform/render/ParticleCurves.h"

#include <algorithm>

namespace qelt {

namespace {

// Searches for the first key at or after t. Keys that share a t make a jump: with (0, 0), (0.5,
// 1), (0.5, 3), (1, 5), t = 0.5 gives 1, while t = 0.75 mixes 3 and 5 halfway to 4.
template <class V, class Lerp>
V evaluateKeys(const std::vector<std::pair<float, V>>& keys, float t, V fallback, Lerp mix) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) {
            auto& [t0, v0] = keys[i - 1];
            auto& [t1, v1] = keys[i];
            float span = t1 - t0;
            // t is past t0 here, as otherwise an earlier test would have returned, so the mix is
            // above 0 and at most 1.
            return mix(v0, v1, span > 0 ? (t - t0) / span : 1.0f);
        }
    return keys.back().second;
}

// Alpha is mixed like the other channels, without weighting the colour by it.
Color mixColor(Color a, Color b, float k) {
    return {lerp(a.r, b.r, k), lerp(a.g, b.g, k), lerp(a.b, b.b, k), lerp(a.a, b.a, k)};
}

void readColor(const nlohmann::json& j, Color& c, FieldContext& ctx) {
    FieldTraits<Color>::read(j, c, ctx);
}

// Looks only at the outer shape: any string passes, and of an array just the length and first
// element are checked. An array of two is never a colour, which keeps a [colour, colour] pair
// apart from [r, g, b].
bool isColor(const nlohmann::json& j) {
    return j.is_string() || (j.is_array() && (j.size() == 3 || j.size() == 4) && j[0].is_number());
}

Curve readCurve(const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array() || j.empty()) ctx.fail("expected curve keys [[t, value], ...]");
    Curve c;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
            ctx.fail("expected curve keys [[t, value], ...]");
        c.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    }
    // Files may list keys in any order. The stable sort leaves keys with equal t in file order,
    // which decides the value on each side of a jump.
    std::stable_sort(c.keys.begin(), c.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return c;
}

ColorGradient readGradient(const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array() || j.empty()) ctx.fail("expected gradient keys [[t, colour], ...]");
    ColorGradient g;
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number())
            ctx.fail("expected gradient keys [[t, colour], ...]");
        Color c;
        readColor(k[1], c, ctx);
        g.keys.emplace_back(k[0].get<float>(), c);
    }
    std::stable_sort(g.keys.begin(), g.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return g;
}

nlohmann::json dumpCurve(const Curve& c) {
    nlohmann::json out = nlohmann::json::array();
    for (auto& [t, v] : c.keys) out.push_back({t, v});
    return out;
}

nlohmann::json dumpGradient(const ColorGradient& g) {
    nlohmann::json out = nlohmann::json::array();
    for (auto& [t, c] : g.keys) out.push_back({t, FieldTraits<Color>::dump(c)});
    return out;
}

}  // namespace

float Curve::evaluate(float t) const {
    return evaluateKeys(keys, t, 0.0f, [](float a, float b, float k) { return lerp(a, b, k); });
}

Color ColorGradient::evaluate(float t) const {
    // With no keys the result is white, which leaves a colour unchanged when multiplied by it.
    return evaluateKeys(keys, t, Color::white(), mixColor);
}

// The multiplier scales only the curve modes. The two-ended modes blend rather than choose one
// end: constants 2 and 6 with pick 0.25 give 3.
float MinMaxCurve::evaluate(float t, float pick) const {
    switch (mode) {
        case CurveMode::Constant:
            return constantMin;
        case CurveMode::TwoConstants:
            return lerp(constantMin, constantMax, pick);
        case CurveMode::Curve:
            return curveMin.evaluate(t) * multiplier;
        case CurveMode::TwoCurves:
            return lerp(curveMin.evaluate(t), curveMax.evaluate(t), pick) * multiplier;
    }
    // Reached only if mode holds a value outside the enum.
    return constantMin;
}

Color MinMaxGradient::evaluate(float t, float pick) const {
    switch (mode) {
        case GradientMode::Color:
            return colorMin;
        case GradientMode::TwoColors:
            return mixColor(colorMin, colorMax, pick);
        case GradientMode::Gradient:
            return gradientMin.evaluate(t);
        case GradientMode::TwoGradients:
            return mixColor(gradientMin.evaluate(t), gradientMax.evaluate(t), pick);
    }
    return colorMin;
}

void FieldTraits<MinMaxCurve>::read(const nlohmann::json& j, MinMaxCurve& v, FieldContext& ctx) {
    // Starts from the defaults so that nothing of the old value survives, such as a multiplier the
    // new JSON leaves out.
    v = MinMaxCurve{};
    if (j.is_number()) {
        v = MinMaxCurve::constant(j.get<float>());
    } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        v = MinMaxCurve::between(j[0].get<float>(), j[1].get<float>());
    } else if (j.is_object() && j.contains("curve")) {
        // Tested before min and max, so "curve" wins if an object has all three.
        v.mode = CurveMode::Curve;
        v.curveMin = readCurve(j["curve"], ctx);
    } else if (j.is_object() && j.contains("min") && j.contains("max")) {
        v.mode = CurveMode::TwoCurves;
        v.curveMin = readCurve(j["min"], ctx);
        v.curveMax = readCurve(j["max"], ctx);
    } else {
        ctx.fail(
            "expected a number, [min, max], {\"curve\": [[t, value], ...]} or {\"min\": ..., \"max\": ...}");
    }
    // A plain number or array has no place for a multiplier and keeps 1.
    if (j.is_object())
        if (auto it = j.find("multiplier"); it != j.end()) {
            if (!it->is_number()) ctx.fail("expected a number as the multiplier");
            v.multiplier = it->get<float>();
        }
}

nlohmann::json FieldTraits<MinMaxCurve>::dump(const MinMaxCurve& v) {
    switch (v.mode) {
        case CurveMode::Constant:
            return v.constantMin;
        case CurveMode::TwoConstants:
            return {v.constantMin, v.constantMax};
        case CurveMode::Curve:
            // Keys are written unscaled with the multiplier beside them, so reading the result
            // back gives the same curve.
            return {{"curve", dumpCurve(v.curveMin)}, {"multiplier", v.multiplier}};
        case CurveMode::TwoCurves:
            return {
                {"min", dumpCurve(v.curveMin)}, {"max", dumpCurve(v.curveMax)}, {"multiplier", v.multiplier}};
    }
    return nullptr;
}

void FieldTraits<MinMaxGradient>::read(const nlohmann::json& j, MinMaxGradient& v, FieldContext& ctx) {
    v = MinMaxGradient{};
    if (isColor(j)) {
        Color c;
        readColor(j, c, ctx);
        v = MinMaxGradient::color(c);
    } else if (j.is_array() && j.size() == 2 && isColor(j[0]) && isColor(j[1])) {
        v.mode = GradientMode::TwoColors;
        readColor(j[0], v.colorMin, ctx);
        readColor(j[1], v.colorMax, ctx);
    } else if (j.is_object() && j.contains("gradient")) {
        v.mode = GradientMode::Gradient;
        v.gradientMin = readGradient(j["gradient"], ctx);
    } else if (j.is_object() && j.contains("min") && j.contains("max")) {
        v.mode = GradientMode::TwoGradients;
        v.gradientMin = readGradient(j["min"], ctx);
        v.gradientMax = readGradient(j["max"], ctx);
    } else {
        ctx.fail(
            "expected a colour, [colour, colour], {\"gradient\": [[t, colour], ...]} or {\"min\": ..., "
            "\"max\": ...}");
    }
}

nlohmann::json FieldTraits<MinMaxGradient>::dump(const MinMaxGradient& v) {
    switch (v.mode) {
        case GradientMode::Color:
            return FieldTraits<Color>::dump(v.colorMin);
        case GradientMode::TwoColors:
            return {FieldTraits<Color>::dump(v.colorMin), FieldTraits<Color>::dump(v.colorMax)};
        case GradientMode::Gradient:
            return {{"gradient", dumpGradient(v.gradientMin)}};
        case GradientMode::TwoGradients:
            return {{"min", dumpGradient(v.gradientMin)}, {"max", dumpGradient(v.gradientMax)}};
    }
    return nullptr;
}

}  // namespace qelt
