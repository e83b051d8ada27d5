// Exceptions of the user-interface side: a message text, copied when the exception is.
#pragma once
#include <cstdint>

class QoException {
 public:
  QoException();
  // Keeps the pointer; the text must outlive the exception.
  explicit QoException(const char* text);
  // Copies: the copy owns its own text, so it outlives the original's buffer.
  QoException(const QoException& other);
  QoException& operator=(const QoException& other);
  virtual ~QoException();

  const char* GetMessage() const { return text_; }

 private:
  void Assign(const char* text);

  char* text_;
  int32_t ownsText_;
};

// Thrown by the library manager.
class QoResourceError : public QoException {
 public:
  explicit QoResourceError(const char* text) : QoException(text) {}
  QoResourceError(const QoResourceError& other) = default;
  QoResourceError& operator=(const QoResourceError& other) = default;
  ~QoResourceError() override = default;
};
