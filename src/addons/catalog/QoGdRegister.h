// The process-wide registry of catalogue databases: each is registered once for an owner
// class with its search and object-creation functions, its schema file is read and its
// directory resolved. Also the GenericDatabase block of the preferences, which overrides
// database directories.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "addons/catalog/QoGdErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/common/QoDbCommonExt.h"

// A directory override of the preferences.
struct QoTGdDir {
  std::string name;  // database name in capitals
  std::string directory;
};

// Registers a database. The names and texts are copied. 5002 (posted) for a name already
// registered; 5000 with three 5003 posts when the schema cannot be read (the database stays
// registered without files).
void QoGdRegisterDatabase(const char* ownerClass, const char* name, QoTGdBrowseFn browse,
                          QoTGdAddInstancesFn addInstances,
                          const std::vector<std::string>& createdClasses, int32_t hasUpdate,
                          const char* updateExt, QoTGdLoadFn load, QoTGdCrossRefFn crossReference,
                          QoTGdCreateFn create, QoErr& err);

// Reads the GenericDatabase block of the preferences (a new, empty override list first).
QoWord QoGdDirsLoad(FILE* stream, QoWord data, QoErr& err);
// Writes the block with every override in list order.
void QoGdDirsSave(FILE* stream, QoErr& err);

// Reads one schema file into the database record (files, fields and the top keywords);
// 5000 when the file cannot be opened. What the schema refuses is posted with 5003.
void QoGdSchemaRead(const char* path, QoTGdDatabase* db, QoErr& err);

// The registry (a list of QoTGdDatabase, registration order) or null, and the overrides.
QoTList* QoGdRegistry();
const std::vector<QoTGdDir>& QoGdDirs();
QoTGdDatabase* QoGdFindDatabase(const char* name);

// List callbacks.
void QoGdDatabaseFree(void* db, QoErr& err);
int QoGdDatabaseCompare(const void* a, const void* b);
int QoGdDatabaseCompareName(const void* a, const void* b);
int QoGdFileCompare(const QoTGdFile& a, const QoTGdFile& b);
int QoGdFieldCompare(const QoTGdField& a, const QoTGdField& b);

// Frees the registry and the overrides (the Application's UNLOAD and tests).
void QoGdRegistryFree(QoErr& err);
