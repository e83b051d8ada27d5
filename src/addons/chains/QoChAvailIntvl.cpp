/*
 * Holds the type data of an availability cell as a list of time intervals, from its creation
 * through loading and saving to its release. Loading adds to a list that already exists, so the
 * list has to be created first, and saving writes the same start and stop pairs as text. The
 * getter and the copy function both make a deep copy, so the cell's own list stays with the cell.
 */
#include "addons/chains/QoChAvailIntvl.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

void* CopyInterval(const void* iv, QoErr& err) {
  return QoUtIntervalCopy(static_cast<const QoTUtInterval*>(iv), err);
}

// The whole word as a number.
bool Number(const std::string& word, double& value) {
  // The word counts only if strtod uses all of it: "12.5" gives 12.5, while "12:30" stops at the
  // colon and fails.
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end && *end == '\0';
}

bool StartsWithDigit(const std::string& word) {
  return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]));
}

}  // namespace

QoTList* QoChIntvlAvailIntervals(QoWord, QoWord, void* typeData, QoErr& err) {
  err = 0;
  auto* list = static_cast<const QoTList*>(typeData);
  return list ? QoUtListCopyDeep(list, CopyInterval, err) : nullptr;
}

void* QoChIntvlAvailNew(QoWord, QoErr& err) {
  err = 0;
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

void QoChIntvlAvailFree(void* typeData, QoErr& err) {
  err = 0;
  if (typeData) QoUtListDelete(static_cast<QoTList*>(typeData), err);
}

void QoChIntvlAvailLoad(FILE* stream, void* typeData) {
  auto* list = static_cast<QoTList*>(typeData);
  if (!stream || !list) return;
  std::string word;
  bool pending = false;  // a word already read that still has to be looked at
  while (pending || QoDbReadWord(stream, word)) {
    pending = false;
    if (StartsWithDigit(word)) {
      double start = 0, stop = 0;
      if (!Number(word, start)) {
        QoDbSkipLine(stream);
        continue;
      }
      if (!QoDbReadWord(stream, word)) return;
      if (!Number(word, stop)) {
        // a start without its stop: the word may be the entry's end, so look at it again
        pending = true;
        continue;
      }
      QoErr e = 0;
      auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), e));
      if (!iv) return;
      iv->start = start;
      iv->stop = stop;
      QoUtListAddEntry(iv, list, e);
      // An interval that the list did not take has no other owner, so it is freed here.
      if (e) QoUtIntervalFree(iv, e);
      continue;
    }
    if (QoDbUpper(word) == "END") {
      // Only the two words together end the entry. In "End 5 10" the 5 is looked at again and
      // starts a pair.
      if (!QoDbReadWord(stream, word)) return;
      if (QoDbUpper(word) == "INTERVALS") return;
      pending = true;
      continue;
    }
    QoDbSkipLine(stream);
  }
}

void QoChIntvlAvailSave(FILE* stream, void* typeData, QoErr& err) {
  err = 0;
  auto* list = static_cast<const QoTList*>(typeData);
  if (!stream || !list) return;
  for (int32_t i = 0; i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    // %lf writes six decimals, so 1.23456789 is read back as 1.234568.
    std::fprintf(stream, "%lf\t%lf\n", iv->start, iv->stop);
  }
}

void* QoChIntvlAvailCopy(void* typeData, QoWord, QoErr& err) {
  err = 0;
  auto* list = static_cast<const QoTList*>(typeData);
  return list ? QoUtListCopyDeep(list, CopyInterval, err) : nullptr;
}
