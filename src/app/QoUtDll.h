// The loader of external module libraries: opens a library by path and reports a failure
// in the log, finds exported functions, and keeps the loader's last error text.
#pragma once
#include "core/QoTypes.h"

// The library's handle, or null after the failure was posted as a user message.
void* QoUtDllLoad(const char* path);
void* QoUtDllLoadOrReport(const char* path);
// 1 when a library was closed, 0 for a null handle or when the loader refused.
int32_t QoUtDllFree(void* library);
void* QoUtDllGetProc(void* library, const char* name);
void* QoUtDllGetProcAddr(void* library, const char* name);
// The loader's text for the last failure (at most 127 characters); empty when none.
const char* QoUtDllLastError();
const char* QoUtDllGetLastErrorText();
