// Chain graphics: each chain's static in-view drawing and animation switches, and the
// scenario extension ChGfxExt that draws the animated link lines of every chain together,
// so that a link shared by several chains is found once and divided between them.
#pragma once
#include <string>
#include <vector>

#include "addons/chains/QoChain.h"

struct QoTChGfx {
  int32_t showStatic;              // 0 at creation
  int32_t showAnimationHighlight;  // 0
  int32_t showAnimationLine;       // 1
  int32_t showLinkDirection;       // 0
  int32_t topSeg;
  int32_t staticSeg;
  int32_t animSeg;
};

// One line piece of a link: drawn by one chain in its colour.
struct QoTChLinePiece {
  int32_t color;
  double width;
  int32_t seg;
  int32_t hop;       // 0 unless ShowLinkDirection is on
  int32_t hopCount;  // 0 unless ShowLinkDirection is on
};

// One pair of objects linked at the animation time.
struct QoTChLinkPair {
  std::string a, b;
  std::vector<double> points;  // body-fixed points, three doubles each
  std::vector<QoTChLinePiece> pieces;
  std::vector<int32_t> highlights;  // colour indices
};

struct QoTChGfxExt {
  QoTList* chains;  // the scenario's chain records, not owned; first word, as chains find it
  int32_t topSeg;   // 0 until InitGfx
  int32_t childSeg;
  std::vector<QoTChLinkPair>* links;  // the last cycle's links, kept while a 3-D view is active
  int32_t asked3d;                    // EboIsActive asked once
  int32_t active3d;
};

// The link list of the last cycle (tests read it).
const std::vector<QoTChLinkPair>* QoChGfxExtLinks(const QoTChGfxExt* ext);
