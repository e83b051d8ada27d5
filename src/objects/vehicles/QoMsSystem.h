// The MissileSystem class: a group of missiles with their launch and impact settings (JoxSpec),
// read from and written to its .ms file. It has no path of its own: it forwards animation
// and drawing to its missiles and is never available for access itself.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTMSAttributes {
  int32_t MarkerColor;
  int32_t LineStyle;
  int32_t MarkerStyle;
  int32_t FontStyle;
  double LineWidth;
};

using QoTMSTriple = std::array<double, 3>;

// RV counts above this are refused when read: nothing real comes close.
inline constexpr int32_t QO_MS_MAX_RV = 100000;

struct QoTMSSystem {
  QoTMSAttributes attr{};
  std::string trajectoryOption = "trajspec_reentry_angle";
  std::string missileName = "LRM1_11000";
  QoTMSTriple launch{0, 0, 0};
  double deltaStart = 0;
  std::string epoch = "1 Jan 1997 00:00:00.00";
  std::string impactType = "lat_long";
  std::string rvType = "all_rvs";
  int32_t rvCount = 5;
  std::vector<QoTMSTriple> rv = std::vector<QoTMSTriple>(5, QoTMSTriple{0, 0, 0});
  bool rvHeld = true;  // false between DelState and LoadState: the count stays, the points go
  std::vector<QoTMSTriple> second = std::vector<QoTMSTriple>(10, QoTMSTriple{0, 0, 0});
  int32_t secondCount = 10;
  QoTMSTriple rangeAzimuth{0, 0, 0};
  double trajectoryValue = 26.0;
};

void QoMSSetAttrDefaults(QoTMSAttributes* attr);
void QoMSSaveAttributes(FILE* stream, const QoTMSAttributes* attr);
void QoMSLoadAttributes(FILE* stream, QoTMSAttributes* attr, QoErr& err);
// Writes the JoxSpec block; the RV points only while they are held.
void QoMSSaveJoxSpec(FILE* stream, const QoTMSSystem* ms, const char* path);
// Reads the JoxSpec block (after BEGIN JoxSpec); 4001 for an RV count outside 0..QO_MS_MAX_RV.
void QoMSLoadJoxSpec(FILE* stream, QoTMSSystem* ms, QoErr& err);

QoWord QoMSNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSLoadState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSDelState(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSDrawGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSUpdateGfx(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoMSAvailableTimes(const char* path, QoWord data, QoWord arg, QoErr& err);

// The class's method table.
const QoTMethod* QoMSSystemMethods(int32_t* count);
// Its graphics table.
const QoTMethod* QoMSGfxMethods(int32_t* count);
