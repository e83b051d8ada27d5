// The SubObjects and Extensions blocks of every object file, the request records of every
// class's LOAD and SAVE, and the atomic save that every object file goes through.
#pragma once
#include <cstdio>
#include <functional>

#include "core/QoTypes.h"

namespace pyx::platform {
class SaveBatch;
}

enum : QoErr {
  // LOAD found the object under a generic class; it must take its concrete class.
  QO_ERR_DB_GENERIC_CLASS = 58,
};

// The argument of every class's LOAD.
struct QoTLoadRequest {
  const char* path;  // object path
  const char* dir;   // folder of the object's file
  QoWord skip;       // 1: the SubObjects block is passed over
  QoWord extra;      // handed to the extension loaders
};

// The argument of every class's SAVE (also sent as Save).
struct QoTDbSaveRequest {
  const char* path;
  const char* dir;      // folder the object's file and its children's files go into
  QoWord word3;         // handed to the children and the extension savers
  QoWord childrenOnly;  // non-zero: children are listed but not saved
  QoWord noChildren;    // non-zero: no SubObjects block at all
  QoWord word6;         // handed to the children
  QoWord noColors = 0;  // non-zero: colour lines are left out of the graphics blocks
};

// The argument of the "Load%sExt" messages.
struct QoTDbExtLoadRequest {
  const char* path;
  const char* dir;
  FILE* stream;  // just after the extension's BEGIN line
  QoWord extra;
};

// The argument of the "Save%sExt" messages.
struct QoTDbExtSaveRequest {
  const char* path;
  const char* dir;
  FILE* stream;
  QoWord word3;
  QoWord word5;
};

// The argument of MakeLink.
struct QoTDbLinkRequest {
  const char* path;
  const char* dir;     // absolute link folder
  const char* relDir;  // the same, relative to the parent's file folder
};

// The argument of GetLinkDir: the answers are borrowed texts.
struct QoTDbGetLinkRequest {
  const char* path;
  const char** dir;
  const char** relDir;
};

// The argument of InvalidLinkDir.
struct QoTDbInvalidLink {
  const char* parentPath;
  const char* name;
  const char* dir;
};

// SubObjects section handler: creates and loads every child listed. 9000 (posted) for a
// null argument. A plain child whose file fails to load is unloaded again and reported; its
// entry is kept, so the parent's next save still lists it and its file stays as it was.
void QoDbSubObjLoad(FILE* stream, const char* parentPath, const QoTLoadRequest* req, QoErr& err);
// Writes the SubObjects block and saves the children (unless the request says otherwise).
void QoDbSubObjSaveTree(FILE* stream, const char* path, const QoTDbSaveRequest* req, QoErr& err);
// Writes the SubObjects block without saving any child.
void QoDbSubObjSave(FILE* stream, const char* path, QoWord unused, QoErr& err);
// Extensions section handler; the handler data is the object's QoTLoadRequest.
// 9000 (not posted) for a null request, path, folder or stream.
QoWord QoDbExtLoad(FILE* stream, QoWord loadRequest, QoErr& err);
// Writes the Extensions block. 9000 (not posted) for a null request, path, folder or stream.
void QoDbExtSave(const QoTDbSaveRequest* req, FILE* stream, QoErr& err);

// Children kept in their parent's list after their files failed to load (class, name), in
// the order they were met; null when none.
int32_t QoDbSubObjKeptCount(const char* parentPath);
// Forgets every kept entry (tests).
void QoDbSubObjResetForTest();

// Writes a file through `write` into a temporary beside it (pyx::platform::AtomicFile) that
// replaces `path` in one rename: when the writer or the disk fails, the old file stays as it
// was. err: the writer's error, 71 when the stream failed, or 16 when the file cannot be
// written or replaced (posted with the name and the reason, a path past the system's limits
// among them).
void QoDbSaveFile(const char* path, const std::function<void(FILE*, QoErr&)>& write, QoErr& err);

// Ends a save batch (pyx::platform::SaveBatch::finish), posting each file that could not be
// put in place as QoDbSaveFile posts it; err 16 when any could not, else left as it was.
// The number of such files.
int32_t QoDbSaveBatchEnd(pyx::platform::SaveBatch& batch, QoErr& err);
