// The word readers the place files' section readers share.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace qofa {

std::string Upper(std::string w);
// The word starts with the key.
bool Begins(const std::string& word, const char* key);
// True for the words that mean yes; a word must be one of them, not merely a piece of one.
bool Boolean(const std::string& word);
void SkipLine(FILE* f);
std::string RestOfLine(FILE* f);
bool ReadDouble(FILE* f, double& v);
bool ReadInt(FILE* f, int32_t& v);
// The section ends at END followed by its own name.
bool EndOf(FILE* f, const std::string& word, const char* section);
// The next keyword of a section, upper-cased; false at the section's END or the stream's.
bool NextKey(FILE* f, const char* section, std::string& key);

}  // namespace qofa
