// The pictures of the sample's caption, scene chart and full-screen message log: the caption plate,
// the log's picture with its arrows, the chart's background, its two sheets and the scene previews.
#pragma once
#include <functional>
#include <vector>

#include "sample/tools/canvas.h"

namespace sample {

// The log's picture (sprite 61), 800 x 600: a veil with the page bands, the arrows and the heading.
Canvas DrawLogPicture();
// The top row of the message window's plate (the parts sheet's bottom 166 rows), which the log's
// picture covers whole.
inline constexpr int kLogWindowTop = 600 - 166;

// Puts them into the screen (Data00.odn) and sprite (data01.odn) lists at their numbers, 60 to 66,
// growing the lists with `empty` pictures as needed.
void AddChartAndLogPictures(std::vector<std::function<Canvas()>>& screens,
                            std::vector<std::function<Canvas()>>& sprites, const std::function<Canvas()>& empty);

}  // namespace sample
