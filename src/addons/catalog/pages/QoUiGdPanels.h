// The result panels of the Query Open tool for the satellite, facility and star databases,
// and the layout of the city panel: each fills the result rows from the query, offers the
// creation options, checks them and hands the selected records to its database's creation
// functions.
#pragma once
#include <string>
#include <vector>

#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdSatDb.h"
#include "addons/catalog/pages/QoUiGdOpen.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"

// What every panel has: the frame it belongs to, its database and the constellation option.
struct QoTUiGdPanelBase {
  QoTUiGdOpen* frame = nullptr;
  QoTGdDatabase* database = nullptr;
  QoTUiStatic text1, text2, text3;
  QoTUiCheck constellation;
  QoTUiEdit constName;  // "ConstName"
  // the record behind each shown row (null for a row made from an element set alone)
  std::vector<const char*> rowRecord;
};

struct QoTUiGdStarPanel : QoTUiGdPanelBase {};

struct QoTUiGdFacPanel : QoTUiGdPanelBase {
  QoTUiStatic classLabel;  // "Creation Class"
  QoTUiChoice classes;
  std::vector<const QoTGdFacSite*> rowSite;  // kind 2
};

struct QoTUiGdSatPanel : QoTUiGdPanelBase {
  QoTUiCheck propagate;
  QoTUiStatic stepLabel, startLabel, stopLabel;
  QoTUiEdit step, start, stop;
  QoTUiStatic moduleLabel;
  QoTUiChoice module;
  QoTUiCheck updateExisting;
  double previousStart = 0;
  bool modules = false;  // external modules are registered
  // the element sets read for a database search: one block per file read, and the list
  // of them all in catalogue order (not owning its entries)
  std::vector<std::vector<QoTTle>> setBlocks;
  QoTList* sets = nullptr;
  std::vector<const QoTTle*> rowTle;  // the element set of each shown row, or null
};

// The epoch of an element set's line 1 as UTCG, cut 3 digits after its last decimal point;
// "Not Available" when the epoch cannot be read.
std::string QoUiGdTleEpochText(const char* line1);
// Rows of records (at most the record limit) merged with element sets sorted by catalogue
// number, in one pass while the rows ascend (a row below the last one looks its set up
// again); the unique count is the number of changes of the first column.
void QoUiGdSatMergeRows(QoTUiGdSatPanel* p, const std::vector<const QoTGdField*>& fields,
                        const std::vector<const char*>& records,
                        const std::vector<const QoTTle*>& sets);
// Fills the satellite rows (every kind) from the frame's query.
void QoUiGdSatFillRows(QoTUiGdSatPanel* p);

const QoTMethod* QoUiGdPanelMethods(int32_t* count);
