// Procedures the class command handlers share: renaming the object a command names. The
// scenario's handler reaches the files of its other words through this header.
#pragma once
#include "core/QoRmtMsg.h"
#include "remote/QoScRmtWords.h"

// RENAME <name>: the first word of the arguments becomes the object's name, through the
// browser's UiRenameInstance when a browser answers it, else in the object system with the
// messages a rename sends. Sets the command's status.
void QoRmtRename(const char* path, QoTRmtMsg* msg);
