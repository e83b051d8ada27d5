// Byte packing: values stored into and taken from byte buffers at a running offset.
// Swap flag 0 keeps least-significant-byte-first order; any other value stores the most
// significant byte first (big-endian files and network data units).
// Every call is checked against the buffer's size: a value that does not fit in the bytes
// that remain answers 20 and leaves the offset and the value unchanged.
#pragma once
#include "core/QoTypes.h"

int32_t QoUtPackPutShort(unsigned char* buffer, uint32_t size, const int16_t* value, int32_t swap,
                         uint32_t* offset);
int32_t QoUtPackPutUShort(unsigned char* buffer, uint32_t size, const uint16_t* value, int32_t swap,
                          uint32_t* offset);
int32_t QoUtPackPutInt(unsigned char* buffer, uint32_t size, const int32_t* value, int32_t swap,
                       uint32_t* offset);
int32_t QoUtPackPutUInt(unsigned char* buffer, uint32_t size, const uint32_t* value, int32_t swap,
                        uint32_t* offset);
int32_t QoUtPackPutFloat(unsigned char* buffer, uint32_t size, const float* value, int32_t swap,
                         uint32_t* offset);
int32_t QoUtPackPutDouble(unsigned char* buffer, uint32_t size, const double* value, int32_t swap,
                          uint32_t* offset);

int32_t QoUtPackGetShort(const unsigned char* buffer, uint32_t size, int16_t* value, int32_t swap,
                         uint32_t* offset);
int32_t QoUtPackGetUShort(const unsigned char* buffer, uint32_t size, uint16_t* value, int32_t swap,
                          uint32_t* offset);
int32_t QoUtPackGetInt(const unsigned char* buffer, uint32_t size, int32_t* value, int32_t swap,
                       uint32_t* offset);
int32_t QoUtPackGetUInt(const unsigned char* buffer, uint32_t size, uint32_t* value, int32_t swap,
                        uint32_t* offset);
int32_t QoUtPackGetFloat(const unsigned char* buffer, uint32_t size, float* value, int32_t swap,
                         uint32_t* offset);
// The buffer is left as it is, whatever the swap flag.
int32_t QoUtPackGetDouble(const unsigned char* buffer, uint32_t size, double* value, int32_t swap,
                          uint32_t* offset);

// Copies n bytes and a terminator into dest (room for n + 1 bytes); 3 for a null buffer or
// destination or n below 1 (nothing copied).
int32_t QoUtPackGetChars(const unsigned char* buffer, uint32_t size, char* dest, int32_t n,
                         uint32_t* offset);
// An unsigned integer stored in n bytes (1 to 4; more count as 4), most significant byte
// first with the swap flag set, least significant first without. n below 1 takes nothing.
int32_t QoUtPackGetIntN(const unsigned char* buffer, uint32_t size, int32_t n, int32_t* value,
                        int32_t swap, uint32_t* offset);
// The same for 1 or 2 bytes into a 16-bit value.
int32_t QoUtPackGetShortN(const unsigned char* buffer, uint32_t size, int32_t n, int16_t* value,
                          int32_t swap, uint32_t* offset);
// Reverses 8 bytes in place; the mode word is carried for the callers and not used.
void QoUtPackSwap8(void* bytes, int32_t mode);
