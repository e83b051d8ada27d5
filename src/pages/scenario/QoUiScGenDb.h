// The scenario's "Database" page: for each catalogue database the scenario queries, its
// database file and folder and the user's own (auxiliary) database. Edits are kept per
// database until the apply writes them into the scenario's database settings.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiScDbEntry {
  std::string name, pattern;  // the database and its files' pattern for the choosers
  std::string defDb, defDbDir, myDb;
  bool hasDefDb = false, hasDefDbDir = false;  // a null text stays null
  int32_t useMyDb = 0;
};

struct QoTUiScDbPage {
  QoTUiStatic typeLabel;  // "Database Type:"
  QoTUiChoice type;
  QoTUiStatic fileLabel;  // "Database:"
  QoTUiEdit file;
  QoTUiFile fileButton;
  QoTUiStatic dirLabel;  // "Directory:"
  QoTUiEdit directory;
  QoTUiCheck useMy;     // "Use auxiliary database"
  QoTUiStatic myLabel;  // "Database:"
  QoTUiEdit myFile;
  QoTUiFile myButton;
  std::string myDir;  // the folder part of the auxiliary path
  std::vector<QoTUiScDbEntry> entries;
  int32_t current = -1;
  std::string path;  // the scenario
};

const QoTMethod* QoUiScGenDbMethods(int32_t* count);

int32_t QoUiScGenDbTypeChosen(void* block);
int32_t QoUiScGenDbUseMyStep(void* block);
// Writes every database's edits into the scenario's settings; a database the scenario no
// longer answers for is posted and left in err.
int32_t QoUiScGenDbApply(QoTUiScDbPage* b, QoErr& err);
