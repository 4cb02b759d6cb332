// Ovals whose pixels were worked out by hand from the coverage rule, among
// them centres exactly on edges and vertices, where the tie rule decides.
#pragma once

#include <string>
#include <vector>

namespace oval_cases {

struct HandCase {
  const char* name;
  float x, y, width, height;
  std::vector<std::string> pixels;  // "column,row" in reading order
};

inline std::vector<HandCase> HandCases() {
  return {
      {"3 x 3, centre on a pixel centre: the 3 x 3 square",
       10, 10, 3, 3,
       {"10,10", "11,10", "12,10", "10,11", "11,11", "12,11", "10,12", "11,12", "12,12"}},
      {"5 x 5, centre on a pixel centre: 21 pixels, corners left out",
       9, 9, 5, 5,
       {"10,9", "11,9", "12,9", "9,10", "10,10", "11,10", "12,10", "13,10", "9,11", "10,11",
        "11,11", "12,11", "13,11", "9,12", "10,12", "11,12", "12,12", "13,12", "10,13", "11,13",
        "12,13"}},
      // Centre (9, 10.5): the left tip (7.5, 10.5) and the right tip
      // (10.5, 10.5) are pixel centres. Both edges at the left tip go down
      // the screen and cover their ties; those at the right tip go up.
      {"3 x 3, tips on pixel centres: left tip in, right tip out",
       7.5f, 9, 3, 3,
       {"8,9", "9,9", "7,10", "8,10", "9,10", "8,11", "9,11"}},
      // Centre (10.5, 9): the top tip (10.5, 7.5) and the bottom tip
      // (10.5, 10.5) are pixel centres; at each, one edge goes up the screen.
      {"3 x 3, tips on pixel centres: top and bottom tips out",
       9, 7.5f, 3, 3,
       {"9,8", "10,8", "11,8", "9,9", "10,9", "11,9"}},
      // Centre (10, 11) on a pixel corner: the four nearest centres only.
      {"3 x 3, centre on a pixel corner",
       8.5f, 9.5f, 3, 3,
       {"9,10", "10,10", "9,11", "10,11"}},
      // Zero height: every vertex on one line, no area, no pixel; even a
      // line of pixel centres is left out by the bottom edges.
      {"flat", 5, 10.5f, 20, 0, {}},
      // Negative sizes give the same polygon as positive ones.
      {"3 x 3 drawn from its far corner", 13, 13, -3, -3,
       {"10,10", "11,10", "12,10", "10,11", "11,11", "12,11", "10,12", "11,12", "12,12"}},
  };
}

}  // namespace oval_cases
