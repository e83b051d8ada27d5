/*
 * Holds a message pointer that is borrowed when built from a text and owned when copied or
 * assigned; ownsText_ decides whether it is deleted.
 */
#include "core/QoException.h"

#include <cstring>

QoException::QoException() : text_(nullptr), ownsText_(0) {}

QoException::QoException(const char* text) : text_(const_cast<char*>(text)), ownsText_(0) {}

QoException::QoException(const QoException& other) : text_(nullptr), ownsText_(0) {
  Assign(other.text_);
}

QoException& QoException::operator=(const QoException& other) {
  if (this != &other) Assign(other.text_);
  return *this;
}

QoException::~QoException() {
  if (ownsText_) delete[] text_;
}

void QoException::Assign(const char* text) {
  char* copy = nullptr;
  if (text) {
    size_t n = std::strlen(text);
    copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
  }
  // The old text goes only after the copy exists, so a throwing new leaves the object unchanged.
  if (ownsText_) delete[] text_;
  text_ = copy;
  ownsText_ = copy != nullptr;
}
