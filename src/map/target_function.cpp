// target_function.cpp — f(x) and its roots: the sextic's real roots are isolated between the
// real roots of its derivative, recursively, so close pairs of roots cannot hide in a sampling
// grid.
#include "map/target_function.h"

#include <algorithm>
#include <cmath>

#include "survey/root_finders.h"

namespace survey_map {

namespace {

// Plain double throughout: the picture must come out the same on hosts whose long double differs.
using polynomial = std::vector<double>;  // coefficients, constant term first

const polynomial& sextic() {
  static const polynomial p = {-survey::LEXF_X0,
                               -survey::LEXF_X1,
                               survey::LEXF_X2,
                               survey::LEXF_X3,
                               -survey::LEXF_X4,
                               -survey::LEXF_X5,
                               1.0};
  return p;
}

double evaluate(const polynomial& p, double x) {
  double value = 0.0;
  for (auto c = p.rbegin(); c != p.rend(); ++c)
    value = value * x + *c;
  return value;
}

polynomial derivative(const polynomial& p) {
  polynomial d;
  for (std::size_t k = 1; k < p.size(); ++k)
    d.push_back(p[k] * static_cast<double>(k));
  return d;
}

// p is monotonic on [low, high]; halve until the ends stop moving.
double bisect(const polynomial& p, double low, double high) {
  const bool rising = evaluate(p, low) < 0.0;
  for (;;) {
    const double middle = low + (high - low) / 2.0;
    if (middle <= low || middle >= high) return middle;
    (evaluate(p, middle) < 0.0) == rising ? low = middle : high = middle;
  }
}

std::vector<double> real_roots(const polynomial& p, double low, double high) {
  std::vector<double> edges = {low};
  if (p.size() > 2) {
    const std::vector<double> turns = real_roots(derivative(p), low, high);
    edges.insert(edges.end(), turns.begin(), turns.end());
  }
  edges.push_back(high);
  std::vector<double> roots;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const double a = evaluate(p, edges[i]);
    const double b = evaluate(p, edges[i + 1]);
    if (a == 0.0) {
      if (roots.empty() || roots.back() != edges[i]) roots.push_back(edges[i]);
    } else if ((a < 0.0) != (b < 0.0) && b != 0.0) {
      roots.push_back(bisect(p, edges[i], edges[i + 1]));
    }
  }
  return roots;
}

// Every real root of a monic polynomial lies within one plus its largest coefficient.
double root_bound(const polynomial& p) {
  double largest = 0.0;
  for (std::size_t k = 0; k + 1 < p.size(); ++k)
    largest = std::max(largest, std::fabs(p[k]));
  return largest + 1.0;
}

std::vector<double> all_roots() {
  const double bound = root_bound(sextic());
  std::vector<double> roots;
  for (double r : real_roots(sextic(), -bound, bound))
    roots.push_back(static_cast<double>(r));
  const double bell = std::sqrt(std::log(5.0));
  roots.push_back(-bell);
  roots.push_back(bell);
  std::sort(roots.begin(), roots.end());
  return roots;
}

}  // namespace

double target_function(double x) {
  const double gaussian = survey::LEXF_GAUSS_SCALE * std::exp(-(x * x * survey::LEXF_GAUSS_WIDTH));
  const double bell = 5.0 * std::exp(-(x * x)) - 1.0;
  return gaussian * bell * evaluate(sextic(), x);
}

const std::vector<double>& target_roots() {
  static const std::vector<double> roots = all_roots();
  return roots;
}

}  // namespace survey_map
