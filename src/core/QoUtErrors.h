// The error codes of the core: object system, lists, memory, files, section files.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtErrorList.h"

// clang-format off
#define QO_ERRORS_CORE(X) \
  X(QO_ERR_NULL_ARG, 3, "a required argument is missing") \
  X(QO_ERR_NULL_OUT, 4, "there is no place for the answer") \
  X(QO_ERR_NULL_VECTOR, 6, "a vector of zero length has no direction") \
  X(QO_ERR_STACK_MEM, 9, "the stack cannot grow: out of memory") \
  X(QO_ERR_STACK_NULL, 11, "there is no stack to work on") \
  X(QO_ERR_STACK_EMPTY, 12, "the stack is empty") \
  X(QO_ERR_NO_MEMORY, 13, "out of memory") \
  X(QO_ERR_OPEN_FILE, 16, "the file cannot be opened") \
  X(QO_ERR_BAD_COUNT, 20, "bad count or size") \
  X(QO_ERR_NO_GROUP, 33, "there is no current group") \
  X(QO_ERR_GROUP_STACK, 34, "the group stack cannot be made") \
  X(QO_ERR_NOT_GROUP, 35, "the object is not a group") \
  X(QO_ERR_CLASS_REGISTER, 37, "the class definition cannot be registered") \
  X(QO_ERR_CLASS_MEMORY, 38, "out of memory while defining a class") \
  X(QO_ERR_NO_CLASS, 39, "the class is not defined") \
  X(QO_ERR_NO_PATH, 40, "no object has that path") \
  X(QO_ERR_NO_NEW, 41, "the class has no NEW handler") \
  X(QO_ERR_NO_HANDLER, 42, "no handler answers the message") \
  X(QO_ERR_NO_TREE, 43, "the class tree is not built, or its root is not a group") \
  X(QO_ERR_NAME_TAKEN, 44, "an object of that name is already there") \
  X(QO_ERR_NO_NAME, 45, "the object name is missing or empty") \
  X(QO_ERR_NO_EXTS, 46, "the class has no extension tables") \
  X(QO_ERR_DB_GENERIC_CLASS, 58, "the file holds another class of object than the one it is loaded as") \
  X(QO_ERR_FILE_READ, 71, "the file could not be read completely") \
  X(QO_ERR_DB_ARG, 9000, "nothing to read or write: no stream, table or name") \
  X(QO_ERR_DB_VERSION, 9002, "not a section file: the first word is no known version") \
  X(QO_ERR_DB_PARSE, 9003, "the file ends before the END of its section") \
  X(QO_ERR_FILE_MISSING, 9004, "file not found") \
  X(QO_ERR_NOT_LIST, 10001, "not a list, or an entry outside the list") \
  X(QO_ERR_FILE_OP, -1, "the file operation failed (rename, remove or copy)")

// clang-format on

QO_ERR_CONSTANTS(QO_ERRORS_CORE)
