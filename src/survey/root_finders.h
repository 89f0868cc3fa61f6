// root_finders.h — the target function f(x) of the survey and its two root finders, bisection and
// secant, each cut off after five passes.
#pragma once

#include <cstdint>

namespace survey {

// The decimal constants are single-precision values widened to double; the survey's coordinates
// depend on their exact values, so they are spelt as float literals.
inline constexpr std::int32_t MAXITS = 3;  // the exit test sees COUNTER = 0..4: five passes
inline constexpr double TOLERANCE = static_cast<double>(1.0E-4f);

inline constexpr double LEXF_GAUSS_SCALE = static_cast<double>(0.0005f);
inline constexpr double LEXF_GAUSS_WIDTH = static_cast<double>(0.004f);
inline constexpr double LEXF_X5 = static_cast<double>(54.42193f);
inline constexpr double LEXF_X4 = static_cast<double>(13.910402f);
inline constexpr double LEXF_X3 = static_cast<double>(914.713f);
inline constexpr double LEXF_X2 = static_cast<double>(502.451f);
inline constexpr double LEXF_X1 = static_cast<double>(3846.1443f);
inline constexpr double LEXF_X0 = static_cast<double>(4190.0264f);

// f(X) = 0.0005 exp(-0.004 X^2) (5 exp(-X^2) - 1) (X^6 - 54.42193 X^5 - 13.910402 X^4
//        + 914.713 X^3 + 502.451 X^2 - 3846.1443 X - 4190.0264)
double LEXF(const double& X);

// Sees every pass of a root finder at its exit test: the counter and the work array XN(0..2),
// XN(2) being the newest iterate.
struct pass_observer {
  void (*on_pass)(void* context, std::int32_t COUNTER, const double (&XN)[3]) = nullptr;
  void* context = nullptr;
};

// The fifth (or earlier) midpoint of the bracket [X0, X1]; no sign change is required.
double BISECTIONMETHOD(const double& X0, const double& X1);
double BISECTIONMETHOD(const double& X0, const double& X1, const pass_observer& OBSERVER);

// The fifth (or earlier) secant iterate started from X0 and X1.
double SECANTMETHOD(const double& X0, const double& X1);
double SECANTMETHOD(const double& X0, const double& X1, const pass_observer& OBSERVER);

}  // namespace survey
