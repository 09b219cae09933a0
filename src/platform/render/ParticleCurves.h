#pragma once
// Values that vary over a particle's life (or along a line): a constant, a random pick between two
// constants, a curve, or a random pick between two curves; and the same for colours.
// In scene files:
//   5                                   constant
//   [2, 6]                              random between two constants
//   {"curve": [[0, 0], [0.3, 1], [1, 0]], "multiplier": 2}   keys [t, value], t from 0 to 1
//   {"min": [[0, 0], [1, 1]], "max": [[0, 1], [1, 2]]}       random between two curves
//   "#ff8800" or [1, 0.5, 0, 1]         one colour
//   ["#ff8800", "#ffee00"]              random between two colours
//   {"gradient": [[0, "#ffffffff"], [1, "#ff000000"]]}        keys [t, colour]
//   {"min": [[0, "#fff"]...], "max": [...]}                   random between two gradients
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Math.h"

namespace qelt {

// Piecewise linear through keys sorted by t; flat before the first key and after the last.
struct Curve {
    std::vector<std::pair<float, float>> keys;
    float evaluate(float t) const;
};

struct ColorGradient {
    std::vector<std::pair<float, Color>> keys;
    Color evaluate(float t) const;
};

enum class CurveMode : uint8_t { Constant, TwoConstants, Curve, TwoCurves };

struct MinMaxCurve {
    CurveMode mode = CurveMode::Constant;
    float constantMin = 0, constantMax = 0;
    Curve curveMin, curveMax;
    float multiplier = 1;

    static MinMaxCurve constant(float v) { return {CurveMode::Constant, v, v, {}, {}, 1}; }
    static MinMaxCurve between(float a, float b) { return {CurveMode::TwoConstants, a, b, {}, {}, 1}; }
    // At t (0..1 of the life or the line); `pick` (0..1) chooses between the two ends of a random mode.
    float evaluate(float t, float pick = 0) const;
    // Whether the value changes with t (so it must be evaluated per frame, not once at birth).
    bool variesOverTime() const { return mode == CurveMode::Curve || mode == CurveMode::TwoCurves; }
};

enum class GradientMode : uint8_t { Color, TwoColors, Gradient, TwoGradients };

struct MinMaxGradient {
    GradientMode mode = GradientMode::Color;
    Color colorMin = Color::white(), colorMax = Color::white();
    ColorGradient gradientMin, gradientMax;

    static MinMaxGradient color(Color c) { return {GradientMode::Color, c, c, {}, {}}; }
    Color evaluate(float t, float pick = 0) const;
};

template <>
struct FieldTraits<MinMaxCurve> : PlainFieldTraits<MinMaxCurve> {
    static void read(const nlohmann::json& j, MinMaxCurve& v, FieldContext& ctx);
    static nlohmann::json dump(const MinMaxCurve& v);
};

template <>
struct FieldTraits<MinMaxGradient> : PlainFieldTraits<MinMaxGradient> {
    static void read(const nlohmann::json& j, MinMaxGradient& v, FieldContext& ctx);
    static nlohmann::json dump(const MinMaxGradient& v);
};

}  // namespace qelt
