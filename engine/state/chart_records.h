// The scene chart's records: its scene boxes, decorations, buttons, marker, value display, highlight
// and preview, the scripts its boxes lead to and the hovered item. State only: the reader, the
// compositor and the handlers are in engine/screens/chart.h.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int kChartBoxCount = 128;
inline constexpr int kChartShownBoxes = 127;  // box 127 can be defined but is never drawn or hit
inline constexpr int kChartDecorationCount = 256;
inline constexpr int kChartShownDecorations = 200;

// A scene box; its picture is the same rectangle of chart image 1, its preview a part of `picture`.
struct ChartObject {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t previewX = 0, previewY = 0, previewWidth = 0, previewHeight = 0;
  int32_t picture = 0;
  int32_t visible = 0;
};

// A decoration drawn from chart image 2.
struct ChartLootObject {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t state = 0;  // 2 shown
};

// The single items: buttons, the position marker (value: its box), the value display (value: the
// number), the hover highlight and the preview (defined: shown).
struct ChartPart {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t value = 0;
  int32_t defined = 0;
};
enum ChartPartId : int {
  ChartPartExit,
  ChartPartSave,
  ChartPartLoad,
  ChartPartTitle,
  ChartPartMarker,
  ChartPartValue,
  ChartPartHighlight,
  ChartPartPreview,
  kChartPartCount,
};

// Hover indexes besides the boxes 0-126.
inline constexpr int32_t kChartHoverSave = 150, kChartHoverLoad = 151, kChartHoverTitle = 152,
                         kChartHoverExit = 153, kChartHoverBrowseExit = 65, kChartHoverNone = -1;

inline std::array<ChartObject, kChartBoxCount> gChartObjects{};
inline std::array<ChartLootObject, kChartDecorationCount> gChartLootObjects{};
inline std::array<ChartPart, kChartPartCount> gChartParts{};
inline std::array<int32_t, kChartBoxCount> gChartLinks{};
inline int32_t gChartExitLink = 0;
inline int32_t gChartHoverIndex = kChartHoverNone;
