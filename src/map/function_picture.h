// function_picture.h — f drawn over a range with its real roots, and the x of every location of a
// survey marked on the curve.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "map/coords_file.h"
#include "map/svg_document.h"

namespace survey_map {

struct function_range {
  double from = -3.5;
  double to = 3.5;
};

// survey may hold no location; then only the curve and its roots are drawn. Without roots the
// picture marks, labels and lists none of them: the graph for a sheet that must not give the
// answers away. The picture comes with the boxes and lines it drew, for checking that nothing
// collides. student, when it holds anything printable, is named in the title.
enum class roots_shown { marked, hidden };

picture function_picture(const coords_file& survey, function_range range,
                         roots_shown roots = roots_shown::marked, std::string_view student = {});

std::string draw_function(const coords_file& survey, function_range range,
                          roots_shown roots = roots_shown::marked, std::string_view student = {});

// f with its roots and the x of every location of a class (xs, in any order): a ring for each
// place, labelled with how many of the class's locations fall there.
picture class_function_picture(const std::vector<double>& xs, function_range range);

}  // namespace survey_map
